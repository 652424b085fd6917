#pragma once
// tallyra-tool check: reads the application's dictionary, relation files and program
// files and reports every problem with its file name and line.
#include <cstdio>

extern const char kCheckUsage[];

// Runs "check [--app FOLDER]" (arguments after the word "check"); exit 1 when a problem was found.
int tool_check(const char* program, int argc, const char* const* argv, FILE* out, FILE* err);
