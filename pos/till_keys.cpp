#include "pos/till_keys.h"

#include <string>

#include "pos/pos_constants.h"
#include "pos/till_pages.h"
#include "pos/till_window.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/win/button_pad.h"

namespace {
enum FunctionCode : std::uint8_t { kPrevious, kNext, kDelete, kPagePrevious, kPageNext, kOff, kAdmin, kPrint, kCash };
}  // namespace

ResultCode function_key(std::uint8_t index) {
  ResultCode code = 0;
  WindowHandle window = till_window();
  switch (index) {
    case kPagePrevious:
      code = go_to_article_page(window, state_word_get(sysvar::user02) - 1);
      break;
    case kPageNext:
      code = go_to_article_page(window, state_word_get(sysvar::user02) + 1);
      break;
    case kOff:
      code = disconnect_till();
      break;
    default:
      break;
  }
  state_word_flag(sysvar::user03, till_flag::showing_line, false);
  return code;
}

ResultCode numeric_key(std::uint8_t index) {
  StackMark mark = work_stack_mark();
  StringValue keys = sv(kNumericKeys);
  parse_colour_switch(&keys);
  std::string caption(sv_view(list_item(keys, ',', static_cast<std::uint16_t>(index + 1))));
  std::string text(sv_view(display_field_text(2)));
  ResultCode code = 0;
  if (caption == "<<") {
    if (!text.empty()) text.pop_back();
    code = set_display_field_text(2, sv(text));
  } else if (caption == "C") {
    code = set_display_field_text(2, sv(""));
  } else if (!caption.empty()) {
    text += caption;
    code = set_display_field_text(2, sv(text));
  }
  work_stack_release(mark);
  return code;
}

ResultCode sell_article(std::uint8_t) { return 0; }
ResultCode scanned_code() { return 0; }
ResultCode open_ticket(WindowHandle) { return 0; }
void close_ticket_grid() {}
ResultCode print_closing_summary() { return 0; }
