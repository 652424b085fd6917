#pragma once
// Creating the runtime's top-level windows: class registration, the window
// kinds sized from the text grid, placement on the screen (centred, cascaded or
// beside the focused field), fitting to the screen and scroll bars.
#include <cstdint>

#include "platform/gfx/gfx.h"
#include "platform/ui/ui_constants.h"
#include "runtime/core/string_value.h"
#include "runtime/win/screen_size.h"

// Placement flag: open the window beside the focused control.
constexpr std::uint16_t kPlaceBesideFocus = 0x40;
// Room added for a scroll bar when a size is fitted to the screen.
constexpr std::uint16_t kScrollBarRoom = 24;

struct ScreenPoint {
  std::int16_t x;
  std::int16_t y;
};

// Registers the class when it does not exist (redraw on resize, the procedure, the button-face
// background), disables the top window for a style with bit 0x80, creates the window owned by the top
// window (-1 sizes: the default size) and registers it with tag 0xFFFF. 0 on failure.
WindowHandle create_registered_window(StringValue class_name, StringValue title, std::uint32_t style, std::int16_t x,
                                      std::int16_t y, std::int16_t width, std::int16_t height, std::uint16_t menu,
                                      WindowProcedure procedure);
// create_registered_window with another owner (0: none) than the top window.
WindowHandle create_owned_window(WindowHandle owner, StringValue class_name, StringValue title, std::uint32_t style,
                                 std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                                 std::uint16_t menu, WindowProcedure procedure);
// A window of a kind sized for columns x rows of the active grid (-1: the grid's), placed and fitted to
// the screen, with scroll bars when its content does not fit; not shown yet. A kind 11 window becomes
// the owner of the message boxes. 0 on failure.
WindowHandle create_app_window(std::uint16_t kind, std::uint16_t placement_flags, StringValue title, std::uint16_t menu,
                               std::int16_t columns, std::int16_t rows, WindowProcedure procedure);
// Resizes and places the top window for an outer size (width -1: for its current client area);
// x 0 centres, x -1 keeps the position moved onto the screen, else x and y are used.
ResultCode fit_top_window(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height);
// The origin that centres a size on the screen: max(0, screen - size) / 2 each way.
ScreenPoint center_origin(std::uint16_t width, std::uint16_t height);
// An origin moved so that the size stays on the screen.
ScreenPoint clamp_origin(ScreenPoint origin, PixelSize size);
// Where a new window goes: centred for the first, beside the focused control with flag 0x40, else cascaded.
ScreenPoint window_anchor(std::uint16_t placement_flags);
// A size fitted to the screen: too high takes the screen height and 24 more width, too wide the screen
// width and 24 more height (each once).
PixelSize fit_size_to_screen(PixelSize size);
// The bars a wanted size needs when fitted (sb::horz bit 1, sb::vert bit 2) and the wanted size they
// leave; with a window the needed bars are shown with the range 0 .. wanted - fitted.
std::uint16_t setup_scroll_bars(WindowHandle window, PixelSize wanted, PixelSize fitted, PixelSize* adjusted);
