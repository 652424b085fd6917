#pragma once
// The till's main window: a full-screen program window with three display fields, the function
// and numeric keypads, the article buttons of one page and the ticket lines.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"
#include "runtime/win/action_code.h"

// Builds, shows and runs the till window of a program reference ("TPMAIN,1,0,0,2,5") until it is
// closed; the first failing code of the build (164 when the program block is missing), else 0.
ResultCode build_main_window(StringValue descriptor);
// Before the loop starts, the screen rectangles of the window ("window L T R B"), of its close box
// ("close X Y") and of each control ("control ID L T R B") go to standard output, then "ready".
void set_print_layout(bool on);
// The till window while it exists, else 0.
WindowHandle till_window();
// The window's screen action handler: close requests, keys, article buttons and focus changes.
ResultCode till_screen_action(ActionCode code);
// The procedure of the till window: owner-drawn buttons, control colours, focus.
LResult till_window_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
// The painting of the till's owner-drawn buttons and coloured controls, for its windows: true when
// the message was answered (*result holds the answer).
bool till_paint_message(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam, LResult* result);
// The buttons and list of the till take a barcode reader's characters (its sequences raise action 24).
void capture_scanner_input_of_children(WindowHandle window);
// The till window's form (its program block's screen), kNoForm without the window.
std::uint16_t till_form();
// The text of display field n (1..3, screen field n of the till's screen) as a work-stack text;
// empty without the window.
StringValue display_field_text(std::uint16_t field);
// Sets display field n (1..3) to a text through the field layer (formatted by its mask).
ResultCode set_display_field_text(std::uint16_t field, StringValue text);
// Gives display field 1 its colour 4 again.
void register_total_colour(WindowHandle window);
// Asks the two disconnect questions (only with no window over the till) and closes the till on yes.
ResultCode disconnect_till();
