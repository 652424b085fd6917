#pragma once
// Start and end of the window system, system metrics, colours, the work
// area and the clipboard of the edit controls.
#include <cstdint>

#include "platform/display/display.h"
#include "platform/gfx/gfx.h"
#include "platform/ui/ui_constants.h"

struct UiConfig {
  DisplayKind display;     // automatic: headless without a reachable display
  std::int32_t width;      // screen size; 0: full screen (sdl) or 1024 x 768 (headless)
  std::int32_t height;
  const char* title;       // title of the desktop window (sdl)
  const char* font_config; // our fontconfig file; null: the built-in copy
};

// Opens the display and gfx, registers the standard controls; false when the display cannot open.
bool ui_init(const UiConfig& config);
// Destroys every window, class, timer and message, closes gfx and the display.
void ui_shutdown();
bool ui_is_initialised();

std::int32_t ui_system_metric(std::int32_t index);
GfxColour ui_system_colour(std::int32_t index);
// A stock brush of a system colour (never deleted).
GfxBrush ui_system_brush(std::int32_t index);
// The desktop work area in screen coordinates (the whole display: there is no task bar).
GfxRect ui_work_area();
// The font the controls use when none was set (msg::set_font).
GfxFont ui_default_font();

// The clipboard text (Windows-1252) shared by the edit controls.
void ui_clipboard_set(const char* text, std::int32_t length);
// Copies at most capacity - 1 bytes and a zero; returns the length copied.
std::int32_t ui_clipboard_get(char* buffer, std::int32_t capacity);
