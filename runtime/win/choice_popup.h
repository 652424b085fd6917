#pragma once
// The choice pop-up: a small modal window that asks the user to pick one of
// several items, as a column of buttons or as a list box. The answer travels
// through _STAT: 0 while open or when cancelled, else the 1-based item number.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

namespace choice_flag {
constexpr std::uint16_t new_window = 1;   // a new pop-up titled with the caption (else the current window)
constexpr std::uint16_t list_box = 2;     // a list box instead of buttons
constexpr std::uint16_t focus_owner = 4;  // the window with the keyboard focus owns the pop-up
}  // namespace choice_flag

constexpr std::uint16_t kChoiceListId = 3350;
constexpr std::uint16_t kFirstChoiceButton = 1500;

// Shows the comma-separated items (quotes removed) and runs the modal loop until the user chooses:
// the 1-based item, 0 when cancelled (the pop-up then closed itself), 0xFFFF for an empty caption.
// After a choice the caller closes the pop-up with close_choice_window.
std::uint16_t choose_item(StringValue caption, StringValue items, std::uint16_t flags);
// Destroys the current (top) window; returns 1.
std::uint16_t close_choice_window();
// The procedure of choice pop-ups (installed by choose_item).
LResult choice_window_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
