/*
 * Builds a menu from a comma-separated list, tracks it until the user picks an item or dismisses
 * it, and turns the returned command id back into an item number, keeping the menu and the
 * temporary owner window only for the call.
 */
#include "runtime/win/popup_menu.h"

#include "platform/ui/ui.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/work_stack.h"
#include "runtime/win/window_text.h"

std::uint16_t popup_menu(WindowHandle owner, StringValue captions, MenuPositionFunction position) {
  MenuHandle menu = ui_create_popup_menu();
  if (!menu) return 0;
  std::uint32_t packed = position ? position() : cursor_position();
  // The 16-bit casts keep the sign, so 0xFFF6 in the high half gives x = -10.
  std::int32_t x = static_cast<std::int16_t>(packed >> 16), y = static_cast<std::int16_t>(packed & 0xFFFF);
  WindowHandle temporary = 0;
  if (!owner) {
    temporary = ui_create_window(ws_ex::topmost, "STATIC", "", ws::popup | ws::dlg_frame, 0, 0, 0, 0, 0, 0, nullptr);
    owner = temporary;
  }
  StackMark mark = work_stack_mark();
  std::uint32_t cursor = 0;
  StringValue item;
  std::uint32_t id = kFirstMenuCommand;
  while (list_item_next(captions, ',', &cursor, &item)) {
    StackMark item_mark = work_stack_mark();
    ui_append_menu(menu, id++, work_stack_cstring(item));
    work_stack_release(item_mark);
  }
  work_stack_release(mark);
  if (owner) ui_set_active(owner);
  std::int32_t chosen = ui_track_popup_menu(menu, tpm::return_cmd | tpm::bottom_align, x, y, owner);
  ui_destroy_menu(menu);
  if (temporary) ui_destroy_window(temporary);
  // Id 1700 becomes item 1 and 1702 item 3; an id below 1700, such as the 0 of a dismissed menu,
  // gives 0.
  return chosen >= static_cast<std::int32_t>(kFirstMenuCommand) ? static_cast<std::uint16_t>(chosen - 1699) : 0;
}
