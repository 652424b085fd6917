/*
 * Turns a double click into an OK command and a confirmed combo selection into a screen action,
 * then hands the message, like the rest, to the standard window procedure.
 */
#include "runtime/screens/form_window.h"

#include "platform/ui/ui.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/screens/screen_action.h"
#include "runtime/win/action_code.h"
#include "runtime/win/window_procedures.h"

namespace {
constexpr std::uint16_t kDoubleClickNotification = 2;
constexpr std::uint16_t kComboConfirmed = 9;
}  // namespace

LResult form_window_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  if (message == msg::command) {
    std::uint16_t notification = high_word(wparam);
    if (notification == kDoubleClickNotification) {
      ui_send_message(window, msg::command, make_wparam(control_id::ok, 0), 0);
    } else if (notification == kComboConfirmed) {
      // dispatch_screen_action checks the focused field first after a navigation key, so an
      // earlier Tab must not still stand here.
      state_word_set(sysvar::last_key, key_class::ordinary);
      dispatch_screen_action(window, action_code(action::combo_confirmed, 0));
    }
  }
  return standard_window_procedure(window, message, wparam, lparam);
}
