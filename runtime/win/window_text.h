#pragma once
// Texts of windows and controls as string values, and the mouse position.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// The window's text, at most max bytes (384 for -1), as a new work-stack text; 163 for no window.
StringValue get_window_text(WindowHandle window, std::int16_t max);
// Sets the window's text; 163 for no window, 179 when the window refuses it.
ResultCode set_window_text(WindowHandle window, StringValue text);
// set_window_text on the control with that id in the top window.
ResultCode set_item_text(std::uint16_t control_id, StringValue text);
// The mouse cursor's screen position: y in the low and x in the high 16 bits.
std::uint32_t cursor_position();
