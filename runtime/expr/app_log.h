#pragma once
// The application's log file: framed records and trace lines selected by the
// bits of _TRACE. Default path: the application prefix + "log.txt".
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Entry (9, 10) when set, else the first two characters of the application name + "log.txt".
StringValue log_file_path();
// Stores path in entry (9, 10) and deletes the existing file of that name; 0 or the store's code.
ResultCode set_log_file(StringValue path);
// Appends the text (an error value as "Error #<code>") and "\r\n" to the log when mask shares a bit
// with the low byte of _TRACE; write failures are ignored.
void write_log_line(StringValue value, std::uint16_t mask);
// One framed record (date, time, user "0", text) at the end of path (empty: log_file_path());
// 0, or 164 reported with the path when the file cannot be opened.
ResultCode append_log_record(StringValue text, StringValue path);
// The framed record for a text at a moment (date "DD-MM-YYYY" or "MM-DD-YYYY" by language, time "HH:MM:SS").
StringValue log_record_text(StringValue text, StringValue date, StringValue time);
