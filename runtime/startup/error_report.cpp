/*
 * Turns a result code into catalogue text, shows it in a message box, and asks yes/no questions.
 * code_text picks the short text, code_message adds prefix, origin and detail around it, and
 * show_code_message displays the outcome. They read the last error and the pending detail, both
 * kept elsewhere, so a failure must be recorded before its code is shown.
 */
#include "runtime/startup/error_report.h"

#include <string>

#include "runtime/core/delimited_list.h"
#include "runtime/core/hook_table.h"
#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/message_box.h"
#include "runtime/startup/message_catalogue.h"

namespace {
// 0xFFFF stands for the code of LastError when one is recorded.
ResultCode effective_code(ResultCode code) {
  if (code == 0xFFFF) {
    // The low 16 bits hold the code and the high 16 the origin: 0x00010091 yields 0x0091, 145.
    ResultCode recorded = static_cast<ResultCode>(last_error() & 0xFFFF);
    if (recorded != 0) return recorded;
  }
  return code;
}

// Yes (item 1) or no (item 2) letters of message 0011, copied onto the work stack.
StringValue answer_letters(std::uint16_t item) {
  StackMark mark = work_stack_mark();
  return work_stack_return(mark, list_item(message_text(sv("0011")), ',', item));
}
}  // namespace

StringValue code_text(ResultCode code) {
  code = effective_code(code);
  StackMark mark = work_stack_mark();
  if (code == 0) return work_stack_return(mark, message_text(sv("0005")));
  if (code <= 120) return work_stack_return(mark, message_text(sv("0008")));
  if (code == 121 || code == rc::bad_data) {
    StringValue detail = error_detail_text();
    if (detail.length != 0) return work_stack_return(mark, detail);
  }
  return work_stack_return(mark, sv(result_code_name(code)));
}

StringValue code_message(ResultCode code) {
  code = effective_code(code);
  StackMark mark = work_stack_mark();
  StringValue text = code_text(code);
  if (code < 128) return work_stack_return(mark, text);
  // Gathered in a local string, so the finished text has to go onto the work stack before
  // returning.
  std::string message(sv_view(message_text(sv("0009"))));
  message += sv_view(text);
  std::uint16_t origin = static_cast<std::uint16_t>(last_error() >> 16);
  if (origin != 0) {
    message += '(';
    message += error_origin_name(origin);
    message += ')';
  }
  StringValue detail = error_detail_text();
  if (detail.length != 0) {
    message += ": ";
    message += sv_view(detail);
  }
  return work_stack_return(mark, sv(message));
}

ResultCode show_code_message(ResultCode code) {
  // Resolved before the box kind is chosen: 0xFFFF with a recorded 5 gives an exclamation box, not
  // a stop box.
  code = effective_code(code);
  StackMark mark = work_stack_mark();
  bool error = code >= 128;
  StringValue text = code_message(code);
  StringValue caption = message_text(sv(error ? "0013" : "0012"));
  message_box(text, caption, error ? box_kind::stop : box_kind::exclamation);
  // Cleared only after the text is built; left in place, it would turn up in the next code's
  // message.
  error_detail_clear();
  work_stack_release(mark);
  return 0;
}

ResultCode show_code_message_unhooked(ResultCode code) {
  // The hook is not put back afterwards, so later boxes run without it too.
  hook_set(nullptr, kMessageBoxHook);
  return show_code_message(code);
}

std::uint16_t is_yes_letter(StringValue text) {
  std::string_view view = sv_view(text);
  std::size_t first = view.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  StackMark mark = work_stack_mark();
  std::string_view yes = sv_view(answer_letters(1));
  // Only the first non-blank character counts: "  Yes" tests 'Y'.
  bool found = yes.find(view[first]) != std::string_view::npos;
  work_stack_release(mark);
  return found ? 1 : 0;
}

std::uint16_t ask_yes_no(StringValue text) {
  std::uint16_t answer = message_box(text, sv(""), box_kind::yes_no);
  StackMark mark = work_stack_mark();
  StringValue yes = answer_letters(1);
  // Without the unsigned cast, a letter above 127 could turn negative where char is signed and
  // never match.
  bool is_yes = answer != 0 && yes.length != 0 && answer == static_cast<std::uint8_t>(yes.pointer[0]);
  work_stack_release(mark);
  return is_yes ? 1 : 0;
}

ResultCode ask_yes_no_event(StringValue text, StringValue caption, QuestionCallback callback) {
  std::uint16_t answer = message_box(text, caption, box_kind::yes_no);
  bool yes = false;
  // Answers from 128 up skip the letter test and count as no.
  if (answer < 128) {
    char letter = static_cast<char>(answer);
    yes = is_yes_letter(StringValue{&letter, 1}) != 0;
  }
  if (callback) return callback(yes ? kAnswerYes : kAnswerNo);
  return yes ? 1 : 0;
}
