// The amount pop-up. Owns while it runs: the decimal entry weight of its form (0 while whole digits
// are typed, 10 after ".", then 1, then 0 again) and the procedure it chains its painting to; the form,
// its window and its screen record belong to the Accept form layer, which releases them before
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
#include "runtime/expr/locale_format.h"
#include "runtime/expr/number_format.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/form_table.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/win/button_pad.h"
#include "runtime/win/controls.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_create.h"

namespace {
constexpr std::uint16_t kAmountField = 1;
constexpr const char kAttributeCountVariable[] = "MAX_IDS_ATTR";
constexpr std::int16_t kPopupColourEntries = 16;

std::uint16_t g_weight = 0;
WindowProcedure g_form_procedure = nullptr;
WindowProcedure g_edit_procedure = nullptr;
// What was typed into the field on a keyboard since the keypad last wrote it: that text, not what
// the field's mask made of it, is the entered amount (so that a text that is no number is refused).
bool g_typed = false;
std::string g_typed_text;

std::string caption_of(std::uint8_t index) {
  StackMark mark = work_stack_mark();
  StringValue keys = sv(kAmountKeys);
  parse_colour_switch(&keys);
  std::string caption(sv_view(list_item(keys, ',', static_cast<std::uint16_t>(index + 1))));
  work_stack_release(mark);
  return caption;
}

// The pop-up's keypad is owner-drawn like the till's: painted here, the rest is the form's procedure.
LResult popup_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  LResult painted = 0;
  if (till_paint_message(window, message, wparam, lparam, &painted)) return painted;
  return ui_call_procedure(g_form_procedure, window, message, wparam, lparam);
}

// The field's input control: remembers what a keyboard types into it.
LResult amount_edit_procedure(WindowHandle control, std::uint32_t message, WParam wparam, LParam lparam) {
  LResult result = ui_call_procedure(g_edit_procedure, control, message, wparam, lparam);
  if (message == msg::character && (wparam >= 0x20 || wparam == 0x08)) {
    StackMark mark = work_stack_mark();
    StringValue text = get_control_text(ui_get_parent(control), ui_get_id(control), -1);
    g_typed_text = string_value_code(text) ? std::string() : std::string(sv_view(text));
    g_typed = true;
    work_stack_release(mark);
  }
  return result;
}

// Lays the keypad out under the field: left margin one character width, top and bottom margins two
// lines, three columns of square keys three character widths wide, identifiers from 3600.
ResultCode add_keypad(WindowHandle window) {
  if (!window) return rc::control_error;
  g_form_procedure = ui_set_procedure(window, popup_procedure);
  if (WindowHandle edit = ui_get_item(window, field_control_id(kAmountField)))
    g_edit_procedure = ui_set_procedure(edit, amount_edit_procedure);
  CellSize cell = get_cell_size();
  TextGrid active = get_text_grid();
  set_grid_margins(static_cast<std::int16_t>(cell.width), static_cast<std::int16_t>(cell.height * 2),
                   static_cast<std::int16_t>(cell.height * 2), -1);
  std::uint16_t side = static_cast<std::uint16_t>(cell.width * 3);
  ResultCode code = build_button_pad(window, 3, side, side, sv(kAmountKeys), kFirstNumericKey, 0);
  set_grid_margins(active.left_margin, active.top_margin, active.bottom_margin, -1);
  if (code >= 128) return code;
  // The window grows to hold the field and the keypad with a character's margin.
  GfxPoint origin = ui_client_to_screen(window, GfxPoint{0, 0});
  GfxRect client = ui_get_client_rect(window);
  WindowHandle children[64];
  std::int32_t count = ui_get_children(window, children, 64);
  for (std::int32_t i = 0; i < count && i < 64; ++i) {
    GfxRect r = ui_get_window_rect(children[i]);
    if (r.right - origin.x + cell.width > client.right) client.right = r.right - origin.x + cell.width;
    if (r.bottom - origin.y + cell.height / 2 > client.bottom) client.bottom = r.bottom - origin.y + cell.height / 2;
  }
  GfxRect outer = ui_window_rect_for_client(client, ui_get_style(window) & ~(ws::hscroll | ws::vscroll),
                                            ui_get_ex_style(window), false);
  fit_top_window(-1, 0, static_cast<std::int16_t>(outer.right - outer.left), static_cast<std::int16_t>(outer.bottom - outer.top));
  return 0;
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
  if (action_of(code) != action::keypad) return default_form_action(code);
  FormInstance* form = form_get(current_form());
  if (!form || !form->window) return 0;
  StackMark mark = work_stack_mark();
  // The field shows the number as the keypad wrote it or as the form formatted it on leaving.
  StringValue text = get_control_text(form->window, field_control_id(kAmountField), -1);
  StringValue plain = string_value_code(text) ? sv("") : unformat_number(text);
  std::int64_t value = string_value_code(plain) ? 0 : number_parse(plain);
  bool empty = false;
  std::string caption = caption_of(action_argument(code));
  value = decimal_key_value(value, &g_weight, caption.c_str(), &empty);
  StringValue shown = empty ? sv("") : number_format(value, number_precision());
  // Shown as the number's own text, stored as it is shown (no mask), so that confirming takes it.
  ResultCode result = string_value_code(shown);
  if (!result) result = set_field_value(field_op::clear | field_op::force, kAmountField, shown);
  g_typed = false;
  work_stack_release(mark);
  if (result >= 128) return result;
  // Then the form's own handling (which gives the field the focus again).
  return default_form_action(code);
}

AmountAnswer ask_amount(StringValue prompt, std::int16_t font_scale) {
  std::uint16_t till_form = current_form();
  std::int16_t edited = state_word_get(sysvar::cur_ed_fld);
  FontSpec saved{};
  bool had_font = current_screen_font(&saved);
  bool scaled = font_scale > 0 && had_font;
  if (scaled)
    push_screen_font(static_cast<std::int16_t>(saved.height * font_scale / 100),
                     static_cast<std::int16_t>(saved.width * font_scale / 100), saved.weight, sv(saved.face));
  g_weight = 0;
  g_typed = false;
  StackMark mark = work_stack_mark();
  // The keypad's colours need a colour table: MAX_IDS_ATTR, which the definition does not give, is
  // read from its variable while the form is built.
  VariableRef attributes = variable_lookup(sv(kAttributeCountVariable));
  bool had = attributes.kind == var_kind::integer && attributes.index != 0xFFFF;
  std::int16_t before = had ? state_word_get(attributes.index) : 0;
  variable_assign_integer(sv(kAttributeCountVariable), kPopupColourEntries);
  AcceptResult result = accept_form_using(prompt, sv(kAmountDefinition), true, amount_keypad_action, add_keypad);
  variable_assign_integer(sv(kAttributeCountVariable), before);
  AmountAnswer answer{result.code, ""};
  if (result.code == 0 && g_typed) {
    // Typed on a keyboard: the text itself, with the locale's decimal separator read as ".".
    answer.text = g_typed_text;
    char decimal = locale_decimal_separator();
    for (char& c : answer.text)
      if (c == decimal) c = '.';
  } else if (result.code == 0) {
    StringValue value = text_trim(text_unquote(text_trim(list_item(result.values, ',', 1), trim::both)), trim::both);
    if (!string_value_code(value)) answer.text = std::string(sv_view(value));
  }
  work_stack_release(mark);
  if (scaled) pop_screen_font(saved.height, saved.width);
  g_weight = 0;
  g_form_procedure = nullptr;
  g_edit_procedure = nullptr;
  g_typed = false;
  g_typed_text.clear();
  state_word_set(sysvar::cur_ed_fld, edited);
  if (till_form != kNoForm) switch_form(static_cast<std::int16_t>(till_form));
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
    AmountAnswer answer = ask_amount(message_text(sv(k == 1 ? "1009" : "1010")), -1);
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
