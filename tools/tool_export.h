#pragma once
// tallyra-tool export: the records of a data file as CSV.
#include <cstdio>
#include <string>

extern const char kExportUsage[];

// One CSV field: quoted (with inner quotes doubled) when it holds a comma, a quote, CR or LF.
std::string csv_field(const std::string& text);
// Runs "export [--app FOLDER] FILE [--key N]" (arguments after the word "export").
int tool_export(const char* program, int argc, const char* const* argv, FILE* out, FILE* err);
