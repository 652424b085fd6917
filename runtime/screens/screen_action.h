#pragma once
// Delivering a screen action to the form that owns a window: the entry that
// every window procedure of the runtime uses.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/win/action_code.h"

// Result bit that makes the form close (a close request goes to the top window).
constexpr ResultCode kCloseFormBit = 8;

// The action goes to the handler of the form owning the window (its top-level window's form tag, else
// the current form); a result below 128 with bit 8 closes the form, and bits 4, 8 and 16 are removed.
// 0xFFFF when no form with a handler owns the window.
ResultCode dispatch_screen_action(WindowHandle window, ActionCode code);
