#pragma once
// The window system of the platform layer, in one include: windows and
// classes, the message queue, painting, scroll bars, system metrics,
// message boxes, list choice and pop-up menus, and the headless test driver.
//
// Start with ui_init (display, fonts, standard controls) and end with
// ui_shutdown. A modal loop that never spins looks like this:
//
//   Message m;
//   while (still_open) {
//     if (!ui_peek_message(&m, 0, pm::remove)) { ui_wait_message(); continue; }
//     if (m.message == msg::quit) { ui_post_quit(m.wparam); break; }  // let outer loops see it too
//     ui_translate_message(m);
//     ui_dispatch_message(m);
//   }
//
// ui_wait_message paints what is invalid, shows the screen and then blocks
// until input or the next timer; on the headless display it is also where the
// test driver takes its next step. A loop that only polls never lets the
// driver run. Code that draws outside msg::paint (ui_get_dc) while no loop
// runs shows its drawing with ui_flush_screen.
#include "platform/ui/ui_constants.h"
#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_driver.h"
#include "platform/ui/ui_messages.h"
#include "platform/ui/ui_paint.h"
#include "platform/ui/ui_printer_dialog.h"
#include "platform/ui/ui_scroll.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_window.h"
