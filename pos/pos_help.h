#pragma once
// The till's answer to "/?" or "--help" (option 1 of the runtime's option list, "?;HELP"):
// the options the till and its runtime read, on standard output.

// True when an argument after the program names option 1: "?" or "HELP" in any case, written
// with "/", "-" or "--", with or without a value ("/?", "--help", "-HELP:YES").
bool pos_help_asked(int argc, const char* const* argv);
// The text "--help" shows.
extern const char kPosHelp[];
