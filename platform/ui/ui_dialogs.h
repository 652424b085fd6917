#pragma once
// Modal message boxes, the list choice dialog and pop-up menus. Each runs the
// window system's one nested modal loop on the one thread until answered; the
// owner of a box or dialog is disabled meanwhile.
#include <cstdint>

#include "platform/ui/ui_constants.h"

// Shows a message box (mb:: buttons | icon | default button) owned by owner (0: none) and returns the
// answer:: id of the pressed button; Esc and the close box answer cancel (or ok/no when the box has
// no cancel). 0 when the box cannot be shown. msg::quit ends the box with 0 and is posted again.
// On the headless display a box ending with 0 (nobody answered it) writes its title and its text to
// stderr, one UTF-8 line each behind "tallyra: ".
std::int32_t ui_message_box(WindowHandle owner, const char* text, const char* caption, std::uint32_t style);
// The captions of the message-box buttons, by answer:: id 1..7 (Windows-1252; null restores the default);
// the list choice dialog's OK and Cancel buttons take them too.
void ui_set_answer_caption(std::int32_t answer_id, const char* caption);

// A modal choice from a list (the printer choice dialog is one): a list box of the items with OK and
// Cancel buttons (captions of answer::ok and answer::cancel, ui_set_answer_caption). Returns the chosen 0-based index, or -1 when cancelled (Esc, Cancel, close box) or
// when there are no items. Enter and a double click choose the current row.
std::int32_t ui_choose_from_list(WindowHandle owner, const char* title, const char* const* items, std::int32_t count,
                                 std::int32_t initial);
// The control ids of that dialog (for the test driver): its list box; the buttons are answer::ok and answer::cancel.
constexpr std::uint16_t list_dialog_list_id = 1000;

using MenuHandle = std::uint16_t;
// A new empty pop-up menu; 0 on failure.
MenuHandle ui_create_popup_menu();
// Appends an item (command id, caption); false when the menu is unknown.
bool ui_append_menu(MenuHandle menu, std::uint32_t id, const char* caption);
std::int32_t ui_menu_item_count(MenuHandle menu);
bool ui_destroy_menu(MenuHandle menu);
// Shows the menu at the screen position (aligned by tpm:: flags, kept on screen) and tracks it until an
// item is chosen (click, or arrows and Enter) or it is dismissed (Esc, a click outside). With
// tpm::return_cmd returns the chosen id (0 when dismissed); otherwise posts msg::command to owner
// and returns non-zero when an item was chosen.
std::int32_t ui_track_popup_menu(MenuHandle menu, std::uint32_t flags, std::int32_t x, std::int32_t y,
                                 WindowHandle owner);
// The window of the menu being tracked (0 when none), for tests.
WindowHandle ui_tracked_menu_window();
