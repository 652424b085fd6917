#pragma once
// Display: the screen our window manager draws on, behind one backend
// interface with two backends. "sdl" is a real SDL2 window that is the
// desktop (full screen or a fixed size) with mouse, touch and keyboard input;
// "headless" is an in-memory screen of a given size with no input but what is
// injected. The screen is one 32-bit frame buffer (0x00RRGGBB per pixel, rows
// of `stride` bytes) that platform/gfx draws into and display_present shows.
#include <cstdint>

enum class DisplayKind : std::uint8_t { automatic = 0, headless = 1, sdl = 2 };

// Input event kinds delivered by display_next_event.
namespace display_event {
constexpr std::uint8_t none = 0;
constexpr std::uint8_t mouse_down = 1;   // button, x, y (a finger press is a left mouse_down)
constexpr std::uint8_t mouse_up = 2;     // button, x, y
constexpr std::uint8_t mouse_move = 3;   // x, y
constexpr std::uint8_t key_down = 4;     // key (virtual key, see vk:: in ui.h), modifiers
constexpr std::uint8_t key_up = 5;       // key, modifiers
constexpr std::uint8_t text = 6;         // text: Windows-1252 bytes typed (UTF-8 converted, others dropped)
constexpr std::uint8_t quit = 7;         // the user closed the desktop window
constexpr std::uint8_t expose = 8;       // the screen must be presented again
constexpr std::uint8_t wheel = 9;        // y: wheel steps (positive away from the user)
}  // namespace display_event

// Modifier bits of an event.
namespace display_mod {
constexpr std::uint8_t shift = 1;
constexpr std::uint8_t control = 2;
constexpr std::uint8_t alt = 4;
}  // namespace display_mod

struct DisplayEvent {
  std::uint8_t kind;
  std::uint8_t button;     // 1 left, 2 middle, 3 right
  std::uint8_t modifiers;  // display_mod bits
  std::uint8_t text_length;
  std::int32_t x, y;       // screen pixels
  std::uint16_t key;       // virtual key code
  char text[30];           // Windows-1252 bytes, not zero-terminated
};

struct DisplayConfig {
  DisplayKind kind;        // automatic: headless when no display is reachable
  std::int32_t width;      // 0 with sdl: full screen at the desktop size
  std::int32_t height;     // 0 with headless: 1024 x 768
  const char* title;       // title of the SDL window (null: "Tallyra")
};

// Opens the display; false (and nothing open) when the backend cannot start. With automatic, an sdl
// display that cannot start (a display named but unreachable) gives the headless one.
bool display_open(const DisplayConfig& config);
// Closes the display and frees the frame buffer; nothing when none is open.
void display_close();
bool display_is_open();
// The backend in use: headless or sdl (automatic before display_open).
DisplayKind display_kind();
// headless when asked, or when automatic and neither DISPLAY, WAYLAND_DISPLAY nor SDL_VIDEODRIVER is set.
DisplayKind display_choose(DisplayKind asked);
std::int32_t display_width();
std::int32_t display_height();
// The frame buffer (0x00RRGGBB pixels) and its row length in bytes.
std::uint32_t* display_pixels();
std::int32_t display_stride();
// Shows the frame buffer rectangle on the screen (headless: nothing to do).
void display_present(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
// Takes the next input event without waiting; false when there is none.
bool display_next_event(DisplayEvent* event);
// Waits until an event is available or timeout_ms passed (-1: no limit); true when one is.
// On headless with nothing injected it sleeps the timeout (returns at once when -1).
bool display_wait_event(std::int32_t timeout_ms);
// Queues an event as if the user made it (the test driver's way of input).
void display_inject_event(const DisplayEvent& event);
// Mouse position last seen (screen pixels).
std::int32_t display_mouse_x();
std::int32_t display_mouse_y();
// Number of waits that blocked since open (for idle-cost checks in tests).
std::uint32_t display_wait_count();
