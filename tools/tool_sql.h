#pragma once
// tallyra-tool sql: a shop's data files copied into the database and back.
#include <cstdio>

extern const char kSqlUsage[];

// Runs "sql push|pull|check [--app FOLDER] [FILE...]" (arguments after the word "sql").
int tool_sql(const char* program, int argc, const char* const* argv, FILE* out, FILE* err);
