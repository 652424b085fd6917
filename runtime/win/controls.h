#pragma once
// The controls every screen builds: input controls (edit or check box), plain
// push buttons, caption buttons painted in a colour or showing a picture, the
// OK button, and control texts.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

namespace input_flag {
constexpr std::uint16_t multi_line = 1;
constexpr std::uint16_t disabled = 2;
constexpr std::uint16_t no_font = 4;
constexpr std::uint16_t digits_right = 8;
constexpr std::uint16_t check_box = 0x10;
}  // namespace input_flag

// A sunken, visible, tab-stop child without text: a check box (flag 0x10) or an edit (multi-line with
// flag 1, right-aligned digits with 8), disabled with 2, in the current screen font unless 4. 0 on failure.
WindowHandle create_input_control(WindowHandle window, std::int16_t x, std::int16_t y, std::int16_t width,
                                  std::int16_t height, std::uint16_t control_id, std::uint16_t flags);
// A visible tab-stop push button with the caption.
WindowHandle create_plain_button(WindowHandle window, std::int16_t x, std::int16_t y, std::int16_t width,
                                 std::int16_t height, StringValue caption, std::uint16_t control_id);
// With picture: a bitmap button showing the file the caption names. Else an owner-drawn button when the
// colour can be registered for it, a plain button otherwise (colour -1 included).
WindowHandle create_caption_button(WindowHandle window, std::int16_t x, std::int16_t y, std::int16_t width,
                                   std::int16_t height, StringValue caption, std::uint16_t control_id,
                                   std::int16_t colour, bool picture);
// Creates the «Ok» button 3100 at the bottom right of the grid unless the window has one.
WindowHandle ensure_ok_button(WindowHandle window);
// The sizing rule of buttons for fingers, for every window that makes buttons (message boxes, choice
// pop-ups, forms): height raised to the least height a finger can hit on this screen (44 pixels on a
// till's screen, metric::cy_touch_button).
std::int16_t touch_button_height(std::int32_t height);
// The control's text (at most max bytes, 384 for -1) as a work-stack text; 163 without the control.
StringValue get_control_text(WindowHandle window, std::uint16_t control_id, std::int16_t max);
// Sets the control's text; 179 when the system refuses (or there is no such control).
ResultCode set_control_text(WindowHandle window, std::uint16_t control_id, StringValue text);
