#pragma once
// Standard message boxes: modal, owned by the application's main window, with
// titles, button captions (message 0131) and answer letters from the message
// catalogue, so that a language file changes them all.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/hook_table.h"
#include "runtime/core/string_value.h"

namespace box_kind {
constexpr std::uint16_t information = 0;      // information icon, OK
constexpr std::uint16_t exclamation = 1;      // exclamation icon, OK
constexpr std::uint16_t ok_cancel = 2;        // information icon, OK and Cancel
constexpr std::uint16_t stop = 3;             // stop icon, OK
constexpr std::uint16_t retry_cancel = 4;     // stop icon, Retry and Cancel
constexpr std::uint16_t yes_no = 5;           // information icon, Yes and No
constexpr std::uint16_t yes_no_cancel = 6;    // information icon, Yes, No and Cancel
constexpr std::uint16_t count = 7;
}  // namespace box_kind

// Answer of a box closed with Cancel, Abort or Ignore.
constexpr std::uint16_t kBoxAnswerCancel = 3;
// Hook slot installed by message_box_with_hook.
constexpr std::uint16_t kMessageBoxHook = 24;

// The application's main window, owner of the boxes; 0 while there is none (set by the window layer).
void message_box_set_main_window(WindowHandle window);
WindowHandle message_box_main_window();
// Windows style value of a kind (icon and buttons: 0x40, 0x30, 0x41, 0x10, 0x15, 0x44, 0x43).
std::uint16_t message_box_style(std::uint16_t kind);
// Message number of a kind's default caption ("0014", "0012" or "0013").
const char* message_box_default_caption(std::uint16_t kind);
// Answer for a pressed Windows button id (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No):
// the first yes letter, the first no letter, 3, or 0 for an unknown id.
std::uint16_t message_box_answer(std::uint16_t button);
// Gives the window system the button captions of message 0131 in the current language (message boxes,
// and the list choice dialogs such as the printer choice); an item left empty keeps its Spanish caption.
void message_box_install_captions();
// Shows a box with a style of its own and an exact caption, owned by the main window when owned is
// true (else by none); the pressed button id, 0 when the box cannot be shown.
std::int32_t message_box_show(StringValue text, StringValue caption, std::uint32_t style, bool owned);
// Shows text in a box of a kind (an empty caption takes the kind's default); returns the answer,
// 0 when the box cannot be shown.
std::uint16_t message_box(StringValue text, StringValue caption, std::uint16_t kind);
// message_box with kind 0; returns 0.
ResultCode show_message(StringValue caption, StringValue text);
// Installs hook as hook 24, then message_box.
std::uint16_t message_box_with_hook(StringValue text, StringValue caption, std::uint16_t kind, HookFunction hook);
