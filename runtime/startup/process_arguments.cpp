#include "runtime/startup/process_arguments.h"

#include <cstring>
#include <string>

#include "platform/text/encoding.h"
#include "runtime/core/work_stack.h"

StringValue process_argument(const char* argument) {
  std::string text = text_utf8_to_cp1252_string(argument ? argument : "", kTextDrop);
  if (text.size() > 0xFFFF) return string_value_error(rc::bad_command_line);
  ResultCode code = work_stack_push(sv(text));
  return code ? string_value_error(code) : work_stack_top();
}

StringValue process_command_line(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (i) line += ' ';
    const char* argument = argv[i] ? argv[i] : "";
    bool quote = std::strchr(argument, ' ') != nullptr && argument[0] != '"';
    if (quote) line += '"';
    line += argument;
    if (quote) line += '"';
  }
  line = text_utf8_to_cp1252_string(line, kTextDrop);
  if (line.size() > 0xFFFF) return string_value_error(rc::bad_command_line);
  ResultCode code = work_stack_push(sv(line));
  return code ? string_value_error(code) : work_stack_top();
}
