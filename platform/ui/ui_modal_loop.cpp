// The one nested modal loop of the window system. Message boxes, the list
// choice dialog and pop-up menus all run it: it waits (never spins) while the
// queue is empty, hands each message first to the caller's filter (dialog keys,
// menu keys) and translates and dispatches the rest. It ends when the caller's
// flag is set or its window is gone; msg::quit ends it too and is posted again,
// so that every loop around it sees the quit as well.
#include "platform/ui/ui_internal.h"

bool ui_modal_loop(const bool* done, WindowHandle window, ModalFilter filter, void* context) {
  Message m;
  while (!*done && (window == 0 || ui_is_window(window))) {
    if (!ui_peek_message(&m, 0, pm::remove)) {
      ui_wait_message();
      continue;
    }
    if (m.message == msg::quit) {
      ui_post_quit(static_cast<std::int32_t>(m.wparam));
      return false;
    }
    if (filter && filter(m, context)) continue;
    ui_translate_message(m);
    ui_dispatch_message(m);
  }
  return true;
}
