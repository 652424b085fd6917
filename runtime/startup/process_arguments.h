#pragma once
// The process's arguments as the one command-line text the runtime takes.
#include "runtime/core/string_value.h"

// argv joined by blanks, arguments holding a blank enclosed in quotes, converted from
// UTF-8 to Windows-1252 (a new work-stack text; 158 when it would exceed 65,535 bytes).
StringValue process_command_line(int argc, const char* const* argv);
// One UTF-8 argument converted to Windows-1252 (a new work-stack text).
StringValue process_argument(const char* argument);
