// The headless display's test driver: steps run one at a time whenever the
// queue is empty. Input steps inject display events, so the clicks and keys
// take the same way through hit testing, capture and focus as a person's.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/ui_internal.h"

// Fills rect in screen coordinates, since click_caption clicks its centre directly; false sends
// the search on to ordinary controls.
bool ui_menu_item_rect(const char* caption, GfxRect* rect);

namespace {

// A new kind needs a case in both kind_name() and run(); without the latter, run() falls through
// to true and the step does nothing.
enum class StepKind { click_id, click_caption, click_at, double_click_row, wheel, key, type, wait_top, read_text, screenshot, call, close_active, expect_text };

// How long a wait step waits for its window while timers keep the display busy.
constexpr std::uint32_t kWaitLimitMs = 10000;

// One flat record serves every kind, so some fields do double duty: row is a list row or a count
// of wheel notches, and twice is a double click or, for expect_text, the "#" before the id in the
// failure text.
struct Step {
  StepKind kind = StepKind::call;
  std::uint16_t id = 0;
  std::int32_t x = 0, y = 0, row = 0;
  bool twice = false;
  std::uint16_t key = 0;
  std::uint8_t modifiers = 0;
  std::string text;
  // Not owned: the caller's buffer, like context below, must stay alive until the step runs, which
  // is later than the call that queued it.
  char* buffer = nullptr;
  std::int32_t capacity = 0;
  DriverCallback callback = nullptr;
  void* context = nullptr;
  std::int32_t line = 0;  // line of the script the step came from (0: added by a program)
};

// add() stamps this on each step as it is queued, so it must be set before the steps of that line
// are added.
std::int32_t current_line = 0;
std::uint32_t wait_started = 0;
// True between the first unsuccessful try of a wait_top step and its end; wait_started counts only
// while this is set.
bool waiting = false;

std::vector<Step> steps;
std::size_t steps_before = 0;  // steps run and dropped from the front of steps (a long script)
// Index of the next step to run; entries before it have been started and stay in the vector until
// the next batch is dropped.
std::size_t next_step = 0;
// Index of the step that fail() names. It is separate from next_step because most steps are
// counted as done before they run.
std::size_t current_step = 0;
std::string failure;

const char* kind_name(StepKind kind) {
  switch (kind) {
    case StepKind::click_id: return "click id";
    case StepKind::click_caption: return "click caption";
    case StepKind::click_at: return "click at";
    case StepKind::double_click_row: return "double-click row";
    case StepKind::wheel: return "wheel";
    case StepKind::key: return "key";
    case StepKind::type: return "type";
    case StepKind::wait_top: return "wait for top window";
    case StepKind::read_text: return "read text";
    case StepKind::screenshot: return "screenshot";
    case StepKind::call: return "call";
    case StepKind::close_active: return "close active window";
    case StepKind::expect_text: return "expect";
  }
  return "";
}

// Builds the message before clearing the script, because the prefix needs the step's kind and
// line. Numbers are 1-based over the whole script: with 1024 steps dropped and index 4 the text
// says step 1029. A current_step past the end is reported as "end of script".
void fail(const std::string& why) {
  char prefix[64];
  std::size_t index = current_step < steps.size() ? current_step : steps.size();
  const char* name = index < steps.size() ? kind_name(steps[index].kind) : "end of script";
  if (index < steps.size() && steps[index].line > 0)
    std::snprintf(prefix, sizeof prefix, "step %zu (line %d): ", steps_before + index + 1,
                  static_cast<int>(steps[index].line));
  else
    std::snprintf(prefix, sizeof prefix, "step %zu (%s): ", steps_before + index + 1, name);
  // The first failure wins; later ones are usually consequences of it, but they still clear the
  // script and post quit.
  if (failure.empty()) failure = prefix + why;
  steps.clear();
  next_step = 0;
  ui_post_quit(0);
}

void inject(std::uint8_t kind, std::int32_t x, std::int32_t y, std::uint16_t key) {
  DisplayEvent e{};
  e.kind = kind;
  e.button = 1;
  e.x = x;
  e.y = y;
  e.key = key;
  display_inject_event(e);
}

// The pointer is moved first, so hover and hit testing see the new position before the button goes
// down. A double click is two full press and release pairs at the same point.
void click(std::int32_t x, std::int32_t y, bool twice) {
  inject(display_event::mouse_move, x, y, 0);
  for (int i = 0; i < (twice ? 2 : 1); ++i) {
    inject(display_event::mouse_down, x, y, 0);
    inject(display_event::mouse_up, x, y, 0);
  }
}

WindowHandle active_or_top() {
  WindowHandle w = ui_get_active();
  return w ? w : ui_top_window();
}

// The visible control with an id: in the active window first, then in the others from the top.
WindowHandle find_by_id(std::uint16_t id) {
  WindowHandle w = ui_get_item(active_or_top(), id);
  if (w && ui_is_visible(w)) return w;
  // zorder holds the topmost window last, so counting down from the end searches from the top.
  for (std::size_t i = ui.zorder.size(); i-- > 0;) {
    WindowHandle c = ui_get_item(ui.zorder[i], id);
    if (c && ui_is_visible(c)) return c;
  }
  return 0;
}

// Compares the whole text, case included. Direct children are all tried before any grandchild, so
// a shallow match wins over a deeper one; the parent's own text is not looked at.
WindowHandle find_caption_in(WindowHandle parent, const std::string& caption) {
  WindowRecord* r = ui_record(parent);
  if (!r) return 0;
  for (WindowHandle c : r->children) {
    WindowRecord* cr = ui_record(c);
    if (cr && ui_is_visible(c) && cr->text == caption) return c;
  }
  for (WindowHandle c : r->children)
    if (WindowHandle found = find_caption_in(c, caption)) return found;
  return 0;
}

void click_window(WindowHandle w) {
  // Takes the centre of the window's rectangle on screen: left 100 and right 180 give x 140.
  // Whatever lies on top at that point receives the click.
  GfxRect rect = ui_get_window_rect(w);
  click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, false);
}

// Tells whether a key also produces a character, and which. Letter key codes are the capitals, so
// 65 gives 'A' with shift and 97, 'a', without. A shifted digit gives none, nor does anything with
// control or alt held; shift makes no difference to the numeric pad and space.
bool printable(std::uint16_t key, std::uint8_t modifiers, char* out) {
  if (modifiers & (display_mod::control | display_mod::alt)) return false;
  bool shift = modifiers & display_mod::shift;
  if (key >= vk::letter_a && key <= vk::letter_a + 25) *out = static_cast<char>(shift ? key : key + 32);
  else if (key >= vk::digit_0 && key <= vk::digit_0 + 9 && !shift) *out = static_cast<char>(key);
  else if (key >= vk::numpad_0 && key <= vk::numpad_0 + 9) *out = static_cast<char>('0' + key - vk::numpad_0);
  else if (key == vk::space) *out = ' ';
  else return false;
  return true;
}

void press(std::uint16_t key, std::uint8_t modifiers) {
  // The order must match the bits of modifiers: bit 0 is shift, bit 1 control, bit 2 alt.
  // Modifiers go down in this order and come up in reverse, as nested key presses would.
  const std::uint16_t mods[3] = {vk::shift, vk::control, vk::alt};
  for (int i = 0; i < 3; ++i)
    if (modifiers & (1 << i)) inject(display_event::key_down, 0, 0, mods[i]);
  inject(display_event::key_down, 0, 0, key);
  char ch;
  // The character is sent as its own text event between key down and key up, because the key
  // events carry only the key code.
  if (printable(key, modifiers, &ch)) {
    DisplayEvent e{};
    e.kind = display_event::text;
    e.text[0] = ch;
    e.text_length = 1;
    display_inject_event(e);
  }
  inject(display_event::key_up, 0, 0, key);
  for (int i = 2; i >= 0; --i)
    if (modifiers & (1 << i)) inject(display_event::key_up, 0, 0, mods[i]);
}

// Runs the step; false when it must wait for the window system to get there.
bool run(const Step& s) {
  // Only wait_top returns false. A step that failed returns true as well, since fail() has already
  // dropped the script and there is nothing to try again.
  switch (s.kind) {
    case StepKind::click_id: {
      WindowHandle w = find_by_id(s.id);
      if (!w) {
        fail("no visible control with id " + std::to_string(s.id));
        return true;
      }
      click_window(w);
      return true;
    }
    case StepKind::click_caption: {
      GfxRect item;
      // Menu items are looked up before controls, so an item wins over a button with the same
      // caption.
      if (ui_menu_item_rect(s.text.c_str(), &item)) {
        click((item.left + item.right) / 2, (item.top + item.bottom) / 2, false);
        return true;
      }
      WindowHandle w = find_caption_in(active_or_top(), s.text);
      // Runs only while nothing was found in the active window; the other windows are then tried
      // from the top down.
      for (std::size_t i = ui.zorder.size(); !w && i-- > 0;) w = find_caption_in(ui.zorder[i], s.text);
      if (!w) {
        fail("no visible control captioned \"" + s.text + "\"");
        return true;
      }
      click_window(w);
      return true;
    }
    case StepKind::click_at:
      click(s.x, s.y, s.twice);
      return true;
    case StepKind::double_click_row: {
      WindowHandle w = find_by_id(s.id);
      if (!w) {
        fail("no visible list box with id " + std::to_string(s.id));
        return true;
      }
      // The list box is asked for its layout by message, but the double click itself goes through
      // the display. The row must therefore be scrolled into view first, or the click would land
      // outside the list.
      std::int32_t h = static_cast<std::int32_t>(ui_send_message(w, lb::get_item_height, 0, 0));
      std::int32_t top = static_cast<std::int32_t>(ui_send_message(w, lb::get_top_index, 0, 0));
      std::int32_t count = static_cast<std::int32_t>(ui_send_message(w, lb::get_count, 0, 0));
      if (s.row < 0 || s.row >= count) {
        fail("the list box has no row " + std::to_string(s.row));
        return true;
      }
      if (s.row < top) ui_send_message(w, lb::set_top_index, static_cast<WParam>(s.row), 0);
      // Read again instead of assuming the scroll took effect exactly, because the click position
      // depends on the row that is really at the top.
      top = static_cast<std::int32_t>(ui_send_message(w, lb::get_top_index, 0, 0));
      // Aims at the middle of the row, 6 pixels in from the left. Row 7 with top row 5 and height
      // 16 gives y = 2 * 16 + 8 = 40 in the client area.
      GfxPoint p = ui_client_to_screen(w, GfxPoint{6, (s.row - top) * h + h / 2});
      GfxPoint origin = ui_client_origin_on_screen(w);
      // The row's middle lies below the client area, so the row is scrolled towards the top and
      // its position worked out anew. A row cut off at the bottom but with its middle showing is
      // clicked where it is.
      if (p.y >= origin.y + ui_get_client_rect(w).bottom) {
        ui_send_message(w, lb::set_top_index, static_cast<WParam>(s.row), 0);
        top = static_cast<std::int32_t>(ui_send_message(w, lb::get_top_index, 0, 0));
        p = ui_client_to_screen(w, GfxPoint{6, (s.row - top) * h + h / 2});
      }
      click(p.x, p.y, true);
      return true;
    }
    case StepKind::wheel: {
      WindowHandle w = find_by_id(s.id);
      if (!w) {
        fail("no visible control with id " + std::to_string(s.id));
        return true;
      }
      GfxRect rect = ui_get_window_rect(w);
      // The wheel event is given no position, so the pointer has to be over the control
      // beforehand.
      inject(display_event::mouse_move, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, 0);
      DisplayEvent e{};
      e.kind = display_event::wheel;
      // For a wheel event y carries the notches, not a coordinate.
      e.y = s.row;
      display_inject_event(e);
      return true;
    }
    case StepKind::key:
      press(s.key, s.modifiers);
      return true;
    case StepKind::type:
      // Sends text events only, without key down or up, so a control that reacts to key codes sees
      // none from this step.
      for (char c : s.text) {
        DisplayEvent e{};
        e.kind = display_event::text;
        e.text[0] = c;
        e.text_length = 1;
        display_inject_event(e);
      }
      return true;
    case StepKind::wait_top: {
      WindowHandle w = active_or_top();
      WindowRecord* r = ui_record(w);
      if (r && r->text == s.text) {
        waiting = false;
        return true;
      }
      // The first miss starts the clock; later tries measure against it. The limit is noticed only
      // when the step is tried again.
      if (!waiting) {
        waiting = true;
        wait_started = ui_tick_count();
      } else if (ui_tick_count() - wait_started > kWaitLimitMs) {
        waiting = false;
        fail("no window titled \"" + s.text + "\" came on top within 10 s");
        return true;
      }
      return false;
    }
    case StepKind::expect_text: {
      // Id 0 stands for the active window itself, so its title is compared.
      WindowHandle w = s.id ? find_by_id(s.id) : active_or_top();
      if (!w) {
        fail("no visible control with id " + std::to_string(s.id));
        return true;
      }
      char buffer[1024];
      std::int32_t n = ui_get_text(w, buffer, sizeof buffer);
      std::string shown(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
      if (shown != s.text) fail("control " + std::string(s.twice ? "#" : "") + std::to_string(s.id) + " shows \"" + shown + "\", not \"" + s.text + "\"");
      return true;
    }
    case StepKind::read_text: {
      WindowHandle w = s.id ? find_by_id(s.id) : active_or_top();
      if (!w) {
        fail("no visible control with id " + std::to_string(s.id));
        return true;
      }
      if (s.buffer && s.capacity > 0) ui_get_text(w, s.buffer, s.capacity);
      return true;
    }
    case StepKind::screenshot:
      if (!ui_screenshot(s.text.c_str())) fail("cannot write " + s.text);
      return true;
    case StepKind::call:
      // The callback may add steps, fail the script or run a nested loop that takes further steps,
      // so nothing here may rely on the steps vector staying unchanged.
      if (s.callback) s.callback(s.context);
      return true;
    case StepKind::close_active: {
      WindowHandle w = active_or_top();
      WindowRecord* r = ui_record(w);
      FrameLayout f = r ? ui_frame_layout(r) : FrameLayout{};
      if (!r || gfx_rect_empty(f.close_box)) {
        fail("the active window has no close box");
        return true;
      }
      // The close box is relative to the window's corner, so the corner is added: left 100 and a
      // box from 180 to 196 give x 288.
      click(r->rect.left + (f.close_box.left + f.close_box.right) / 2, r->rect.top + (f.close_box.top + f.close_box.bottom) / 2, false);
      return true;
    }
  }
  return true;
}

void add(Step s) {
  s.line = current_line;
  steps.push_back(s);
}

}  // namespace

bool ui_driver_has_steps() { return next_step < steps.size(); }

// Returns true when a step other than a wait was run, and false when a wait is still open or the
// script is used up. With a satisfied wait followed by a click, one call handles both.
bool ui_driver_run_step() {
  // A satisfied wait costs no turn: the next step runs at once. Other steps are counted as done
  // before they run, so one that opens a nested loop (a callback showing a box) hands that loop
  // the steps after it.
  // Steps that have run are dropped in batches, so a script of any length costs the memory of
  // what is still to come.
  if (next_step >= 1024) {
    // Indices shift by next_step here, so steps_before takes up the difference to keep reported
    // step numbers continuous, and current_step is moved along or held at 0.
    steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(next_step));
    steps_before += next_step;
    current_step = current_step >= next_step ? current_step - next_step : 0;
    next_step = 0;
  }
  while (next_step < steps.size()) {
    // A copy, not a reference: running the step can clear the vector through fail(), or reallocate
    // it when a callback adds steps.
    Step s = steps[next_step];
    current_step = next_step;
    if (s.kind == StepKind::wait_top) {
      // next_step is left in place, so the same wait is tried again on the next turn.
      if (!run(s)) return false;
      ++next_step;
      continue;
    }
    ++next_step;
    run(s);
    return true;
  }
  return false;
}

// Points the failure at the step still to be run, which is the open wait when one is blocking, or
// "end of script" when none is left.
void ui_driver_stalled(const char* why) {
  current_step = next_step;
  fail(why);
}

void ui_driver_click_id(std::uint16_t id) {
  Step s;
  s.kind = StepKind::click_id;
  s.id = id;
  add(s);
}

void ui_driver_click_caption(const char* caption) {
  Step s;
  s.kind = StepKind::click_caption;
  // Null becomes an empty string, as in the other functions here that take text, because a
  // std::string must not be built from null.
  s.text = caption ? caption : "";
  add(s);
}

void ui_driver_click_at(std::int32_t x, std::int32_t y, bool double_click) {
  Step s;
  s.kind = StepKind::click_at;
  s.x = x;
  s.y = y;
  s.twice = double_click;
  add(s);
}

// The parameter steps hides the script vector of the same name inside this function; the step
// still reaches the vector through add().
void ui_driver_wheel(std::uint16_t id, std::int32_t steps) {
  Step s;
  s.kind = StepKind::wheel;
  s.id = id;
  s.row = steps;
  add(s);
}

void ui_driver_double_click_row(std::uint16_t id, std::int32_t row) {
  Step s;
  s.kind = StepKind::double_click_row;
  s.id = id;
  s.row = row;
  add(s);
}

void ui_driver_key(std::uint16_t virtual_key, std::uint8_t modifiers) {
  Step s;
  s.kind = StepKind::key;
  s.key = virtual_key;
  s.modifiers = modifiers;
  add(s);
}

void ui_driver_type(const char* text) {
  Step s;
  s.kind = StepKind::type;
  s.text = text ? text : "";
  add(s);
}

void ui_driver_wait_top(const char* title) {
  Step s;
  s.kind = StepKind::wait_top;
  s.text = title ? title : "";
  add(s);
}

void ui_driver_read_text(std::uint16_t id, char* buffer, std::int32_t capacity) {
  Step s;
  s.kind = StepKind::read_text;
  s.id = id;
  s.buffer = buffer;
  s.capacity = capacity;
  add(s);
}

void ui_driver_screenshot(const char* path) {
  Step s;
  s.kind = StepKind::screenshot;
  s.text = path ? path : "";
  add(s);
}

void ui_driver_call(DriverCallback callback, void* context) {
  Step s;
  s.kind = StepKind::call;
  s.callback = callback;
  s.context = context;
  add(s);
}

void ui_driver_expect_text(std::uint16_t id, const char* text, bool hash_id) {
  Step s;
  s.kind = StepKind::expect_text;
  s.id = id;
  s.twice = hash_id;
  s.text = text ? text : "";
  add(s);
}

void ui_driver_scan(const char* code) {
  // A reader that types into the keyboard: Ctrl+] opens the sequence, a carriage return ends it.
  std::string sequence = std::string(1, '\x1D') + (code ? code : "") + "\r";
  ui_driver_type(sequence.c_str());
}

void ui_driver_set_line(std::int32_t line) { current_line = line; }

void ui_driver_close_active() {
  Step s;
  s.kind = StepKind::close_active;
  add(s);
}

// Leaves current_step alone, so a check made inside a call step is reported under that step's
// number.
void ui_driver_fail(const char* why) { fail(why ? why : ""); }

std::int32_t ui_driver_pending() { return static_cast<std::int32_t>(steps.size() - next_step); }

// The pointer refers to the driver's own string and must not be kept across a later failure or
// ui_driver_reset().
const char* ui_driver_failure() { return failure.c_str(); }

void ui_driver_reset() {
  steps.clear();
  // clear() alone keeps the capacity; this asks for the memory of a long script to be given back.
  steps.shrink_to_fit();
  steps_before = 0;
  next_step = 0;
  current_line = 0;
  waiting = false;
  failure.clear();
  failure.shrink_to_fit();
}
