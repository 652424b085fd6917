#pragma once
// The message pop-up: lines of text in the middle of the screen while a long
// operation runs, repainted by each call (it has no loop of its own), and the
// two progress hooks that long operations call.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Shows the text (lines separated by CR LF), creating the pop-up when there is none: 0 when it was
// created, 0xFFFF when it was reused.
ResultCode show_message_popup(StringValue text);
// Destroys the pop-up; nothing when there is none.
void close_message_popup();
// The pop-up's window (0 while none is shown).
WindowHandle message_popup_window();
// Called after each step of a long operation; does nothing.
void progress_step();
// Whether the user cancelled: reports code 148 with the detail "ProgressPopUpCancel" and returns it.
ResultCode progress_cancelled();
