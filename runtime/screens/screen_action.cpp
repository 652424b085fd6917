// Delivering screen actions to forms: focus changes are turned into field entry and field checks, the
// field being left is checked before a navigation key's action, the action goes to the form's handler
// (and its key handler), and the handler's answer can close the form.
#include "runtime/screens/screen_action.h"

#include "platform/ui/ui.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/form_table.h"
#include "runtime/screens/screen_build.h"
#include "runtime/startup/error_report.h"
#include "runtime/win/window_stack.h"

namespace {

constexpr std::uint8_t kFieldEntered = 38;
constexpr std::uint8_t kAlarmAction = 30;

// Enter, Shift+Tab, Tab, F9, Up, Down, PgDn, PgUp, Ctrl+End.
bool navigation_key(std::int16_t key_class) {
  switch (key_class) {
    case 0: case 8: case 9: case 19: case 22: case 28: case 29: case 23: case 32: return true;
    default: return false;
  }
}

// The field of a control of the form's window (0 for the window or another control).
std::uint16_t field_of(WindowHandle window) {
  if (!window || ui_get_parent(window) == 0) return 0;
  std::uint16_t id = ui_get_id(window);
  if (id < control_id::first_field || id >= control_id::first_action) return 0;
  std::uint16_t n = static_cast<std::uint16_t>(id - control_id::first_field + 1);
  return field_record(n) ? n : 0;
}

ResultCode call_handler(FormInstance* instance, ActionCode code) {
  if (!instance->action_handler || (instance->flags & form_flag::no_handler)) return default_form_action(code);
  return instance->action_handler(code);
}

}  // namespace

ResultCode dispatch_screen_action(WindowHandle window, ActionCode code) {
  WindowHandle owner_window = window ? ui_get_top_level(window) : 0;
  std::uint16_t form = window_tag(owner_window);
  if (!form_get(form)) form = current_form();
  FormInstance* instance = form_get(form);
  if (!instance || (!instance->action_handler && !(instance->flags & form_flag::no_handler))) return rc::nothing;
  const std::uint16_t previous = current_form();
  if (form != previous) switch_form(static_cast<std::int16_t>(form));
  std::uint8_t action = action_of(code);
  std::int16_t last_key = state_word_get(sysvar::last_key);
  std::uint16_t field = field_of(window);
  ResultCode result = 0;
  if (action == action::focus_received && field) {
    std::uint16_t current = instance->current_field;
    if (current && current != field && field_alarm(current)) {
      // The focus goes back first, so that the refusal's message box hands it back to that field when
      // it closes (and does not start the same check again).
      focus_field(current);
      if (FormInstance* again = form_get(form)) call_handler(again, action_code(kAlarmAction, 0));
      return 126;
    }
    FieldRecord* f = field_record(field);
    if (f && (f->flags & field_flag::editable)) {
      instance->current_field = field;
      state_word_set(sysvar::cur_ed_fld, static_cast<std::int16_t>(field));
      ui_send_message(window, em::set_sel, 0, static_cast<LParam>(-1));
      result = call_handler(instance, action_code(kFieldEntered, 0));
    }
  } else if (action == action::focus_lost && field) {
    if (!navigation_key(last_key)) result = check_field_on_leave(field);
    // A refused value keeps its field: the focus goes back to it (once; a second refusal while it goes
    // back does not send it back again, so two refused fields cannot pass the focus to and fro).
    static bool refocusing = false;
    if (result > 121 && !refocusing && form_get(form)) {
      refocusing = true;
      focus_field(field);
      refocusing = false;
    } else if (result <= 121 && previous != form && form_get(previous)) {
      // The focus left for another form's window, which may already be the current form: it stays so.
      switch_form(static_cast<std::int16_t>(previous));
    }
    return result > 121 ? result : 0;
  } else {
    if (navigation_key(last_key)) {
      WindowHandle focused = ui_get_focus();
      std::uint16_t leaving = focused && ui_get_top_level(focused) == owner_window ? field_of(focused) : 0;
      if (leaving && check_field_on_leave(leaving) > 121) {
        if (form_get(form)) focus_field(leaving);
        return 0;
      }
    }
    result = call_handler(instance, code);
    for (int turns = 0; turns < 16 && (result == 0 || result == 2); ++turns) {
      instance = form_get(form);
      if (!instance || !instance->key_handler) break;
      ActionCode next = instance->key_handler(code);
      if (next == 0) break;
      code = next;
      result = call_handler(instance, code);
    }
  }
  if (result < 128 && (result & kCloseFormBit)) {
    // A handler that answers the close request itself with bit 8 must not close again and again.
    static bool closing = false;
    if (!closing) {
      closing = true;
      ui_send_message(top_window(), msg::close, 0, 0);
      closing = false;
    }
    result = static_cast<ResultCode>(result & ~(4 | 8 | 16));
  }
  if (result > 121 && result != rc::nothing && result != 126) show_code_message(result);
  return result;
}
