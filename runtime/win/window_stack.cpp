#include "runtime/win/window_stack.h"

#include "platform/ui/ui.h"
#include "runtime/startup/message_box.h"
#include "runtime/win/screen_size.h"

namespace {
struct WindowStack {
  WindowEntry slots[kWindowSlots];
  std::uint16_t order[kWindowSlots];  // slot numbers from bottom (0) to top (count - 1)
  std::uint16_t count;                // 0xFFFF before the first use
};
WindowStack g_stack{{}, {}, 0xFFFF};

void ensure_initialised() {
  if (g_stack.count != 0xFFFF) return;
  for (WindowEntry& entry : g_stack.slots) entry = WindowEntry{0, kNoFormTag, 0};
  g_stack.count = 0;
}

// Position of a slot in the order array, or count when absent.
std::uint16_t order_position(std::uint16_t slot) {
  for (std::uint16_t i = 0; i < g_stack.count; ++i)
    if (g_stack.order[i] == slot) return i;
  return g_stack.count;
}

void remove_order(std::uint16_t position) {
  for (std::uint16_t i = position; i + 1 < g_stack.count; ++i) g_stack.order[i] = g_stack.order[i + 1];
}
}  // namespace

std::uint16_t find_window_slot(WindowHandle window) {
  ensure_initialised();
  for (std::uint16_t i = 0; i < kWindowSlots; ++i)
    if (g_stack.slots[i].window == window) return i;
  return kWindowSlots;
}

WindowHandle register_window(WindowHandle window, std::uint16_t tag) {
  std::uint16_t slot = window ? find_window_slot(window) : kWindowSlots;
  if (slot < kWindowSlots) {
    g_stack.slots[slot].form_tag = tag;
    std::uint16_t position = order_position(slot);
    if (position < g_stack.count) {
      remove_order(position);
      g_stack.order[g_stack.count - 1] = slot;
    }
    return window;
  }
  slot = find_window_slot(0);
  if (slot >= kWindowSlots || window == 0) return 0;
  g_stack.slots[slot] = WindowEntry{window, tag, 0};
  g_stack.order[g_stack.count++] = slot;
  return window;
}

bool unregister_window(WindowHandle window) {
  ensure_initialised();
  if (g_stack.count == 0) return true;
  // A window that was never registered (a 33rd window, a pop-up) leaves the stack as it is.
  std::uint16_t slot = window ? find_window_slot(window) : kWindowSlots;
  if (slot >= kWindowSlots) return false;
  if (message_box_main_window() == window) message_box_set_main_window(0);
  g_stack.slots[slot] = WindowEntry{0, kNoFormTag, 0};
  std::uint16_t position = order_position(slot);
  if (position < g_stack.count) remove_order(position);
  --g_stack.count;
  if (g_stack.count == 0) return true;
  enable_and_focus(top_window());
  return false;
}

WindowHandle top_window() {
  if (g_stack.count == 0xFFFF || g_stack.count == 0) return 0;
  return g_stack.slots[g_stack.order[g_stack.count - 1]].window;
}

std::uint16_t window_tag(WindowHandle window) {
  if (!window) return kNoFormTag;
  std::uint16_t slot = find_window_slot(window);
  return slot < kWindowSlots ? g_stack.slots[slot].form_tag : kNoFormTag;
}

std::uint16_t window_stack_count() { return g_stack.count == 0xFFFF ? 0 : g_stack.count; }

void set_show_mode(std::int16_t mode) {
  WindowHandle window = top_window();
  if (!window) return;
  WindowEntry& entry = g_stack.slots[g_stack.order[g_stack.count - 1]];
  if (mode == 1) {
    entry.show_mode = 0;
  } else if (mode == 2) {
    ui_show_window(window, show::normal);
  } else if (mode == -1) {
    bool maximise = entry.show_mode == 4 && fixed_screen_size().width == 0;
    ui_show_window(window, maximise ? show::maximised : show::normal);
    ui_update_window(window);
  } else {
    entry.show_mode = static_cast<std::uint16_t>(mode);
  }
}

void enable_and_focus(WindowHandle window) {
  if (!window) return;
  // The control that had the focus before a pop-up or a nested window took it gets it back; the
  // window itself is focused first, so that it still hears of it (its form becomes current).
  WindowHandle control = ui_get_last_focus(window);
  ui_enable_window(window, true);
  ui_set_focus(window);
  if (control && ui_is_window(control) && ui_get_focus() == window) ui_set_focus(control);
}

void reset_window_stack() { g_stack.count = 0xFFFF; }
