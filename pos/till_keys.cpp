/*
 * Carries out a press of a till key, given as the key's zero-based position on its pad. Function
 * keys are passed on to the page, ticket, closing and administration code, numeric keys edit the
 * text of display field 2, and article buttons sell the code stored for their position. The number
 * of the shown page is kept in user02, which the page code shares.
 */
#include "pos/till_keys.h"

#include <string>

#include "pos/pos_constants.h"
#include "pos/till_admin.h"
#include "pos/till_close.h"
#include "pos/till_pages.h"
#include "pos/till_ticket.h"
#include "pos/till_window.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/core/token_scan.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/record_buffer.h"
#include "runtime/startup/environment_store.h"
#include "runtime/win/button_pad.h"
#include "runtime/win/input_capture.h"

namespace {
// The values are the key positions, so their order must stay that of the function key list.
enum FunctionCode : std::uint8_t { kPrevious, kNext, kDelete, kPagePrevious, kPageNext, kOff, kAdmin, kPrint, kCash };
}  // namespace

ResultCode function_key(std::uint8_t index) {
  ResultCode code = 0;
  WindowHandle window = till_window();
  switch (index) {
    case kPagePrevious:
      // The number may fall to 0 here, or pass the last page below: go_to_article_page wraps it
      // round.
      code = go_to_article_page(window, state_word_get(sysvar::user02) - 1);
      break;
    case kPageNext:
      code = go_to_article_page(window, state_word_get(sysvar::user02) + 1);
      break;
    case kOff:
      code = disconnect_till();
      break;
    case kPrevious:
    case kNext:
    case kDelete:
      // Raised before the ticket line moves or goes; it is dropped after the switch, whatever the
      // result.
      state_word_flag(sysvar::user03, till_flag::showing_line, true);
      code = index == kDelete ? delete_ticket_line() : move_ticket_line(index == kPrevious ? -1 : 1);
      break;
    case kAdmin:
      code = administration_key();
      break;
    case kPrint:
    case kCash:
      code = close_ticket(index == kPrint);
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
  // List items count from 1, so index 9 reads item 10, the "0" key.
  std::string caption(sv_view(list_item(keys, ',', static_cast<std::uint16_t>(index + 1))));
  std::string text(sv_view(display_field_text(2)));
  ResultCode code = 0;
  if (caption == "<<") {
    if (!text.empty()) text.pop_back();
    code = set_display_field_text(2, sv(text));
  } else if (caption == "C") {
    code = clear_ticket_or_cancel_last();
  } else if (!caption.empty()) {
    text += caption;
    code = set_display_field_text(2, sv(text));
  }
  work_stack_release(mark);
  return code;
}

ResultCode sell_article(std::uint8_t index) {
  StackMark mark = work_stack_mark();
  StringValue code = env_read(kButtonCodeGroup, index);
  // A position without a stored code sells nothing and gives 0; article_button_list stores the
  // codes.
  ResultCode result = code.length ? sell_article_code(code) : 0;
  work_stack_release(mark);
  return result;
}
