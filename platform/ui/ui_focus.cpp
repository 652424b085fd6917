// Keyboard focus, the active top-level window and the mouse capture.
#include "platform/ui/ui_internal.h"

namespace {

// Hands focus, activation and capture from window to window by storing the new handle in the
// shared ui state and then sending messages to the windows concerned. ui_set_focus first activates
// the top-level window and then calls change_focus, while ui_set_active also restores the focus
// that window last had. A handler may move the focus or destroy a window, so handles are checked
// again between sends.
void change_focus(WindowHandle window) {
  WindowHandle old = ui.focus;
  if (old == window) return;
  ui.focus = window;
  if (WindowRecord* top = ui_record(ui_get_top_level(window))) top->last_focus = window;
  if (ui_record(old)) ui_send_message(old, msg::kill_focus, window, 0);
  if (window && ui.focus == window && ui_record(window)) ui_send_message(window, msg::set_focus, old, 0);
}

void activate(WindowHandle window, bool restore_focus) {
  WindowHandle old = ui.active;
  // Raises the window even when it is already active; only the messages are skipped then.
  ui_bring_to_top(window);
  if (old == window) return;
  ui.active = window;
  if (WindowRecord* o = ui_record(old)) {
    o->nc_dirty = true;
    ui_mark_screen_dirty(o->rect);
    ui_send_message(old, msg::activate, 0, window);
  }
  WindowRecord* r = ui_record(window);
  if (!r || ui.active != window) return;
  r->nc_dirty = true;
  ui_mark_screen_dirty(r->rect);
  ui_send_message(window, msg::activate, 1, old);
  // A handler may have activated another window meanwhile, and restoring the focus would take it
  // away from there.
  if (!restore_focus || ui.active != window) return;
  if (ui.focus && ui_is_within(ui.focus, window)) return;
  r = ui_record(window);
  if (!r) return;
  WindowHandle target = r->last_focus;
  // A remembered control that is gone, hidden or disabled cannot take the focus, so the top-level
  // window gets it.
  if (!ui_record(target) || !ui_is_within(target, window) || !ui_is_visible(target) || !ui_is_enabled(target))
    target = window;
  change_focus(target);
}

}  // namespace

WindowHandle ui_set_focus(WindowHandle window) {
  WindowHandle previous = ui.focus;
  if (window == 0) {
    change_focus(0);
    return previous;
  }
  WindowRecord* r = ui_record(window);
  if (!r || r->destroying) return 0;
  WindowHandle top = ui_get_top_level(window);
  if (!ui_is_enabled(top) || !ui_is_enabled(window)) return 0;
  // Passes false because the focus is set just below; restoring the old focus first would send
  // needless focus messages.
  if (top != ui.active) activate(top, false);
  if (!ui_record(window)) return 0;
  change_focus(window);
  return previous;
}

WindowHandle ui_get_focus() { return ui_record(ui.focus) ? ui.focus : 0; }

WindowHandle ui_get_last_focus(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r || !ui_is_top_level(r)) return 0;
  WindowHandle target = r->last_focus;
  WindowRecord* t = ui_record(target);
  if (!t || t->destroying || target == window || !ui_is_within(target, window) || !ui_is_visible(target) ||
      !ui_is_enabled(target))
    return 0;
  return target;
}

WindowHandle ui_set_active(WindowHandle window) {
  WindowHandle previous = ui.active;
  WindowRecord* r = ui_record(window);
  if (!r || !ui_is_top_level(r) || (r->style & ws::disabled)) return 0;
  activate(window, true);
  return previous;
}

WindowHandle ui_get_active() { return ui_record(ui.active) ? ui.active : 0; }

WindowHandle ui_set_capture(WindowHandle window) {
  WindowHandle previous = ui.capture;
  if (!ui_record(window)) return previous;
  ui.capture = window;
  if (previous && previous != window && ui_record(previous))
    ui_send_message(previous, msg::capture_changed, 0, window);
  return previous;
}

bool ui_release_capture() {
  WindowHandle previous = ui.capture;
  // Cleared before the message, so the handler already sees no capture.
  ui.capture = 0;
  if (ui_record(previous)) ui_send_message(previous, msg::capture_changed, 0, 0);
  return true;
}

WindowHandle ui_get_capture() { return ui_record(ui.capture) ? ui.capture : 0; }

bool ui_key_down(std::uint16_t virtual_key) { return virtual_key < 256 && ui.key_down[virtual_key]; }

GfxPoint ui_cursor_position() { return GfxPoint{display_mouse_x(), display_mouse_y()}; }
