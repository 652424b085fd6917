// The message queue: display input turned into messages for the windows
// under the mouse or with the focus, posted messages, paint and timer
// messages, dispatch and send, and the wait that keeps loops from spinning.
#include <time.h>

#include <algorithm>
#include <cstdlib>

#include "platform/ui/ui_internal.h"

// Supplies the message loop from four sources in fixed order: posted messages, converted display
// input, paint, and due timers. Only the first two are stored; paint and timer messages are made
// up when asked for. Everything works on the shared ui state, where a title bar drag, a scroll bar
// drag or a pressed close box takes mouse events before a window sees them. ui_get_message peeks
// and, finding nothing, waits until an event, a timer or a scripted step may have changed that.
// Sent messages skip the queues and call the window procedure at once.
void ui_driver_stalled(const char* why);

namespace {

// The monotonic clock does not jump when the wall clock is set, so intervals stay right.
std::uint64_t monotonic_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

// Time and mouse position are those of the moment the message is made, not of the moment it is
// taken.
Message make(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  Message m{};
  m.window = window;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  m.time = ui_now();
  m.x = display_mouse_x();
  m.y = display_mouse_y();
  return m;
}

// Reads key_down, which changes only when a key message is removed from a queue, so the flags
// match what the program has already handled.
WParam mouse_keys() {
  WParam keys = 0;
  if (ui.key_down[vk::shift]) keys |= mk::shift;
  if (ui.key_down[vk::control]) keys |= mk::control;
  return keys;
}

// The enabled window owned (directly or further down) by window that is highest in the z-order.
WindowHandle modal_of(WindowHandle window) {
  // The back of zorder is the top, so the first hit is the highest. The inner loop climbs the
  // owner chain: if C is owned by B and B by window, C counts too.
  for (std::size_t i = ui.zorder.size(); i-- > 0;) {
    WindowHandle w = ui.zorder[i];
    WindowRecord* r = ui_record(w);
    if (!r || !(r->style & ws::visible) || (r->style & ws::disabled)) continue;
    for (WindowRecord* o = r; o && o->owner; o = ui_record(o->owner))
      if (o->owner == window) return w;
  }
  return 0;
}

// Both checks are needed, because a child can be enabled itself while its top-level window is
// disabled, for instance behind a modal window.
bool input_allowed(WindowHandle target) {
  WindowRecord* r = ui_record(target);
  return r && ui_is_enabled(target) && ui_is_enabled(ui_get_top_level(target));
}

// Successive moves over one window shrink to the newest. Only the last entry is compared, so a
// move is not merged across a click or key that came between.
void queue_input(const Message& m) {
  if (m.message == msg::mouse_move && !ui.input.empty() && ui.input.back().message == msg::mouse_move &&
      ui.input.back().window == m.window) {
    ui.input.back() = m;
    return;
  }
  ui.input.push_back(m);
}

// With a captured window the hit test, activation and frame handling are skipped and the press
// goes straight to it. During a scroll bar drag further presses are dropped.
void mouse_down(const DisplayEvent& e) {
  GfxPoint point{e.x, e.y};
  if (ui.bar_window) return;
  WindowHandle target = ui_get_capture();
  if (!target) {
    target = ui_window_from_point(point);
    if (!target) return;
    WindowHandle top = ui_get_top_level(target);
    if (!ui_is_enabled(top)) {
      // A click on a window behind its modal window brings the modal window forward.
      if (WindowHandle modal = modal_of(top)) ui_set_active(modal);
      return;
    }
    if (top != ui.active && e.button == 1) ui_set_active(top);
    // The record is fetched after the activation, not before, and a target that no longer exists
    // ends the press here.
    if (!ui_record(target)) return;
    WindowRecord* r = ui_record(target);
    GfxRect outer = ui_get_window_rect(target);
    FrameLayout f = ui_frame_layout(r);
    // The frame layout counts from the window's outer corner: with the window at 100,50 a press at
    // 110,60 becomes 10,10.
    GfxPoint in_outer{point.x - outer.left, point.y - outer.top};
    if (!gfx_rect_contains(f.client, in_outer.x, in_outer.y)) {
      if (e.button != 1) return;
      if (gfx_rect_contains(f.close_box, in_outer.x, in_outer.y)) {
        // The press only remembers the window; mouse_up posts the close, and only if the release
        // is also on the box.
        ui.close_pressed = target;
        return;
      }
      if (gfx_rect_contains(f.caption_rect, in_outer.x, in_outer.y) && !r->maximised) {
        ui.drag_window = target;
        // The grabbed point stays under the pointer: a window at x 100 pressed at x 130 stores 30,
        // and a move to x 150 puts its left edge at 120.
        ui.drag_dx = in_outer.x;
        ui.drag_dy = in_outer.y;
        return;
      }
      if (ui_is_enabled(target)) ui_scroll_bar_press(target, in_outer);
      return;
    }
    if (!ui_is_enabled(target)) return;
  }
  GfxPoint client = ui_screen_to_client(target, point);
  std::uint32_t message = e.button == 1 ? msg::left_down : e.button == 3 ? msg::right_down : 0;
  if (!message) return;
  WParam keys = mouse_keys() | (e.button == 1 ? mk::left : mk::right);
  if (e.button == 1) {
    std::uint32_t now = ui_now();
    ClassRecord* c = ui_class_of(ui_record(target));
    // A double click needs the same window, at most 500 ms and at most 4 pixels on each axis. The
    // unsigned subtraction stays right when the millisecond count wraps.
    bool twice = target == ui.last_click_window && now - ui.last_click_time <= 500 &&
                 std::abs(point.x - ui.last_click_x) <= 4 && std::abs(point.y - ui.last_click_y) <= 4;
    if (twice && c && (c->style & cs::dbl_clks)) {
      message = msg::left_double;
      // Forgetting the window makes a third quick press start a new pair instead of another double
      // click.
      ui.last_click_window = 0;
    } else {
      ui.last_click_window = target;
      ui.last_click_time = now;
      ui.last_click_x = point.x;
      ui.last_click_y = point.y;
    }
  }
  queue_input(make(target, message, keys, make_lparam(client.x, client.y)));
}

// A title bar drag, a scroll bar drag and a pressed close box are tried in that order, and each
// uses up the release, so the window under the pointer gets no message for it.
void mouse_up(const DisplayEvent& e) {
  GfxPoint point{e.x, e.y};
  if (ui.drag_window) {
    ui.drag_window = 0;
    return;
  }
  if (ui.bar_window) {
    ui_scroll_bar_drag(point, true);
    return;
  }
  if (ui.close_pressed) {
    WindowHandle w = ui.close_pressed;
    // Cleared before the box is tested, so a release elsewhere cancels the close.
    ui.close_pressed = 0;
    WindowRecord* r = ui_record(w);
    if (r && ui_is_enabled(w)) {
      GfxRect outer = ui_get_window_rect(w);
      if (gfx_rect_contains(ui_frame_layout(r).close_box, point.x - outer.left, point.y - outer.top))
        ui_post_message(w, msg::close, 0, 0);
    }
    return;
  }
  // Without a capture, a release on the frame is dropped. A capturing window gets it wherever it
  // happens, so its client coordinates may be negative or beyond its size.
  WindowHandle target = ui_get_capture();
  if (!target) {
    target = ui_window_from_point(point);
    if (!input_allowed(target)) return;
    GfxPoint client = ui_screen_to_client(target, point);
    if (!gfx_rect_contains(ui_get_client_rect(target), client.x, client.y)) return;
  }
  GfxPoint client = ui_screen_to_client(target, point);
  std::uint32_t message = e.button == 1 ? msg::left_up : e.button == 3 ? msg::right_up : 0;
  if (message) queue_input(make(target, message, mouse_keys(), make_lparam(client.x, client.y)));
}

// Dragging moves the window directly and queues nothing. If the dragged window has gone, the drag
// ends with this event.
void mouse_move(const DisplayEvent& e) {
  GfxPoint point{e.x, e.y};
  if (ui.drag_window) {
    if (ui_record(ui.drag_window))
      ui_set_window_pos(ui.drag_window, 0, point.x - ui.drag_dx, point.y - ui.drag_dy, 0, 0,
                        swp::no_size | swp::no_zorder | swp::no_activate);
    else
      ui.drag_window = 0;
    return;
  }
  if (ui.bar_window) {
    ui_scroll_bar_drag(point, false);
    return;
  }
  WindowHandle target = ui_get_capture();
  if (!target) {
    target = ui_window_from_point(point);
    if (!input_allowed(target)) return;
  }
  GfxPoint client = ui_screen_to_client(target, point);
  WParam keys = mouse_keys();
  queue_input(make(target, msg::mouse_move, keys, make_lparam(client.x, client.y)));
}

// Keys go to the focus window, or to the active window when none has the focus; 0 means the key is
// dropped because the target may not take input.
WindowHandle keyboard_target() {
  WindowHandle target = ui_get_focus() ? ui.focus : ui_get_active();
  return input_allowed(target) ? target : 0;
}

void convert(const DisplayEvent& e) {
  switch (e.kind) {
    case display_event::mouse_down: mouse_down(e); break;
    case display_event::mouse_up: mouse_up(e); break;
    case display_event::mouse_move: mouse_move(e); break;
    case display_event::key_down:
    case display_event::key_up: {
      bool down = e.kind == display_event::key_down;
      std::uint16_t key = e.key & 0xFF;
      bool was_down = ui.key_seen[key];
      // key_seen follows events as they arrive, even without a target, while key_down waits until
      // the message is taken. The old value tells a first press from a repeat.
      ui.key_seen[key] = down;
      WindowHandle target = keyboard_target();
      if (!target) return;
      // Bit 0 is a repeat count of 1, bit 30 says the key was down before and bit 31 marks a
      // release. A first press gives 1, a held key 0x40000001 and its release 0xC0000001.
      LParam l = 1 | (was_down ? (1 << 30) : 0) | (down ? 0 : (1u << 31));
      queue_input(make(target, down ? msg::key_down : msg::key_up, key, static_cast<LParam>(static_cast<std::uint32_t>(l))));
      break;
    }
    case display_event::text: {
      WindowHandle target = keyboard_target();
      if (!target) return;
      // Each byte becomes its own character message. The unsigned cast keeps bytes above 127 from
      // turning into negative values.
      for (std::uint8_t i = 0; i < e.text_length && i < sizeof e.text; ++i)
        queue_input(make(target, msg::character, static_cast<std::uint8_t>(e.text[i]), 1));
      break;
    }
    case display_event::wheel: {
      // The wheel scrolls what is under the pointer (a list box need not have the focus), else the focus.
      WindowHandle target = ui_window_from_point(GfxPoint{display_mouse_x(), display_mouse_y()});
      if (!input_allowed(target)) target = keyboard_target();
      // One notch counts 120, the usual wheel unit. A step of -1 is stored as the 16-bit value
      // 65416, so a handler must read it as signed.
      if (target) queue_input(make(target, msg::mouse_wheel, make_wparam(0, static_cast<std::uint16_t>(e.y * 120)), 0));
      break;
    }
    case display_event::quit: {
      // Closing the desktop asks the lowest (main) window to close.
      for (WindowHandle w : ui.zorder)
        if (ui_is_visible(w)) {
          ui_post_message(w, msg::close, 0, 0);
          return;
        }
      // Reached only when no window is visible, so nobody could answer a close message; the loop
      // is told to end instead.
      ui_post_quit(0);
      break;
    }
    case display_event::expose:
      ui_mark_screen_dirty(GfxRect{0, 0, display_width(), display_height()});
      break;
    default:
      break;
  }
}

// Quit passes every filter, so a loop that serves a single window still learns of it. Other
// messages without a window reach only unfiltered callers, and a filter window also admits its
// children.
bool matches(const Message& m, WindowHandle filter) {
  if (m.message == msg::quit) return true;
  if (m.window == 0) return filter == 0;
  return filter == 0 || ui_is_within(m.window, filter);
}

// Messages for windows that no longer exist are thrown away on the way, even when the caller only
// peeks. Those the filter rejects keep their place and order.
bool take_from(std::deque<Message>& queue, Message* out, WindowHandle filter, bool remove) {
  for (std::size_t i = 0; i < queue.size();) {
    const Message& m = queue[i];
    if (m.window != 0 && !ui_record(m.window)) {
      queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (matches(m, filter)) {
      *out = m;
      if (remove) {
        // Key states follow the messages as they are taken, so a key's handler sees the modifiers of its time.
        if ((m.message == msg::key_down || m.message == msg::key_up) && m.wparam < 256)
          ui.key_down[m.wparam] = m.message == msg::key_down;
        // m refers into the queue, so this erase must stay after its last use.
        queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
      }
      return true;
    }
    ++i;
  }
  return false;
}

}  // namespace

// The 32-bit count wraps after about 49.7 days, so times must be compared by their difference, not
// directly.
std::uint32_t ui_now() { return static_cast<std::uint32_t>(monotonic_ms() - ui.start_ms); }

std::uint32_t ui_tick_count() { return ui_now(); }

// The loop goes on past events that queue nothing, such as a move during a window drag.
void ui_queue_input_events() {
  // One event at a time: the window an event goes to is decided when the messages before it are
  // taken, so a press that sets the capture sends the release to the capturing window.
  DisplayEvent e;
  while (ui.input.empty() && display_next_event(&e)) convert(e);
}

// Paint and timers come up only when neither queue holds a match. The remove flag does not affect
// paint: the message returns until the window is validated or the message dispatched.
bool ui_peek_message(Message* message, WindowHandle filter, std::uint32_t flags) {
  if (!ui.initialised || !message) return false;
  bool remove = (flags & pm::remove) != 0;
  ui_queue_input_events();
  if (take_from(ui.posted, message, filter, remove)) return true;
  if (take_from(ui.input, message, filter, remove)) return true;
  if (WindowHandle w = ui_find_paint(filter)) {
    *message = make(w, msg::paint, 0, 0);
    return true;
  }
  std::uint32_t now = ui_now();
  for (TimerRecord& t : ui.timers) {
    // The signed difference survives a wrap of the clock: due 1000 at time 990 gives -10 and is
    // skipped, at 1000 it gives 0 and fires.
    if (static_cast<std::int32_t>(now - t.due) < 0) continue;
    if (filter && !ui_is_within(t.window, filter)) continue;
    *message = make(t.window, msg::timer, t.id, reinterpret_cast<LParam>(t.procedure));
    // The next due time counts from now, so missed ticks are not made up: interval 100, due 1000,
    // taken at 1350, gives 1450.
    if (remove) t.due = now + t.interval;
    return true;
  }
  return false;
}

bool ui_get_message(Message* message, WindowHandle filter) {
  while (ui.initialised) {
    if (ui_peek_message(message, filter, pm::remove)) return message->message != msg::quit;
    ui_wait_message();
  }
  return false;
}

// May return without any message being ready, so callers must peek again in a loop, as
// ui_get_message does.
void ui_wait_message() {
  if (!ui.initialised) return;
  // Painting comes before any sleep, so the display is current while the program is idle.
  ui_flush_screen();
  ui_queue_input_events();
  if (!ui.posted.empty() || !ui.input.empty() || ui_paint_pending()) return;
  std::int32_t delay = ui_next_timer_delay();
  if (delay == 0) return;
  if (display_kind() == DisplayKind::headless) {
    // Headless, a scripted step goes ahead of waiting for a timer. Only when no step can run and
    // no timer is left is the run reported as stalled.
    if (ui_driver_has_steps() && ui_driver_run_step()) return;
    if (delay > 0) {
      display_wait_event(delay);
      return;
    }
    ui_driver_stalled(ui_driver_has_steps() ? "a step waits for something that can no longer happen"
                                            : "the queue is empty and nothing is left to happen");
    return;
  }
  display_wait_event(delay);
}

// Makes characters only for control keys; printable text arrives as display text events. With Ctrl
// held, A gives 1 and Z gives 26.
bool ui_translate_message(const Message& message) {
  if (message.message != msg::key_down) return false;
  std::uint16_t key = static_cast<std::uint16_t>(message.wparam);
  std::uint8_t ch = 0;
  bool ctrl = ui.key_down[vk::control];
  if (key == vk::enter) ch = 13;
  else if (key == vk::tab) ch = 9;
  else if (key == vk::escape) ch = 27;
  else if (key == vk::back) ch = 8;
  else if (ctrl && key >= vk::letter_a && key <= vk::letter_a + 25) ch = static_cast<std::uint8_t>(key - vk::letter_a + 1);
  else if (ctrl && key == vk::oem_4) ch = 27;
  else if (ctrl && key == vk::oem_5) ch = 28;
  else if (ctrl && key == vk::oem_6) ch = 29;
  if (!ch) return false;
  Message m = make(message.window, msg::character, ch, message.lparam);
  // Put at the front, so the character is taken before other posted messages and before waiting
  // input, directly after its key.
  ui.posted.push_front(m);
  return true;
}

LResult ui_dispatch_message(const Message& message) {
  WindowRecord* r = ui_record(message.window);
  if (!r) return 0;
  if (message.message == msg::timer && message.lparam) {
    // A timer with its own procedure; one killed since the message was made calls nothing.
    for (const TimerRecord& t : ui.timers)
      if (t.window == message.window && t.id == message.wparam && reinterpret_cast<LParam>(t.procedure) == message.lparam) {
        // Copied out first, because the call may change ui.timers and leave t dangling; the break
        // then leaves the loop without touching it.
        TimerProcedure procedure = t.procedure;
        std::uint32_t id = t.id;
        procedure(message.window, id);  // may change the timer table
        break;
      }
    return 0;
  }
  LResult result = ui_call_procedure(r->procedure, message.window, message.message, message.wparam, message.lparam);
  // The procedure may have destroyed the window, so r is not used again and the record is looked
  // up afresh.
  if (message.message == msg::paint) {
    // A procedure that answers paint without painting must not get the message forever.
    if (WindowRecord* again = ui_record(message.window)) again->needs_paint = false;
  }
  return result;
}

bool ui_post_message(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  if (!ui.initialised || (window && !ui_record(window))) return false;
  ui.posted.push_back(make(window, message, wparam, lparam));
  return true;
}

// Runs the procedure inside the caller, ahead of everything queued. An unknown window gives 0,
// which looks the same as a procedure answering 0.
LResult ui_send_message(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  WindowRecord* r = ui_record(window);
  if (!r) return 0;
  return ui_call_procedure(r->procedure, window, message, wparam, lparam);
}

// Queued behind messages already posted, so those are taken first; the exit code travels in
// wparam.
void ui_post_quit(std::int32_t exit_code) {
  if (!ui.initialised) return;
  ui.posted.push_back(make(0, msg::quit, static_cast<WParam>(exit_code), 0));
}

std::int32_t ui_queue_length() {
  ui_queue_input_events();
  return static_cast<std::int32_t>(ui.posted.size() + ui.input.size());
}

void ui_flush_queue() {
  ui_queue_input_events();
  ui.posted.clear();
  ui.input.clear();
}

std::uint32_t ui_set_timer(WindowHandle window, std::uint32_t id, std::uint32_t interval_ms) {
  return ui_set_timer_procedure(window, id, interval_ms, nullptr);
}

// Window and id together name a timer, so setting it again restarts the existing entry. The result
// 0 means refused, which is why 0 is no valid id.
std::uint32_t ui_set_timer_procedure(WindowHandle window, std::uint32_t id, std::uint32_t interval_ms,
                                     TimerProcedure procedure) {
  if (!ui_record(window) || id == 0) return 0;
  if (interval_ms == 0) interval_ms = 1;
  std::uint32_t due = ui_now() + interval_ms;
  for (TimerRecord& t : ui.timers)
    if (t.window == window && t.id == id) {
      t.interval = interval_ms;
      t.due = due;
      t.procedure = procedure;
      return id;
    }
  ui.timers.push_back(TimerRecord{window, id, interval_ms, due, procedure});
  return id;
}

// Stopping at the first hit is enough, since setting a timer never adds a second entry for the
// same window and id.
bool ui_kill_timer(WindowHandle window, std::uint32_t id) {
  for (std::size_t i = 0; i < ui.timers.size(); ++i)
    if (ui.timers[i].window == window && ui.timers[i].id == id) {
      ui.timers.erase(ui.timers.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}

void ui_remove_timers_of(WindowHandle window) {
  ui.timers.erase(std::remove_if(ui.timers.begin(), ui.timers.end(),
                                 [window](const TimerRecord& t) { return t.window == window; }),
                  ui.timers.end());
}

// Returns -1 without timers and 0 when one is due; otherwise the time to the nearest: due 1200 and
// 1500 at time 1000 gives 200.
std::int32_t ui_next_timer_delay() {
  if (ui.timers.empty()) return -1;
  std::uint32_t now = ui_now();
  std::int32_t best = 0x7FFFFFFF;
  for (const TimerRecord& t : ui.timers) {
    std::int32_t left = static_cast<std::int32_t>(t.due - now);
    if (left <= 0) return 0;
    best = std::min(best, left);
  }
  return best;
}
