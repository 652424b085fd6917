#pragma once
// The one message queue: posted messages, input made from display events,
// paint and timer messages. Peek with and without removal, key translation,
// dispatch, post, synchronous send, quit, timers, and the wait that keeps the
// loop from spinning: when the queue is empty it paints, shows the screen and
// blocks until input or the next due timer (on the headless display it runs
// the next step of the test driver instead).
#include <cstdint>

#include "platform/ui/ui_constants.h"

struct Message {
  WindowHandle window;
  std::uint32_t message;
  WParam wparam;
  LParam lparam;
  std::uint32_t time;      // milliseconds since ui_init
  std::int32_t x, y;       // cursor position (screen) when the message was made
};

namespace pm {
constexpr std::uint32_t no_remove = 0;
constexpr std::uint32_t remove = 1;
}  // namespace pm

// The next message for filter (the window or any of its children; 0: every window) into message;
// false when none. pm::remove takes it off the queue (a paint message stays until painted).
// The quit message is returned whatever the filter.
bool ui_peek_message(Message* message, WindowHandle filter, std::uint32_t flags);
// Waits (ui_wait_message) until a message is there and removes it; false for msg::quit.
bool ui_get_message(Message* message, WindowHandle filter);
// Blocks until a message may be waiting: paints invalid windows, presents the screen, then waits for
// input or the next timer. On headless it runs the test driver's next step, sleeps until the next
// timer, or (with nothing left to happen) records a driver failure and posts msg::quit.
void ui_wait_message();
// For key-down messages posts the character message they give: Enter 13, Tab 9, Esc 27, Backspace 8,
// Ctrl+letter 1..26, Ctrl+] 29 (printable characters come as typed text). True when one was posted.
bool ui_translate_message(const Message& message);
// Calls the procedure of the message's window; 0 when the window is gone.
LResult ui_dispatch_message(const Message& message);
// Queues a message for a window (0: for the thread, returned to every filter); false when the window is gone.
bool ui_post_message(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
// Calls the window's procedure now and returns its result (0 when the window is gone).
LResult ui_send_message(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
// Posts msg::quit with the exit code.
void ui_post_quit(std::int32_t exit_code);
// Number of messages waiting (posted and input, not paint or timers).
std::int32_t ui_queue_length();
// Drops every waiting posted and input message.
void ui_flush_queue();

// Timers: msg::timer with the id every interval_ms to the window. Setting an existing id restarts it.
// Returns the id (0 on failure).
std::uint32_t ui_set_timer(WindowHandle window, std::uint32_t id, std::uint32_t interval_ms);
// A timer whose msg::timer carries the procedure in lparam: dispatching it calls the procedure (with the
// window and the id) instead of the window's procedure. Returns the id (0 on failure).
using TimerProcedure = void (*)(WindowHandle window, std::uint32_t id);
std::uint32_t ui_set_timer_procedure(WindowHandle window, std::uint32_t id, std::uint32_t interval_ms,
                                     TimerProcedure procedure);
bool ui_kill_timer(WindowHandle window, std::uint32_t id);
// Milliseconds since ui_init.
std::uint32_t ui_tick_count();
