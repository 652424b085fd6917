#pragma once
// Checked writes to the tool's standard output. A report cut short by a full disk
// or a closed pipe must not pass for a whole one: every write goes through here,
// the first failure is remembered with the system's text for it, and the command
// ends with a message and exit status 1.
#include <cstdio>
#include <string>

// Writes the bytes; false (and the failure remembered) when they did not all go out.
bool tool_write(FILE* out, const std::string& text);
// printf-style write through tool_write.
bool tool_printf(FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Flushes out and checks every write since the start: status unchanged when all went out,
// else a message on err naming the cause and 1.
int tool_output_end(FILE* out, FILE* err, int status);
