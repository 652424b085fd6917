#pragma once
// The pop-up menu: a list of captions offered at the mouse position or at a
// position the caller gives; item n has the command id 1699 + n.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/string_value.h"

constexpr std::uint16_t kFirstMenuCommand = 1700;

// A position for the menu: y in the low and x in the high 16 bits (as cursor_position).
using MenuPositionFunction = std::uint32_t (*)();

// Shows the comma-separated captions as a menu bottom-aligned at the position (the cursor's when no
// function is given), owned by owner or by a temporary window; the 1-based item chosen, 0 when dismissed.
std::uint16_t popup_menu(WindowHandle owner, StringValue captions, MenuPositionFunction position);
