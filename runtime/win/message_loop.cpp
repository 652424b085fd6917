/*
 * Messages are pumped here for nested modal loops, which share the depth, the end request and the
 * quit state. A loop checks its ending conditions after each pump and sleeps only when the queue
 * is empty.
 */
#include "runtime/win/message_loop.h"

#include "platform/ui/ui.h"
#include "runtime/win/window_stack.h"

namespace {
std::uint16_t g_depth = 0;
WindowHandle g_end_request = 0;
bool g_quit_seen = false;
WParam g_quit_code = 0;
}  // namespace

std::uint16_t pump_messages(WindowHandle window) {
  Message message;
  while (ui_peek_message(&message, window, pm::remove)) {
    if (message.message == msg::quit) {
      g_quit_seen = true;
      g_quit_code = message.wparam;
      return 1;
    }
    ui_translate_message(message);
    ui_dispatch_message(message);
  }
  return window_stack_count() == 0 ? 1 : 0;
}

void run_window_loop(WindowHandle window) {
  ++g_depth;
  set_show_mode(-1);
  g_quit_seen = false;
  for (;;) {
    if (pump_messages(0) != 0) break;
    if (window && top_window() != window) break;
    if (window && g_end_request == window) break;
    Message waiting;
    if (!ui_peek_message(&waiting, 0, pm::no_remove)) ui_wait_message();
  }
  // A request naming another window is kept for that window's loop.
  if (g_end_request == window) g_end_request = 0;
  bool quit = g_quit_seen;
  if (!quit) pump_messages(0);
  quit = g_quit_seen;
  --g_depth;
  // The depth is already lowered, so above 0 means an outer loop is still running; it needs its
  // own quit message because this one was removed from the queue.
  if (quit && g_depth > 0) ui_post_quit(static_cast<std::int32_t>(g_quit_code));
}

void end_window_loop(WindowHandle window) { g_end_request = window; }

std::uint16_t window_loop_depth() { return g_depth; }

void post_quit(WindowHandle window) {
  (void)window;  // the quit message belongs to the thread: every loop sees it whatever its window
  ui_post_quit(0);
}
