#pragma once
// The window procedures shared by all runtime windows: they turn close
// requests, commands, focus changes, Esc and the private message into screen
// actions for the form that owns the window (through the form access the
// screens layer installs, form_access.h), keep the window stack in step
// with focus and destruction, and scroll oversized windows.
#include <cstdint>

#include "platform/ui/ui_constants.h"

// The procedure of every runtime window without a special one.
LResult standard_window_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
// Scrolls the window's content for a scroll request (msg::vscroll or msg::hscroll, wparam of the message).
void scroll_window(WindowHandle window, std::uint32_t message, WParam request);
