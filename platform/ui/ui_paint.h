#pragma once
// Painting: invalid regions, the paint message's device context, drawing
// outside paint, immediate update and screenshots. Each top-level window
// keeps its own image; the window manager draws the frames and puts the
// images together on the display in z-order.
#include <cstdint>

#include "platform/gfx/gfx.h"
#include "platform/ui/ui_constants.h"

struct PaintInfo {
  GfxDc dc;          // clipped to the invalid part of the client area, client coordinates
  GfxRect paint;     // the invalid rectangle (client coordinates)
  bool erase;        // true when the background was not erased (msg::erase_background answered 0)
};

// Marks the client rectangle (null: all) as needing paint, with its children; erase asks for
// msg::erase_background first.
void ui_invalidate(WindowHandle window, const GfxRect* rect, bool erase);
void ui_validate(WindowHandle window);
// Paints now what is invalid in the window and its children, and shows the screen.
void ui_update_window(WindowHandle window);
// In msg::paint: the context for the invalid part (sending msg::erase_background); validates it.
GfxDc ui_begin_paint(WindowHandle window, PaintInfo* info);
void ui_end_paint(WindowHandle window, const PaintInfo& info);
// A context on the window's client area for drawing outside msg::paint (window 0: the screen, for
// measuring text in the default font); release it with ui_release_dc.
GfxDc ui_get_dc(WindowHandle window);
void ui_release_dc(WindowHandle window, GfxDc dc);
// Paints every invalid window and shows the changed parts of the screen.
void ui_flush_screen();
// Paints, then writes the whole display as a PNG file; false on failure.
bool ui_screenshot(const char* path);
// Writes one window's image (frame included) as a PNG file; false on failure.
bool ui_window_screenshot(WindowHandle window, const char* path);
// The colour on screen at a screen point after painting (0xFFFFFFFF outside the display).
GfxColour ui_screen_pixel(std::int32_t x, std::int32_t y);
