// Scroll bars of windows: range, position and page, drawing in the
// non-client area, presses on arrows, track and thumb (posting msg::vscroll
// and msg::hscroll to the window), and scrolling a window's content.
#include <algorithm>

#include "platform/ui/ui_internal.h"

namespace {

// Turns the range, position and page stored in a window's record into bar geometry, and pointer
// input into scroll messages. Drawing, pressing and dragging all take their rectangles from
// parts_of, so the areas that react are the areas drawn. A press on the thumb only notes the
// window, bar and grab offset in the shared ui state, and later drag calls read them until the
// release clears bar_window. Neither presses nor drags write the stored position; that is left to
// ui_set_scroll_pos.
struct BarParts {
  GfxRect less, more, track, thumb;
  bool vertical;
  std::int32_t movable;  // positions the thumb can take
};

// Cuts rect into two arrow boxes, the track between them and the thumb, all in the coordinates of
// rect. An empty thumb means that there is nothing to scroll or no room to show it, and callers
// test for that.
BarParts parts_of(const WindowRecord* r, std::int32_t bar, GfxRect rect) {
  BarParts p{};
  p.vertical = bar == sb::vert;
  std::int32_t len = p.vertical ? rect.bottom - rect.top : rect.right - rect.left;
  // The arrow boxes are square but take at most half the length each, so they never overlap: a bar
  // 17 thick and 20 long gets two boxes of 10 and an empty track.
  std::int32_t arrow = std::min(p.vertical ? rect.right - rect.left : rect.bottom - rect.top, len / 2);
  if (p.vertical) {
    p.less = GfxRect{rect.left, rect.top, rect.right, rect.top + arrow};
    p.more = GfxRect{rect.left, rect.bottom - arrow, rect.right, rect.bottom};
    p.track = GfxRect{rect.left, rect.top + arrow, rect.right, rect.bottom - arrow};
  } else {
    p.less = GfxRect{rect.left, rect.top, rect.left + arrow, rect.bottom};
    p.more = GfxRect{rect.right - arrow, rect.top, rect.right, rect.bottom};
    p.track = GfxRect{rect.left + arrow, rect.top, rect.right - arrow, rect.bottom};
  }
  const ScrollBarState& s = r->bars[bar];
  std::int32_t range = s.maximum - s.minimum;
  std::int32_t track_len = p.vertical ? p.track.bottom - p.track.top : p.track.right - p.track.left;
  // The last page counts as one stop, so a range of 0 to 99 with page 25 leaves 99 - 24 = 75
  // steps. Without a page the whole range counts.
  p.movable = range - (s.page > 0 ? s.page - 1 : 0);
  // A page that covers the whole range also ends here: 0 to 9 with page 10 gives 9 - 9 = 0.
  if (range <= 0 || track_len <= 8 || p.movable <= 0) {
    p.thumb = GfxRect{0, 0, 0, 0};
    return p;
  }
  // Both ends of the range count, hence range + 1: a track of 200 with range 0 to 99 and page 25
  // gives 200 * 25 / 100 = 50.
  std::int32_t thumb_len = s.page > 0 ? track_len * s.page / (range + 1) : 17;
  thumb_len = std::clamp(thumb_len, 12, track_len);
  // The product is formed in 64 bits because pixels times positions can exceed 32. With track 200,
  // thumb 50 and 75 steps, position 30 lies at 150 * 30 / 75 = 60.
  std::int32_t offset = static_cast<std::int32_t>(static_cast<std::int64_t>(track_len - thumb_len) *
                                                  (s.position - s.minimum) / p.movable);
  if (p.vertical)
    p.thumb = GfxRect{p.track.left, p.track.top + offset, p.track.right, p.track.top + offset + thumb_len};
  else
    p.thumb = GfxRect{p.track.left + offset, p.track.top, p.track.left + offset + thumb_len, p.track.bottom};
  return p;
}

// The bar's place relative to the window's outer corner; ui_scroll_bar_press takes an empty
// rectangle as no bar.
GfxRect bar_rect(const WindowRecord* r, std::int32_t bar) {
  FrameLayout f = ui_frame_layout(r);
  return bar == sb::vert ? f.vbar : f.hbar;
}

// A small filled triangle pointing up or down (vertical) or left or right.
void arrow(GfxDc dc, GfxRect box, bool vertical, bool less) {
  std::int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2, s = 4, h = 2;
  GfxPoint pts[3];
  if (vertical) {
    // The base lies opposite the tip: for an up arrow centred at 10 the base is at 12 and the tip
    // at 8.
    std::int32_t base = less ? cy + h : cy - h, tip = less ? cy - h : cy + h;
    pts[0] = GfxPoint{cx - s, base};
    pts[1] = GfxPoint{cx + s, base};
    pts[2] = GfxPoint{cx, tip};
  } else {
    std::int32_t base = less ? cx + h : cx - h, tip = less ? cx - h : cx + h;
    pts[0] = GfxPoint{base, cy - s};
    pts[1] = GfxPoint{base, cy + s};
    pts[2] = GfxPoint{tip, cy};
  }
  // The previous brush is kept and selected again at the end, so the caller's dc does not stay on
  // the arrow colour.
  GfxBrush brush = gfx_select_brush(dc, ui_system_brush(syscolour::button_text));
  gfx_set_pen(dc, 0, 0);
  gfx_polygon(dc, pts, 3);
  gfx_select_brush(dc, brush);
}

// The inverse of the thumb offset in parts_of. Subtracting grab keeps the thumb under the spot
// where it was taken: 70 pixels into a track of 200, grab 10, thumb 50 and 75 steps give 60 * 75 /
// 150 = 30.
std::int32_t position_from_pointer(const WindowRecord* r, std::int32_t bar, GfxPoint in_outer, std::int32_t grab) {
  BarParts p = parts_of(r, bar, bar_rect(r, bar));
  const ScrollBarState& s = r->bars[bar];
  std::int32_t track_len = p.vertical ? p.track.bottom - p.track.top : p.track.right - p.track.left;
  std::int32_t thumb_len = p.vertical ? p.thumb.bottom - p.thumb.top : p.thumb.right - p.thumb.left;
  std::int32_t free = track_len - thumb_len;
  // Also keeps the division below from dividing by zero.
  if (free <= 0 || p.movable <= 0) return s.position;
  std::int32_t at = (p.vertical ? in_outer.y - p.track.top : in_outer.x - p.track.left) - grab;
  at = std::clamp(at, 0, free);
  return s.minimum + static_cast<std::int32_t>(static_cast<std::int64_t>(at) * p.movable / free);
}

// Posts instead of sending, so the window reacts later from its queue. The position shares wparam
// with the request and travels as its low 16 bits.
void post_scroll(WindowHandle window, std::int32_t bar, std::uint16_t request, std::int32_t position) {
  ui_post_message(window, bar == sb::vert ? msg::vscroll : msg::hscroll,
                  make_wparam(request, static_cast<std::uint16_t>(position)), 0);
}

// The frame is marked outdated even without redraw, which only decides whether the screen area is
// marked at once.
void bar_changed(WindowHandle window, bool redraw) {
  WindowRecord* r = ui_record(window);
  if (!r) return;
  r->nc_dirty = true;
  if (redraw) ui_mark_screen_dirty(ui_get_window_rect(window));
}

}  // namespace

void ui_draw_scroll_bar(GfxDc dc, const WindowRecord* r, std::int32_t bar, GfxRect rect) {
  BarParts p = parts_of(r, bar, rect);
  gfx_fill_rect(dc, rect, gfx_rgb(240, 240, 240));
  gfx_fill_rect(dc, p.less, ui_system_colour(syscolour::button_face));
  gfx_fill_rect(dc, p.more, ui_system_colour(syscolour::button_face));
  gfx_edge(dc, p.less, true, 1);
  gfx_edge(dc, p.more, true, 1);
  arrow(dc, p.less, p.vertical, true);
  arrow(dc, p.more, p.vertical, false);
  if (!gfx_rect_empty(p.thumb)) {
    gfx_fill_rect(dc, p.thumb, gfx_rgb(205, 205, 205));
    gfx_edge(dc, p.thumb, true, 1);
  }
}

// True means that the press belongs to a bar, even if nothing was posted, as on a track without a
// thumb.
bool ui_scroll_bar_press(WindowHandle window, GfxPoint in_outer) {
  WindowRecord* r = ui_record(window);
  if (!r) return false;
  // The loop value is both the index into bars and the number compared with sb::vert.
  for (std::int32_t bar = 0; bar < 2; ++bar) {
    GfxRect rect = bar_rect(r, bar);
    if (gfx_rect_empty(rect) || !gfx_rect_contains(rect, in_outer.x, in_outer.y)) continue;
    BarParts p = parts_of(r, bar, rect);
    const ScrollBarState& s = r->bars[bar];
    // Here end_scroll stands for nothing to post.
    std::uint16_t request = sb::end_scroll;
    if (gfx_rect_contains(p.less, in_outer.x, in_outer.y)) request = sb::line_up;
    else if (gfx_rect_contains(p.more, in_outer.x, in_outer.y)) request = sb::line_down;
    else if (!gfx_rect_empty(p.thumb) && gfx_rect_contains(p.thumb, in_outer.x, in_outer.y)) {
      ui.bar_window = window;
      ui.bar_index = bar;
      ui.bar_grab = p.vertical ? in_outer.y - p.thumb.top : in_outer.x - p.thumb.left;
      return true;
    } else if (!gfx_rect_empty(p.thumb)) {
      bool before = p.vertical ? in_outer.y < p.thumb.top : in_outer.x < p.thumb.left;
      request = before ? sb::page_up : sb::page_down;
    }
    if (request != sb::end_scroll) {
      // Both messages carry the position from before the scroll, as the window has not handled the
      // first one yet.
      post_scroll(window, bar, request, s.position);
      post_scroll(window, bar, sb::end_scroll, s.position);
    }
    return true;
  }
  return false;
}

// Each move posts thumb_track; the release posts thumb_position and then end_scroll.
void ui_scroll_bar_drag(GfxPoint screen_point, bool release) {
  WindowRecord* r = ui_record(ui.bar_window);
  // The window may have gone during the drag, which then ends without a message.
  if (!r) {
    ui.bar_window = 0;
    return;
  }
  GfxRect outer = ui_get_window_rect(ui.bar_window);
  std::int32_t position =
      position_from_pointer(r, ui.bar_index, GfxPoint{screen_point.x - outer.left, screen_point.y - outer.top}, ui.bar_grab);
  // Copied because the release clears ui.bar_window before the handle is used for posting.
  WindowHandle window = ui.bar_window;
  std::int32_t bar = ui.bar_index;
  if (release) {
    ui.bar_window = 0;
    post_scroll(window, bar, sb::thumb_position, position);
    post_scroll(window, bar, sb::end_scroll, position);
  } else {
    post_scroll(window, bar, sb::thumb_track, position);
  }
}

bool ui_set_scroll_range(WindowHandle window, std::int32_t bar, std::int32_t minimum, std::int32_t maximum, bool redraw) {
  WindowRecord* r = ui_record(window);
  if (!r || bar < 0 || bar > 1) return false;
  ScrollBarState& s = r->bars[bar];
  s.minimum = minimum;
  // A maximum below the minimum collapses the range to one position: 10 and 5 become 10 to 10,
  // which shows no thumb.
  s.maximum = std::max(minimum, maximum);
  s.position = std::clamp(s.position, s.minimum, s.maximum);
  bar_changed(window, redraw);
  return true;
}

bool ui_get_scroll_range(WindowHandle window, std::int32_t bar, std::int32_t* minimum, std::int32_t* maximum) {
  WindowRecord* r = ui_record(window);
  if (!r || bar < 0 || bar > 1) return false;
  if (minimum) *minimum = r->bars[bar].minimum;
  if (maximum) *maximum = r->bars[bar].maximum;
  return true;
}

std::int32_t ui_set_scroll_pos(WindowHandle window, std::int32_t bar, std::int32_t position, bool redraw) {
  WindowRecord* r = ui_record(window);
  if (!r || bar < 0 || bar > 1) return 0;
  ScrollBarState& s = r->bars[bar];
  std::int32_t previous = s.position;
  s.position = std::clamp(position, s.minimum, s.maximum);
  bar_changed(window, redraw);
  return previous;
}

std::int32_t ui_get_scroll_pos(WindowHandle window, std::int32_t bar) {
  WindowRecord* r = ui_record(window);
  return r && bar >= 0 && bar <= 1 ? r->bars[bar].position : 0;
}

// Page 0 means no page: parts_of then uses a thumb length of 17 instead of a share of the track.
bool ui_set_scroll_page(WindowHandle window, std::int32_t bar, std::int32_t page) {
  WindowRecord* r = ui_record(window);
  if (!r || bar < 0 || bar > 1) return false;
  r->bars[bar].page = std::max(0, page);
  bar_changed(window, true);
  return true;
}

bool ui_show_scroll_bar(WindowHandle window, std::int32_t bar, bool show) {
  WindowRecord* r = ui_record(window);
  if (!r || bar < 0 || bar > 1) return false;
  std::uint32_t bit = bar == sb::vert ? ws::vscroll : ws::hscroll;
  // An unchanged bar sends no geometry message, so repeating the call from a geometry handler does
  // not go round in circles.
  if (((r->style & bit) != 0) == show) return true;
  if (show) r->style |= bit;
  else r->style &= ~bit;
  r->nc_dirty = true;
  ui_invalidate(window, nullptr, true);
  ui_send_geometry(window);
  return true;
}

bool ui_scroll_window(WindowHandle window, std::int32_t dx, std::int32_t dy) {
  WindowRecord* r = ui_record(window);
  if (!r) return false;
  if (dx == 0 && dy == 0) return true;
  for (WindowHandle c : r->children) {
    WindowRecord* cr = ui_record(c);
    if (!cr) continue;
    cr->rect = GfxRect{cr->rect.left + dx, cr->rect.top + dy, cr->rect.right + dx, cr->rect.bottom + dy};
  }
  ui_invalidate(window, nullptr, true);
  // Sent after all children have moved, so handlers see final places. The loop runs over a copy
  // because a handler may add or remove children.
  for (WindowHandle c : std::vector<WindowHandle>(r->children)) ui_send_geometry(c);
  return true;
}
