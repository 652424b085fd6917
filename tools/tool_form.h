#pragma once
// tallyra-tool form: runs an Accept form on a field definition, on the headless display (with a script,
// or without a display) or on the real one, and prints what the form gave.
#include <cstdio>

extern const char kFormUsage[];

// Exit code when a step of the input script failed.
constexpr int kFormScriptFailed = 3;

// Runs "form [--app FOLDER] [--title TITLE] [--size WxH] [--script FILE] DEFINITION".
int tool_form(const char* program, int argc, const char* const* argv, FILE* out, FILE* err);
