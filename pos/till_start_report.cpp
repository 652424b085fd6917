/*
 * Builds the message for a till window that failed to open and shows it where the display kind
 * allows. The text grows in a std::string and goes onto the work stack only at the end, so the
 * temporaries made on the way can be released. The pending error detail has to last until
 * code_message has used it, so it is cleared after the report is shown.
 */
#include "pos/till_start_report.h"

#include <cstdio>
#include <string>

#include "platform/display/display.h"
#include "platform/text/encoding.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/message_box.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/startup/path_text.h"

namespace {
// The catalogue text of number with its "%s" replaced by value.
std::string filled(const char* number, const std::string& value) {
  std::string text(sv_view(message_text(sv(number))));
  // Only the first "%s" is replaced; a text without one is returned unchanged and the value does
  // not appear.
  std::string::size_type at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::string file_of(StringValue program, std::uint16_t type) {
  StringValue name = file_type_name(program, type);
  return string_value_code(name) ? std::string() : std::string(sv_view(name));
}
}  // namespace

StringValue till_start_failure_text(StringValue descriptor, ResultCode code) {
  StackMark mark = work_stack_mark();
  StringValue program = text_trim(list_item(descriptor, ',', 1), trim::both);
  std::string name(string_value_code(program) ? "" : sv_view(program));
  // A descriptor starting TILL,3 gives TILL3, then the program file in parentheses, which stay
  // empty when its name cannot be had.
  std::string block = name + std::to_string(list_item_int(descriptor, ',', 2));
  block += " (" + file_of(program, 1) + ")";
  std::string text = filled("1022", block);
  if (code == rc::screen_struct) {
    text += "\r\n";
    text += filled("1023", file_of(program, 2));
  }
  text += "\r\n";
  text += sv_view(code_message(code));
  return work_stack_return(mark, sv(text));
}

ResultCode report_till_start_failure(StringValue descriptor, ResultCode code) {
  StackMark mark = work_stack_mark();
  StringValue text = till_start_failure_text(descriptor, code);
  StringValue caption = message_text(sv("0013"));
  if (display_kind() == DisplayKind::headless) {
    std::string line = "tallyra: ";
    line += text_cp1252_to_utf8_string(sv_view(caption));
    line += ": ";
    // Keeps the report on one line of standard error: CR is dropped and LF becomes a blank.
    for (char c : text_cp1252_to_utf8_string(sv_view(text)))
      if (c != '\r') line += c == '\n' ? ' ' : c;
    std::fprintf(stderr, "%s\n", line.c_str());
  } else {
    message_box(text, caption, box_kind::stop);
  }
  error_detail_clear();
  work_stack_release(mark);
  return code;
}
