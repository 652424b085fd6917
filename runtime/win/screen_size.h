#pragma once
// The screen that windows are placed on: the desktop work area, or the fixed
// size the application sets (then frames count only the dialog frame), and
// the outer size of a window for a client size.
#include <cstdint>

#include "platform/ui/ui_constants.h"

struct PixelSize {
  std::uint16_t width;
  std::uint16_t height;
};

// A window's client size; for none, the fixed screen size when its height is set, else the work area.
PixelSize get_screen_size(WindowHandle window);
// Sets the fixed screen size (0, 0: the desktop work area again).
void set_fixed_screen_size(std::uint16_t width, std::uint16_t height);
// The fixed screen size (0, 0 when none).
PixelSize fixed_screen_size();
// Outer size of a window of a kind for a client size: the frame of its style (B for kind 5, else A),
// or with a fixed screen size the client size plus one cell across and one cell and the dialog frame down.
PixelSize window_size_for_client(PixelSize client_size, std::uint16_t kind, bool has_menu);
