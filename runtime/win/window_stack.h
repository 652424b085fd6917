#pragma once
// The window stack: the open top-level windows of the runtime in z-order, each
// bound to the form instance that owns it. The top entry is the active modal
// window and the owner of every new window. 32 slots; lazily initialised.
#include <cstdint>

#include "platform/ui/ui_constants.h"

constexpr std::uint16_t kWindowSlots = 32;
constexpr std::uint16_t kNoFormTag = 0xFFFF;

struct WindowEntry {
  WindowHandle window;      // 0: free slot
  std::uint16_t form_tag;   // form instance owning the window; 0xFFFF none yet
  std::uint16_t show_mode;  // 0 normal, 4 maximised
};

// Slot 0..31 holding the window, 32 when absent (handle 0 finds a free slot).
std::uint16_t find_window_slot(WindowHandle window);
// Registered already: new tag, becomes the top. Else stored in a free slot as the new top. 0 when full.
WindowHandle register_window(WindowHandle window, std::uint16_t tag);
// Removes the window (no longer the message boxes' owner when it was); enables and focuses the new top. True when none is left (false for an unknown window).
bool unregister_window(WindowHandle window);
// The top entry's window; 0 when the stack is empty.
WindowHandle top_window();
// The window's form tag; 0xFFFF when it is not registered.
std::uint16_t window_tag(WindowHandle window);
// Number of registered windows.
std::uint16_t window_stack_count();
// Show mode of the top entry: 1 records 0, 2 shows normally now, -1 shows (maximised for mode 4 without
// a fixed screen width) and repaints, other values are recorded.
void set_show_mode(std::int16_t mode);
// Enables the window and gives it the keyboard focus; nothing for 0.
void enable_and_focus(WindowHandle window);
// Forgets every entry (the stack reads as never used; end of run and tests).
void reset_window_stack();
