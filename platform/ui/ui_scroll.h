#pragma once
// Scroll bars of windows (ws::hscroll / ws::vscroll, drawn in the non-client
// area by the window manager; clicks on them send msg::hscroll / msg::vscroll
// to the window) and scrolling of a window's content with its children.
#include <cstdint>

#include "platform/gfx/gfx.h"
#include "platform/ui/ui_constants.h"

// Range and position of a bar (sb::horz or sb::vert); the position is clamped to the range.
bool ui_set_scroll_range(WindowHandle window, std::int32_t bar, std::int32_t minimum, std::int32_t maximum, bool redraw);
bool ui_get_scroll_range(WindowHandle window, std::int32_t bar, std::int32_t* minimum, std::int32_t* maximum);
// Sets the position (clamped); returns the previous one.
std::int32_t ui_set_scroll_pos(WindowHandle window, std::int32_t bar, std::int32_t position, bool redraw);
std::int32_t ui_get_scroll_pos(WindowHandle window, std::int32_t bar);
// Page size of a bar (the thumb's share of the range).
bool ui_set_scroll_page(WindowHandle window, std::int32_t bar, std::int32_t page);
// Shows or hides a bar (adds or removes ws::hscroll / ws::vscroll; the client area changes).
bool ui_show_scroll_bar(WindowHandle window, std::int32_t bar, bool show);
// Moves the client content by dx, dy pixels: children are moved, the window is invalidated and erased.
bool ui_scroll_window(WindowHandle window, std::int32_t dx, std::int32_t dy);
