#include "runtime/screens/screen_action.h"

#include "platform/ui/ui.h"
#include "runtime/screens/form_table.h"
#include "runtime/win/window_stack.h"

ResultCode dispatch_screen_action(WindowHandle window, ActionCode code) {
  WindowHandle owner_window = window ? ui_get_top_level(window) : 0;
  std::uint16_t form = window_tag(owner_window);
  if (!form_get(form)) form = current_form();
  FormInstance* instance = form_get(form);
  if (!instance || !instance->action_handler || (instance->flags & form_flag::no_handler)) return rc::nothing;
  ResultCode result = instance->action_handler(code);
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
  return result;
}
