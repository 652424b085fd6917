// Geometry of windows: frames and client areas, moving and sizing, showing
// and hiding, maximising to the work area, z-order and hit testing.
#include <algorithm>

#include "platform/ui/ui_internal.h"

namespace {

// Works out where each window's frame, caption, scroll bars and client area lie, and turns client
// points into screen or top-level image points and back. Everything derives from
// WindowRecord::rect and the style bits through ui_frame_layout, so painting, hit testing and
// moving agree on one layout. A top-level rect is in screen coordinates and a child's is relative
// to its parent's client origin, so child positions come from a walk up the parents. Changes of
// position, size and order go through ui_set_window_pos, which updates the record first and sends
// msg::move and msg::size afterwards. Handlers may destroy windows or add records, so a
// WindowRecord pointer must be looked up again after a message has been sent.
constexpr std::int32_t caption_height = 24;
constexpr std::int32_t scroll_size = 17;

// For a top-level window the widest matching kind wins (4, 3 or 1); for a child the edges add up,
// so ws::border with client_edge gives 1 + 2 = 3. A top-level window without ws::popup counts as
// captioned even when it lacks the caption bits.
std::int32_t border_of(std::uint32_t style, std::uint32_t ex_style, bool top_level) {
  std::int32_t border = 0;
  if (top_level) {
    bool captioned = !(style & ws::popup) || (style & ws::caption) == ws::caption;
    if (style & ws::thick_frame) border = 4;
    else if (captioned || (style & ws::dlg_frame) || (style & ws::modal_frame) || (ex_style & ws_ex::dlg_modal_frame)) border = 3;
    else if (style & ws::border) border = 1;
  } else {
    if (style & ws::border) border = 1;
    if (ex_style & ws_ex::client_edge) border += 2;
    if (ex_style & ws_ex::static_edge) border += 1;
  }
  return border;
}

// The comparison with ws::caption asks for every bit of that mask, so a pop-up that has just some
// of them gets no caption bar.
bool captioned(std::uint32_t style, bool top_level) {
  return top_level && (!(style & ws::popup) || (style & ws::caption) == ws::caption);
}

// Takes the window out and puts it back at the highest place its kind may have, which keeps
// topmost windows together at the end of ui.zorder. With T topmost, raising A in [A, B, T] gives
// [B, A, T]. A window not yet in the list is simply added.
void place_in_zorder(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r || !ui_is_top_level(r)) return;
  auto& z = ui.zorder;
  z.erase(std::remove(z.begin(), z.end(), window), z.end());
  bool topmost = (r->ex_style & ws_ex::topmost) != 0;
  std::size_t at = z.size();
  if (!topmost) {
    // Below the first topmost window.
    for (std::size_t i = 0; i < z.size(); ++i) {
      WindowRecord* other = ui_record(z[i]);
      if (other && (other->ex_style & ws_ex::topmost)) {
        at = i;
        break;
      }
    }
  }
  z.insert(z.begin() + static_cast<std::ptrdiff_t>(at), window);
}

// Raises the window first and then the windows it owns, so that owned windows end up above their
// owner unless the topmost rule forbids it. The depth limit ends the recursion should owners form
// a circle.
void raise_with_owned(WindowHandle window, int depth) {
  if (depth > 32) return;
  place_in_zorder(window);
  // The owned windows are collected before any is raised, because each raise rearranges ui.zorder
  // and would upset a loop still running over it. Collecting from bottom to top also keeps their
  // order among themselves.
  std::vector<WindowHandle> owned;
  for (WindowHandle w : ui.zorder)
    if (w != window && ui_record(w) && ui_record(w)->owner == window) owned.push_back(w);
  for (WindowHandle w : owned) raise_with_owned(w, depth + 1);
}

}  // namespace

bool ui_has_caption(const WindowRecord* record) { return record && captioned(record->style, ui_is_top_level(record)); }

// Cuts the outer rectangle from the outside in: border, caption, then scroll bars; what remains is
// the client area. A captioned 200 x 100 window with border 3 has the client {3, 27, 197, 97};
// ws::vscroll makes that {3, 27, 180, 97} with the bar at {180, 27, 197, 97}. The record must not
// be null.
FrameLayout ui_frame_layout(const WindowRecord* r) {
  FrameLayout f{};
  bool top = ui_is_top_level(r);
  std::int32_t w = r->rect.right - r->rect.left, h = r->rect.bottom - r->rect.top;
  // A maximised window loses its border but keeps its caption.
  f.border = r->maximised ? 0 : border_of(r->style, r->ex_style, top);
  f.caption = captioned(r->style, top) ? caption_height : 0;
  f.caption_rect = GfxRect{f.border, f.border, w - f.border, f.border + f.caption};
  if (f.caption && ((r->style & ws::sys_menu) || !(r->style & ws::popup))) {
    std::int32_t side = f.caption;
    f.close_box = GfxRect{w - f.border - side - 2, f.border, w - f.border - 2, f.border + side};
  }
  GfxRect client{f.border, f.border + f.caption, w - f.border, h - f.border};
  if (r->style & ws::vscroll) {
    f.vbar = GfxRect{client.right - scroll_size, client.top, client.right, client.bottom};
    client.right -= scroll_size;
  }
  if (r->style & ws::hscroll) {
    f.hbar = GfxRect{client.left, client.bottom - scroll_size, client.right, client.bottom};
    client.bottom -= scroll_size;
    // With both bars shown the vertical one stops above the horizontal one, which leaves a square
    // of scroll_size in the corner to neither.
    if (r->style & ws::vscroll) f.vbar.bottom -= scroll_size;
  }
  // A window smaller than its frame gets an empty client area, never one with negative width or
  // height.
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;
  f.client = client;
  return f;
}

// The reverse of ui_frame_layout for a window that is not maximised: a 100 x 50 client at 0, 0
// with a caption and border 3 gives {-3, -27, 103, 53}. Scroll bars are not added, so with
// ws::vscroll the client area comes out scroll_size narrower than asked.
GfxRect ui_window_rect_for_client(GfxRect client, std::uint32_t style, std::uint32_t ex_style, bool has_menu) {
  bool top = !(style & ws::child);
  std::int32_t b = border_of(style, ex_style, top);
  std::int32_t c = captioned(style, top) ? caption_height : 0;
  return GfxRect{client.left - b, client.top - b - c - (has_menu ? 20 : 0), client.right + b, client.bottom + b};
}

// Calls ui_client_origin_on_screen for the parent, which calls back here, so the two climb
// together until a window without ws::child ends the walk. An unknown window gives an empty
// rectangle at 0, 0.
GfxRect ui_get_window_rect(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r) return GfxRect{0, 0, 0, 0};
  if (ui_is_top_level(r)) return r->rect;
  GfxPoint origin = ui_client_origin_on_screen(r->parent);
  return GfxRect{origin.x + r->rect.left, origin.y + r->rect.top, origin.x + r->rect.right, origin.y + r->rect.bottom};
}

GfxRect ui_get_client_rect(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r) return GfxRect{0, 0, 0, 0};
  FrameLayout f = ui_frame_layout(r);
  return GfxRect{0, 0, f.client.right - f.client.left, f.client.bottom - f.client.top};
}

GfxPoint ui_client_origin_on_screen(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r) return GfxPoint{0, 0};
  GfxRect outer = ui_get_window_rect(window);
  FrameLayout f = ui_frame_layout(r);
  return GfxPoint{outer.left + f.client.left, outer.top + f.client.top};
}

GfxPoint ui_client_to_screen(WindowHandle window, GfxPoint point) {
  GfxPoint o = ui_client_origin_on_screen(window);
  return GfxPoint{point.x + o.x, point.y + o.y};
}

GfxPoint ui_screen_to_client(WindowHandle window, GfxPoint point) {
  GfxPoint o = ui_client_origin_on_screen(window);
  return GfxPoint{point.x - o.x, point.y - o.y};
}

GfxRect ui_rect_in_top_level(WindowHandle window) {
  WindowHandle top = ui_get_top_level(window);
  GfxRect outer = ui_get_window_rect(window);
  GfxRect top_rect = ui_get_window_rect(top);
  return GfxRect{outer.left - top_rect.left, outer.top - top_rect.top, outer.right - top_rect.left,
                 outer.bottom - top_rect.top};
}

// Clips by the parent's already clipped area, so the result lies within the client areas of all
// ancestors and may be empty.
GfxRect ui_visible_client_in_top_level(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r) return GfxRect{0, 0, 0, 0};
  GfxRect outer = ui_rect_in_top_level(window);
  FrameLayout f = ui_frame_layout(r);
  GfxRect client{outer.left + f.client.left, outer.top + f.client.top, outer.left + f.client.right,
                 outer.top + f.client.bottom};
  if (r->parent) {
    GfxRect parent_client = ui_visible_client_in_top_level(r->parent);
    gfx_rect_intersect(client, parent_client, &client);
  }
  return client;
}

// Collects the records on the way up and adds up the positions on the way down, so each layout is
// worked out once. A chain of more than 16 windows returns false, which also ends a circle of
// parents.
bool ui_client_in_top_level(WindowHandle window, GfxPoint* origin, GfxRect* visible) {
  // The windows from this one up to its top-level window, the top-level window last.
  constexpr std::size_t kDeepest = 16;
  const WindowRecord* chain[kDeepest];
  std::size_t n = 0;
  for (WindowHandle w = window;;) {
    const WindowRecord* r = ui_record(w);
    if (!r || n == kDeepest) return false;
    chain[n++] = r;
    if (!r->parent) {
      if (!ui_is_top_level(r)) return false;
      break;
    }
    // A window with a parent but without ws::child has a rect in screen coordinates, so it cannot
    // be placed by its parent's client origin.
    if (ui_is_top_level(r)) return false;
    w = r->parent;
  }
  // Down again: each window's outer rectangle lies at its parent's client origin.
  GfxPoint at{0, 0};
  GfxRect shown{0, 0, 0, 0};
  for (std::size_t i = n; i-- > 0;) {
    const WindowRecord* r = chain[i];
    bool top = i == n - 1;
    // The top-level window starts at 0, 0 because the result is in the coordinates of its own
    // image, not of the screen.
    GfxRect outer = top ? GfxRect{0, 0, r->rect.right - r->rect.left, r->rect.bottom - r->rect.top}
                        : GfxRect{at.x + r->rect.left, at.y + r->rect.top, at.x + r->rect.right, at.y + r->rect.bottom};
    FrameLayout f = ui_frame_layout(r);
    GfxRect client{outer.left + f.client.left, outer.top + f.client.top, outer.left + f.client.right,
                   outer.top + f.client.bottom};
    if (top)
      shown = client;
    else
      gfx_rect_intersect(client, shown, &shown);
    // The next child is placed from the unclipped client origin; using the clipped one would shift
    // children of a partly hidden window.
    at = GfxPoint{client.left, client.top};
  }
  *origin = at;
  *visible = shown;
  return true;
}

// Keeps the image when its size still fits, so a mere move costs no repaint here. Otherwise the
// old image is dropped and the whole window, frame included, is marked for painting, since the new
// one holds none of its content.
void ui_ensure_surface(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r || !ui_is_top_level(r)) return;
  std::int32_t w = std::max(1, r->rect.right - r->rect.left), h = std::max(1, r->rect.bottom - r->rect.top);
  if (r->surface) {
    GfxSize size = gfx_dc_size(r->surface);
    if (size.width == w && size.height == h) return;
    // The claim on the frame buffer goes with the image, so that the test below can grant it anew.
    if (ui.screen_window == window) ui.screen_window = 0;
    gfx_delete_dc(r->surface);
    r->surface = 0;
  }
  bool whole_screen = r->rect.left == 0 && r->rect.top == 0 && w == display_width() && h == display_height();
  // Just one window at a time may draw on the frame buffer; a second one covering the display gets
  // a memory image.
  if (whole_screen && !ui.screen_window && display_pixels()) {
    r->surface = gfx_create_pixels_dc(display_pixels(), w, h, display_stride());
    if (r->surface) {
      gfx_fill_rect(r->surface, GfxRect{0, 0, w, h}, gfx_rgb(255, 255, 255));  // as a new image starts
      ui.screen_window = window;
    }
  }
  if (!r->surface) r->surface = gfx_create_memory_dc(w, h);
  r->nc_dirty = true;
  ui_invalidate(window, nullptr, true);
}

// Copies the picture into a memory image before the old context is deleted, so nothing needs
// repainting. If no memory image can be made, the window stays on the frame buffer.
void ui_detach_screen_window(bool always) {
  WindowRecord* r = ui_record(ui.screen_window);
  if (!r || !r->surface) {
    ui.screen_window = 0;
    return;
  }
  if (!always) {
    bool alone = (r->style & ws::visible) && r->rect.left == 0 && r->rect.top == 0 &&
                 r->rect.right == display_width() && r->rect.bottom == display_height();
    bool seen = false;
    // ui.zorder runs from bottom to top, so whatever follows the screen window lies above it. One
    // visible window there that has an image is enough to end the direct drawing.
    for (WindowHandle w : ui.zorder) {
      if (w == ui.screen_window) {
        seen = true;
        continue;
      }
      WindowRecord* above = seen ? ui_record(w) : nullptr;
      if (above && (above->style & ws::visible) && above->surface) alone = false;
    }
    if (alone && seen) return;
  }
  GfxSize size = gfx_dc_size(r->surface);
  GfxDc own = gfx_create_memory_dc(size.width, size.height);
  if (!own) return;
  gfx_blit(own, 0, 0, r->surface, GfxRect{0, 0, size.width, size.height});
  gfx_delete_dc(r->surface);
  r->surface = own;
  ui.screen_window = 0;
}

void ui_attach_screen_window() {
  if (ui.screen_window || ui.open_dcs != 0 || !display_pixels()) return;
  WindowHandle top = 0;
  for (WindowHandle w : ui.zorder) {
    WindowRecord* r = ui_record(w);
    // No break here: the last match is the highest visible window.
    if (r && (r->style & ws::visible) && r->surface) top = w;
  }
  WindowRecord* r = ui_record(top);
  if (!r || r->rect.left != 0 || r->rect.top != 0 || r->rect.right != display_width() ||
      r->rect.bottom != display_height())
    return;
  GfxSize size = gfx_dc_size(r->surface);
  if (size.width != display_width() || size.height != display_height()) return;
  GfxDc screen = gfx_create_pixels_dc(display_pixels(), size.width, size.height, display_stride());
  if (!screen) return;
  // The window's picture goes onto the frame buffer before its own image is deleted, so the switch
  // needs no repaint.
  gfx_blit(screen, 0, 0, r->surface, GfxRect{0, 0, size.width, size.height});
  gfx_delete_dc(r->surface);
  r->surface = screen;
  ui.screen_window = top;
}

void ui_send_geometry(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r) return;
  GfxRect client = ui_get_client_rect(window);
  FrameLayout f = ui_frame_layout(r);
  ui_send_message(window, msg::move, 0, make_lparam(r->rect.left + f.client.left, r->rect.top + f.client.top));
  ui_send_message(window, msg::size, r && r->maximised ? 2 : 0, make_lparam(client.right, client.bottom));
}

// Changes the record step by step and sends messages only near the end, when rectangle, image and
// order already agree. Negative sizes become 0. With both show_window and hide_window set, the
// window ends up hidden.
bool ui_set_window_pos(WindowHandle window, WindowHandle insert_after, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height, std::uint32_t flags) {
  WindowRecord* r = ui_record(window);
  if (!r) return false;
  GfxRect old = r->rect;
  GfxRect next = old;
  if (!(flags & swp::no_move)) {
    // The right and bottom edges must be set before left and top, as they take the width and
    // height from the old values: {10, 10, 110, 60} moved to x = 30 gets right = 30 + 100 = 130.
    next.right = x + (next.right - next.left);
    next.bottom = y + (next.bottom - next.top);
    next.left = x;
    next.top = y;
  }
  if (!(flags & swp::no_size)) {
    next.right = next.left + std::max(0, width);
    next.bottom = next.top + std::max(0, height);
  }
  bool moved = next.left != old.left || next.top != old.top;
  bool sized = (next.right - next.left) != (old.right - old.left) || (next.bottom - next.top) != (old.bottom - old.top);
  bool visible = (r->style & ws::visible) != 0;
  // Marks the area being left while the record still holds the old rectangle; the second call
  // further down marks the area newly covered.
  if ((moved || sized) && visible) ui_invalidate_area_of(window);
  r->rect = next;
  if (sized || (flags & swp::frame_changed)) {
    r->nc_dirty = true;
    if (ui_is_top_level(r)) ui_ensure_surface(window);
    ui_invalidate(window, nullptr, true);
  }
  if (!(flags & swp::no_zorder)) {
    if (ui_is_top_level(r)) {
      // The topmost bit has to change before the window is raised, because place_in_zorder reads
      // it to choose the place.
      if (insert_after == swp::topmost) r->ex_style |= ws_ex::topmost;
      if (insert_after == swp::not_topmost) r->ex_style &= ~ws_ex::topmost;
      if (insert_after == swp::bottom) {
        auto& z = ui.zorder;
        z.erase(std::remove(z.begin(), z.end(), window), z.end());
        z.insert(z.begin(), window);
      } else {
        ui_bring_to_top(window);
      }
    } else if (WindowRecord* p = ui_record(r->parent)) {
      // Children are kept from bottom to top like ui.zorder, so the front of the vector is the
      // bottom.
      auto& c = p->children;
      c.erase(std::remove(c.begin(), c.end(), window), c.end());
      if (insert_after == swp::bottom) c.insert(c.begin(), window);
      else c.push_back(window);
    }
    ui_mark_screen_dirty(ui_get_window_rect(ui_get_top_level(window)));
  }
  if ((moved || sized) && (r->style & ws::visible)) ui_invalidate_area_of(window);
  if (moved || sized) ui_send_geometry(window);
  if (flags & swp::show_window) ui_show_window(window, (flags & swp::no_activate) ? show::no_activate : show::show);
  if (flags & swp::hide_window) ui_show_window(window, show::hide);
  return true;
}

bool ui_move_window(WindowHandle window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    bool repaint) {
  return ui_set_window_pos(window, 0, x, y, width, height,
                           swp::no_zorder | swp::no_activate | (repaint ? 0 : swp::no_redraw));
}

// Prefers the owner, so closing a dialog returns to the window it belongs to, then tries the
// highest other window. Hidden and disabled windows are passed over; 0 means that none is left.
WindowHandle ui_next_active_candidate(WindowHandle leaving) {
  WindowRecord* r = ui_record(leaving);
  if (r && r->owner) {
    WindowRecord* o = ui_record(r->owner);
    if (o && (o->style & ws::visible) && !(o->style & ws::disabled)) return r->owner;
  }
  for (std::size_t i = ui.zorder.size(); i-- > 0;) {
    WindowHandle w = ui.zorder[i];
    WindowRecord* c = ui_record(w);
    if (w != leaving && c && !c->destroying && (c->style & ws::visible) && !(c->style & ws::disabled)) return w;
  }
  return 0;
}

// Returns whether the window was visible before, not whether the call succeeded. Hiding also takes
// focus, capture and activation away from the window.
bool ui_show_window(WindowHandle window, std::int32_t mode) {
  WindowRecord* r = ui_record(window);
  if (!r) return false;
  bool was_visible = (r->style & ws::visible) != 0;
  bool top = ui_is_top_level(r);
  if (mode == show::hide) {
    if (!was_visible) return false;
    ui_invalidate_area_of(window);
    r->style &= ~ws::visible;
    // The focus may sit in a child of the hidden window, hence the test with ui_is_within instead
    // of a plain comparison.
    if (ui.focus && ui_is_within(ui.focus, window)) ui.focus = 0;
    if (ui.capture && ui_is_within(ui.capture, window)) ui_release_capture();
    ui_send_message(window, msg::show_window, 0, 0);
    if (top && ui.active == window) {
      ui.active = 0;
      WindowHandle next = ui_next_active_candidate(window);
      if (next) ui_set_active(next);
    } else if (!top && !ui.focus && ui.active) {
      // Hiding the child that had the focus gives the focus to the active window, so keys still
      // have a target.
      ui_set_focus(ui.active);
    }
    return true;
  }
  if (mode == show::maximised && top) {
    // Maximising twice must not replace the saved rectangle with the maximised one.
    if (!r->maximised) r->restore_rect = r->rect;
    GfxRect work = ui_work_area();
    // Set before the resize, because ui_frame_layout leaves out the border of a maximised window
    // and msg::size must carry the matching client size.
    r->maximised = true;
    ui_set_window_pos(window, 0, work.left, work.top, work.right - work.left, work.bottom - work.top,
                      swp::no_zorder | swp::no_activate | swp::frame_changed);
  } else if ((mode == show::normal || mode == show::restore) && top && r->maximised) {
    r->maximised = false;
    GfxRect back = r->restore_rect;
    ui_set_window_pos(window, 0, back.left, back.top, back.right - back.left, back.bottom - back.top,
                      swp::no_zorder | swp::no_activate | swp::frame_changed);
  }
  // ui_set_window_pos sends messages whose handlers may have destroyed the window, so the record
  // is looked up again.
  r = ui_record(window);
  if (!r) return was_visible;
  if (!was_visible) {
    r->style |= ws::visible;
    r->nc_dirty = true;
    ui_invalidate(window, nullptr, true);
    ui_invalidate_area_of(window);
    ui_send_message(window, msg::show_window, 1, 0);
  }
  r = ui_record(window);
  if (r && top && mode != show::no_activate && !(r->style & ws::disabled)) ui_set_active(window);
  return was_visible;
}

// A child counts as visible only when every ancestor is too; owners play no part. The last line
// gives false for an unknown handle, for which the loop never runs.
bool ui_is_visible(WindowHandle window) {
  for (WindowRecord* r = ui_record(window); r; r = ui_record(r->parent))
    if (!(r->style & ws::visible)) return false;
  return ui_record(window) != nullptr;
}

bool ui_is_maximised(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  return r && r->maximised;
}

bool ui_bring_to_top(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r || !ui_is_top_level(r)) return false;
  raise_with_owned(window, 0);
  // The whole display is marked because owned windows anywhere on it may have moved up as well.
  ui_mark_screen_dirty(GfxRect{0, 0, display_width(), display_height()});
  return true;
}

WindowHandle ui_top_window() {
  for (std::size_t i = ui.zorder.size(); i-- > 0;) {
    WindowRecord* r = ui_record(ui.zorder[i]);
    if (r && (r->style & ws::visible)) return ui.zorder[i];
  }
  return 0;
}

namespace {

// Goes down to the deepest visible child under the point. Points on the parent's frame, caption or
// scroll bars lie outside its client area and stay with the parent.
WindowHandle child_at(WindowHandle parent, GfxPoint screen) {
  WindowRecord* p = ui_record(parent);
  if (!p) return parent;
  GfxPoint origin = ui_client_origin_on_screen(parent);
  GfxRect client = ui_get_client_rect(parent);
  if (!gfx_rect_contains(client, screen.x - origin.x, screen.y - origin.y)) return parent;
  // Searches from the last child, the topmost, so that overlapping siblings resolve to the one on
  // top.
  for (std::size_t i = p->children.size(); i-- > 0;) {
    WindowHandle c = p->children[i];
    WindowRecord* cr = ui_record(c);
    if (!cr || !(cr->style & ws::visible)) continue;
    if (gfx_rect_contains(cr->rect, screen.x - origin.x, screen.y - origin.y)) return child_at(c, screen);
  }
  return parent;
}

}  // namespace

// The highest visible top-level window containing the point decides, and nothing below it is
// tried. Disabled windows are found too, so callers have to check for ws::disabled themselves.
WindowHandle ui_window_from_point(GfxPoint screen_point) {
  for (std::size_t i = ui.zorder.size(); i-- > 0;) {
    WindowHandle w = ui.zorder[i];
    WindowRecord* r = ui_record(w);
    if (!r || !(r->style & ws::visible)) continue;
    if (gfx_rect_contains(r->rect, screen_point.x, screen_point.y)) return child_at(w, screen_point);
  }
  return 0;
}
