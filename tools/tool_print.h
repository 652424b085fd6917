#pragma once
// tallyra-tool print: runs a print template for a designer, without the till.
#include <cstdio>

extern const char kPrintUsage[];

// Runs "print [--app FOLDER] [--device DEVICE] [--file FILE] [--key KEY] [--settings LIST]
// [--condition EXPR] [--before STATEMENTS] TEMPLATE" (arguments after the word "print").
// Exit status 0 when the document's result is 122 or less, 1 otherwise (with "E <code>\t<message>"
// on err), 2 on a usage error.
int tool_print(const char* program, int argc, const char* const* argv, FILE* out, FILE* err);
