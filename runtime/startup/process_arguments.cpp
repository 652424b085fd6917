/*
 * Turns UTF-8 process arguments into runtime texts, either a single argument or the whole argv
 * joined by blanks. Both paths convert to Windows-1252 first, then check the size and push, so the
 * limit counts converted bytes. In the joined line an option value is quoted before the test for
 * blanks, so one argument never gets both kinds of quoting.
 */
#include "runtime/startup/process_arguments.h"

#include <string>

#include "platform/text/encoding.h"
#include "runtime/core/work_stack.h"

StringValue process_argument(const char* argument) {
  std::string text = text_utf8_to_cp1252_string(argument ? argument : "", kTextDrop);
  if (text.size() > 0xFFFF) return string_value_error(rc::bad_command_line);
  ResultCode code = work_stack_push(sv(text));
  // The local string dies on return, so the result has to be the work-stack text and not a view of
  // that string.
  return code ? string_value_error(code) : work_stack_top();
}

namespace {
// An option value ends at ":", "/", "&" or a blank unless it is quoted; Linux paths hold "/", so
// such a value is enclosed in the quote it does not contain.
std::string quoted_option(const std::string& argument) {
  std::size_t equals = argument.find_first_of("=:");
  if (argument.empty() || (argument[0] != '/' && argument[0] != '-') || equals == std::string::npos) return argument;
  std::string value = argument.substr(equals + 1);
  if (value.empty() || value[0] == '\'' || value[0] == '"' || value.find_first_of(":/& ") == std::string::npos)
    return argument;
  // With single quotes preferred, /d=/home/x becomes /d='/home/x', while /n=5 has nothing to
  // protect and was returned above.
  char quote = value.find('\'') == std::string::npos ? '\'' : '"';
  // A value holding both kinds of quote cannot be enclosed in either, so it passes unchanged.
  if (value.find(quote) != std::string::npos) return argument;
  return argument.substr(0, equals + 1) + quote + value + quote;
}
}  // namespace

StringValue process_command_line(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (i) line += ' ';
    std::string argument = argv[i] ? argv[i] : "";
    // The program path in argv[0] may begin with "/" as well, but it is no option and is left out
    // of this step.
    if (i) argument = quoted_option(argument);
    bool quote = argument.find(' ') != std::string::npos && argument[0] != '"' &&
                 argument.find_first_of("'\"") == std::string::npos;
    if (quote) line += '"';
    line += argument;
    if (quote) line += '"';
  }
  line = text_utf8_to_cp1252_string(line, kTextDrop);
  if (line.size() > 0xFFFF) return string_value_error(rc::bad_command_line);
  ResultCode code = work_stack_push(sv(line));
  return code ? string_value_error(code) : work_stack_top();
}
