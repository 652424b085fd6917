#pragma once
// tallyra-tool reorg: the reorganisation of data files, without the option form.
#include <cstdio>

extern const char kReorgUsage[];

// Runs "reorg [--app FOLDER] [FILE...]" (arguments after the word "reorg").
int tool_reorg(const char* program, int argc, const char* const* argv, FILE* out, FILE* err);
