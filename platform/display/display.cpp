// The display: the frame buffer, the input queue and the backend in use.
#include "platform/display/display.h"

#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/display/display_backend.h"

namespace {

// A non-null backend is what marks the display as open. It is set only after a successful open,
// and the calls that present or read input do nothing without it.
struct DisplayState {
  const DisplayBackend* backend = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> frame;
  std::deque<DisplayEvent> queue;
  std::int32_t mouse_x = 0;
  std::int32_t mouse_y = 0;
  std::uint32_t waits = 0;
};

DisplayState state;

bool has_environment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

// The mouse position is updated when the event is queued, not when it is taken, so it can be ahead
// of the event the program is handling.
void display_queue_event(const DisplayEvent& event) {
  if (event.kind == display_event::mouse_down || event.kind == display_event::mouse_up ||
      event.kind == display_event::mouse_move) {
    state.mouse_x = event.x;
    state.mouse_y = event.y;
  }
  state.queue.push_back(event);
}

const std::uint32_t* display_frame() { return state.frame.data(); }

DisplayKind display_choose(DisplayKind asked) {
  if (asked != DisplayKind::automatic) return asked;
  // A variable that is set but empty counts as not set.
  if (has_environment("DISPLAY") || has_environment("WAYLAND_DISPLAY") || has_environment("SDL_VIDEODRIVER"))
    return DisplayKind::sdl;
  return DisplayKind::headless;
}

bool display_open(const DisplayConfig& config) {
  // A second open is refused and leaves the open display as it was.
  if (state.backend) return false;
  DisplayKind kind = display_choose(config.kind);
  const DisplayBackend* backend = kind == DisplayKind::sdl ? &display_sdl_backend : &display_headless_backend;
  std::int32_t width = 0, height = 0;
  if (!backend->open(config, &width, &height)) {
    // A display that is named but cannot be reached leaves the headless screen when nothing was asked.
    if (config.kind != DisplayKind::automatic || backend == &display_headless_backend) return false;
    backend = &display_headless_backend;
    if (!backend->open(config, &width, &height)) return false;
  }
  // The upper limit keeps the sums in range: 16384 pixels make a row of 65536 bytes, and the
  // largest frame takes 1 GiB.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    backend->close();
    return false;
  }
  state.backend = backend;
  state.width = width;
  state.height = height;
  // The screen starts white. The buffer is not resized again until display_close, so a pointer
  // from display_pixels stays valid while the display is open.
  state.frame.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0x00FFFFFFu);
  state.queue.clear();
  // The mouse is taken to be in the middle until the first mouse event.
  state.mouse_x = width / 2;
  state.mouse_y = height / 2;
  state.waits = 0;
  return true;
}

void display_close() {
  if (!state.backend) return;
  state.backend->close();
  state.backend = nullptr;
  // clear alone would keep the memory; shrink_to_fit asks for it to be given back.
  state.frame.clear();
  state.frame.shrink_to_fit();
  state.queue.clear();
  state.width = state.height = 0;
}

bool display_is_open() { return state.backend != nullptr; }

DisplayKind display_kind() { return state.backend ? state.backend->kind : DisplayKind::automatic; }

std::int32_t display_width() { return state.width; }
std::int32_t display_height() { return state.height; }
std::uint32_t* display_pixels() { return state.frame.empty() ? nullptr : state.frame.data(); }
std::int32_t display_stride() { return state.width * 4; }

void display_present(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  if (!state.backend) return;
  // A rectangle that starts off the screen loses the part outside: x = -10 with width 50 becomes x
  // = 0 with width 40.
  if (x < 0) { width += x; x = 0; }
  if (y < 0) { height += y; y = 0; }
  // The far edge is cut after the near one, since it needs the corrected x: on a screen 1024 wide,
  // x = 1000 with width 50 leaves width 24.
  if (x + width > state.width) width = state.width - x;
  if (y + height > state.height) height = state.height - y;
  if (width <= 0 || height <= 0) return;
  state.backend->present(state.frame.data(), display_stride(), x, y, width, height);
}

bool display_next_event(DisplayEvent* event) {
  if (!state.backend) return false;
  // The backend is asked only when the queue is empty, so events already queued go out first, in
  // order of arrival.
  if (state.queue.empty()) state.backend->poll(0);
  if (state.queue.empty()) return false;
  *event = state.queue.front();
  state.queue.pop_front();
  return true;
}

bool display_wait_event(std::int32_t timeout_ms) {
  if (!state.backend) return false;
  if (!state.queue.empty()) return true;
  // Only calls that find the queue empty and may block are counted; a timeout of 0 is a plain
  // check.
  if (timeout_ms != 0) ++state.waits;
  state.backend->poll(timeout_ms);
  return !state.queue.empty();
}

void display_inject_event(const DisplayEvent& event) { display_queue_event(event); }

std::int32_t display_mouse_x() { return state.mouse_x; }
std::int32_t display_mouse_y() { return state.mouse_y; }
std::uint32_t display_wait_count() { return state.waits; }
