// The amount pop-up. Owns while it runs: its window, its form and the decimal entry weight (0
// while whole digits are typed, 10 after ".", then 1, then 0 again); all are released before
// ask_amount returns, and the till's form is current again.
#include "pos/till_prompt.h"

#include <cstring>

#include "platform/ui/ui.h"
#include "pos/pos_constants.h"
#include "pos/till_ticket.h"
#include "pos/till_window.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/program_params.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/screens/form_table.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/win/button_pad.h"
#include "runtime/win/controls.h"
#include "runtime/win/message_loop.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_kind.h"
#include "runtime/win/window_procedures.h"

namespace {
constexpr std::uint16_t kAmountField = 2000;
constexpr std::int16_t kPopupColumns = 14, kPopupRows = 12;

struct Popup {
  WindowHandle window = 0;
  std::uint16_t weight = 0;
  bool done = false;
  ResultCode code = rc::cancelled;
  std::string text;
} g_popup;

std::string caption_of(std::uint8_t index) {
  StackMark mark = work_stack_mark();
  StringValue keys = sv(kAmountKeys);
  parse_colour_switch(&keys);
  std::string caption(sv_view(list_item(keys, ',', static_cast<std::uint16_t>(index + 1))));
  work_stack_release(mark);
  return caption;
}

LResult popup_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  LResult painted = 0;
  if (till_paint_message(window, message, wparam, lparam, &painted)) return painted;
  return standard_window_procedure(window, message, wparam, lparam);
}

void finish(ResultCode code) {
  if (g_popup.done) return;
  g_popup.done = true;
  g_popup.code = code;
  if (code == 0) {
    StackMark mark = work_stack_mark();
    g_popup.text = std::string(sv_view(get_control_text(g_popup.window, kAmountField, -1)));
    work_stack_release(mark);
  }
  end_window_loop(g_popup.window);
}
}  // namespace

std::int64_t decimal_key_value(std::int64_t value, std::uint16_t* weight, const char* caption, bool* empty) {
  *empty = false;
  if (!std::strcmp(caption, ".")) {
    *weight = 10;
    return value * 100;
  }
  if (!std::strcmp(caption, "C")) {
    *weight = 0;
    *empty = true;
    return 0;
  }
  if (caption[0] < '0' || caption[0] > '9' || caption[1]) return value;
  std::int64_t digit = caption[0] - '0';
  if (*weight > 0) {
    std::int64_t next = value + *weight * digit;
    *weight = static_cast<std::uint16_t>(*weight / 10);
    return next;
  }
  return value * 10 + digit;
}

ResultCode amount_keypad_action(ActionCode code) {
  switch (action_of(code)) {
    case action::keypad: {
      StackMark mark = work_stack_mark();
      StringValue text = get_control_text(g_popup.window, kAmountField, -1);
      std::int64_t value = string_value_code(text) ? 0 : number_parse(text_trim(text, trim::both));
      bool empty = false;
      std::string caption = caption_of(action_argument(code));
      value = decimal_key_value(value, &g_popup.weight, caption.c_str(), &empty);
      StringValue shown = empty ? sv("") : number_format(value, number_precision());
      if (!string_value_code(shown)) set_control_text(g_popup.window, kAmountField, shown);
      work_stack_release(mark);
      return 0;
    }
    case action::maintenance:
      if (action_argument(code) == mant::ok_button) finish(0);
      return 0;
    case action::next_field:
    case action::end_of_form:
      finish(0);
      return 0;
    case action::cancel:
    case action::close_request:
    case 29:
      finish(rc::cancelled);
      return 0;
    default:
      return 0;
  }
}

AmountAnswer ask_amount(StringValue prompt) {
  AmountAnswer answer{rc::cancelled, ""};
  std::uint16_t till_form = current_form();
  g_popup = Popup{};
  StackMark mark = work_stack_mark();
  WindowHandle window = create_app_window(window_kind::dialog, 0, prompt, 0, kPopupColumns, kPopupRows,
                                          popup_procedure);
  std::uint16_t form = window ? form_create(screen_record_create(16, 0), window) : kNoForm;
  if (!window || form == kNoForm) {
    if (window) ui_destroy_window(window);
    work_stack_release(mark);
    return AmountAnswer{rc::out_of_memory, ""};
  }
  g_popup.window = window;
  set_form_action_handler(amount_keypad_action, nullptr, nullptr);
  CellSize cell = get_cell_size();
  WindowHandle field = create_input_control(window, static_cast<std::int16_t>(cell.width),
                                            static_cast<std::int16_t>(cell.height / 2),
                                            static_cast<std::int16_t>(cell.width * 12),
                                            static_cast<std::int16_t>(cell.height + 4), kAmountField,
                                            input_flag::digits_right);
  set_control_text(window, kAmountField, sv("0"));
  TextGrid active = get_text_grid();
  set_grid_margins(static_cast<std::int16_t>(cell.width), static_cast<std::int16_t>(cell.height * 2),
                   static_cast<std::int16_t>(cell.height * 2), -1);
  build_button_pad(window, 3, static_cast<std::uint16_t>(cell.width * 3), static_cast<std::uint16_t>(cell.width * 3),
                   sv(kAmountKeys), kFirstNumericKey, 0);
  set_grid_margins(active.left_margin, active.top_margin, active.bottom_margin, -1);
  GfxRect client = ui_get_client_rect(window);
  create_plain_button(window, static_cast<std::int16_t>(client.right - cell.width * 6),
                      static_cast<std::int16_t>(client.bottom - cell.height * 2), static_cast<std::int16_t>(cell.width * 5),
                      static_cast<std::int16_t>(cell.height * 3 / 2), sv("Ok"), control_id::ok);
  if (field) ui_set_focus(field);
  run_window_loop(window);
  if (!g_popup.done) g_popup.code = rc::cancelled;
  answer.code = g_popup.code;
  answer.text = g_popup.text;
  if (ui_is_window(window)) ui_destroy_window(window);
  close_form(static_cast<std::int16_t>(form));
  if (till_form != kNoForm) switch_form(static_cast<std::int16_t>(till_form));
  g_popup = Popup{};
  work_stack_release(mark);
  return answer;
}

ResultCode run_amount_prompts() {
  StackMark mark = work_stack_mark();
  StringValue windows = current_parameter(param::windows, 0);
  ResultCode result = 0;
  if (string_value_code(windows)) windows = sv("");
  for (std::uint16_t k = 1; k <= 2 && windows.length; ++k) {
    StringValue item = list_item(windows, ',', k);
    std::uint16_t parts = item.length ? list_count(item, ';') : 0;
    if (parts == 0) continue;
    StringValue format = text_trim(list_item(item, ';', 1), trim::both);
    StringValue last = text_trim(list_item(item, ';', parts), trim::both);
    bool conditional = parts > 1 && last.length && last.pointer[0] != '"' && last.pointer[0] != '\'';
    if (conditional) {
      ResultCode holds = expression_condition(last);
      if (holds >= 128) {
        result = holds;
        break;
      }
      if (holds != 1) continue;
    }
    AmountAnswer answer = ask_amount(message_text(sv(k == 1 ? "1009" : "1010")));
    if (answer.code) {
      result = answer.code;
      break;
    }
    StringValue typed = text_trim(sv(answer.text), trim::both);
    if (typed.length == 0) {
      result = rc::cancelled;
      break;
    }
    // Only a number reaches the statement: the amount's own display text, never the typed text.
    StringValue amount = amount_text(typed);
    result = string_value_code(amount);
    if (result) break;
    std::string statement(sv_view(format));
    if (statement.size() >= 2 && (statement.front() == '"' || statement.front() == '\''))
      statement = statement.substr(1, statement.size() - 2);
    std::string::size_type at = statement.find("%s");
    if (at != std::string::npos) statement.replace(at, 2, std::string(sv_view(amount)));
    if (statement.size() > 384) {
      result = rc::bad_data;
      break;
    }
    result = expression_execute(sv(statement));
    break;  // a successful amount ends the prompts
  }
  work_stack_release(mark);
  return result;
}
