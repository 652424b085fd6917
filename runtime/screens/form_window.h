#pragma once
// The window procedure of Accept form windows.
#include <cstdint>

#include "platform/ui/ui_constants.h"

// The procedure of Accept form windows: a double click confirms (command 3100), a confirmed combo
// selection is action 94; the rest goes to the standard procedure.
LResult form_window_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
