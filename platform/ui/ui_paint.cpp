// Painting: invalid areas, paint contexts on the top-level window's image,
// the window manager's frames, captions and close boxes, and putting the
// images together on the display in z-order.
#include <algorithm>
#include <cstring>

#include "platform/ui/ui_internal.h"

namespace {

// Depth-first search that tests a window before its children, because they share one top-level
// image and a parent painted later would draw over them. A hidden window ends the search of its
// whole branch. The walk starts at a top-level window even when filter lies deeper, so inside
// stays false until filter is reached and is then passed down to everything below it.
bool find_paint_in(WindowHandle window, WindowHandle filter, bool inside, WindowHandle* found) {
  WindowRecord* r = ui_record(window);
  if (!r || !(r->style & ws::visible)) return false;
  inside = inside || filter == 0 || window == filter;
  if (inside && r->needs_paint) {
    *found = window;
    return true;
  }
  for (WindowHandle c : r->children)
    if (find_paint_in(c, filter, inside, found)) return true;
  return false;
}

// Every window within filter that needs painting, in the order ui_find_paint finds them one by one.
void collect_paint_in(WindowHandle window, WindowHandle filter, bool inside, std::vector<WindowHandle>* due) {
  WindowRecord* r = ui_record(window);
  if (!r || !(r->style & ws::visible)) return;
  inside = inside || filter == 0 || window == filter;
  if (inside && r->needs_paint) due->push_back(window);
  for (WindowHandle c : r->children) collect_paint_in(c, filter, inside, due);
}

// Whether ui_find_paint(filter) could find the window now: it needs painting, it and the windows
// above it are visible, and it lies within filter.
bool still_due(WindowHandle window, WindowHandle filter) {
  WindowRecord* r = ui_record(window);
  if (!r || !r->needs_paint) return false;
  // With filter 0 every window counts as inside; otherwise the walk upwards must pass filter
  // itself before it reaches the top-level window.
  bool inside = filter == 0;
  for (WindowHandle w = window; w;) {
    WindowRecord* at = ui_record(w);
    if (!at || !(at->style & ws::visible)) return false;
    inside = inside || w == filter;
    if (ui_is_top_level(at)) break;
    w = at->parent;
  }
  return inside;
}

// A context drawing on the window's top-level image with the client origin at (0, 0); *drawn (when
// given) is the part of the image it can change.
GfxDc client_dc(WindowHandle window, const GfxRect* limit_client, GfxRect* drawn = nullptr) {
  WindowRecord* r = ui_record(window);
  WindowRecord* top = ui_record(ui_get_top_level(window));
  if (!r || !top || !top->surface) return 0;
  GfxPoint origin{0, 0};
  GfxRect clip{0, 0, 0, 0};
  if (!ui_client_in_top_level(window, &origin, &clip)) {
    // No ready origin and clip came back, so both are worked out from the frame layout: the client
    // origin is the outer corner plus the client offset within the frame.
    GfxRect outer = ui_rect_in_top_level(window);
    FrameLayout f = ui_frame_layout(r);
    origin = GfxPoint{outer.left + f.client.left, outer.top + f.client.top};
    clip = ui_visible_client_in_top_level(window);
  }
  if (limit_client) {
    // The limit comes in client coordinates and the clip is in image coordinates, so it is shifted
    // by the origin first: with origin (10, 30), a limit of (5, 5, 20, 20) becomes (15, 35, 30,
    // 50).
    GfxRect limit{limit_client->left + origin.x, limit_client->top + origin.y, limit_client->right + origin.x,
                  limit_client->bottom + origin.y};
    gfx_rect_intersect(clip, limit, &clip);
  }
  if (drawn) *drawn = clip;
  return gfx_create_sub_dc(top->surface, origin.x, origin.y, clip);
}

// Draws the frames that changed (scroll bars moved, a border shown) of a window and its children.
void draw_dirty_frames(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r || !(r->style & ws::visible)) return;
  if (r->nc_dirty) ui_draw_non_client(window);
  // The record is looked up again after the drawing call instead of trusting the pointer from
  // before it, and the children are walked on a copy of the list.
  r = ui_record(window);
  if (!r) return;
  for (WindowHandle c : std::vector<WindowHandle>(r->children)) draw_dirty_frames(c);
}

void draw_close_box(GfxDc dc, GfxRect box, GfxColour colour) {
  // The inset grows with the box height: a box 20 pixels high gives 20 / 4 + 1 = 6, so both
  // strokes of the cross stay 6 pixels inside the box.
  std::int32_t inset = (box.bottom - box.top) / 4 + 1;
  gfx_set_pen(dc, colour, 2);
  gfx_line(dc, box.left + inset, box.top + inset, box.right - inset, box.bottom - inset);
  gfx_line(dc, box.right - inset, box.top + inset, box.left + inset, box.bottom - inset);
}

}  // namespace

// Collects changes as one bounding rectangle until ui_flush_screen shows them. Two small areas in
// opposite corners therefore redraw everything between them. A rectangle wholly off the display
// changes nothing.
void ui_mark_screen_dirty(GfxRect screen_rect) {
  GfxRect display{0, 0, display_width(), display_height()};
  GfxRect clipped;
  if (!gfx_rect_intersect(screen_rect, display, &clipped)) return;
  // The stored rectangle counts only while screen_dirty is set; otherwise the new area replaces it
  // instead of being joined to it.
  ui.screen_dirty_rect = ui.screen_dirty ? gfx_rect_union(ui.screen_dirty_rect, clipped) : clipped;
  ui.screen_dirty = true;
}

void ui_invalidate(WindowHandle window, const GfxRect* rect, bool erase) {
  WindowRecord* r = ui_record(window);
  if (!r) return;
  GfxRect client = ui_get_client_rect(window);
  GfxRect area = client;
  if (rect && !gfx_rect_intersect(*rect, client, &area)) return;
  if (gfx_rect_empty(area)) return;
  // Same scheme as the screen area: the old rectangle is joined only while needs_paint says it is
  // current.
  r->invalid = r->needs_paint ? gfx_rect_union(r->invalid, area) : area;
  r->needs_paint = true;
  // ui_paint_now compares this counter to notice that a paint has marked another window, which
  // makes its list out of date.
  ++ui.invalidations;
  // An erase request sticks: a later call with erase false does not withdraw one that is still
  // waiting.
  r->needs_erase = r->needs_erase || erase;
  for (WindowHandle c : std::vector<WindowHandle>(r->children)) {
    WindowRecord* cr = ui_record(c);
    if (!cr || !(cr->style & ws::visible)) continue;
    // A child's rect is in this window's client coordinates, as area is, so they compare directly.
    // A child that is touched at all is marked whole, with its frame and with erasing, since the
    // parent's paint may have drawn over it.
    if (gfx_rect_intersect(cr->rect, area, nullptr)) {
      cr->nc_dirty = true;
      ui_invalidate(c, nullptr, true);
    }
  }
}

// A top-level window has its own image, so putting the screen together again is enough. A child is
// drawn into a shared image, so its parent has to paint that area again.
void ui_invalidate_area_of(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r) return;
  if (ui_is_top_level(r)) {
    ui_mark_screen_dirty(r->rect);
    return;
  }
  ui_invalidate(r->parent, &r->rect, true);
}

// Clears only this window's client state; its children and its nc_dirty flag keep theirs.
void ui_validate(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r) return;
  r->needs_paint = false;
  r->needs_erase = false;
  r->invalid = GfxRect{0, 0, 0, 0};
}

WindowHandle ui_find_paint(WindowHandle filter) {
  WindowHandle found = 0;
  for (WindowHandle w : ui.zorder)
    if (find_paint_in(w, filter, false, &found)) return found;
  return 0;
}

bool ui_paint_pending() { return ui_find_paint(0) != 0; }

void ui_paint_now(WindowHandle root) {
  // The windows to paint are listed in one walk and painted in that order, which is the order of
  // finding the first one again after each paint as long as no paint marks a window for painting;
  // once one does, the walk starts again. A window painted, hidden or destroyed meanwhile is left.
  std::vector<WindowHandle> due;
  for (int guard = 0; guard < 100000;) {
    due.clear();
    for (WindowHandle w : ui.zorder) collect_paint_in(w, root, false, &due);
    if (due.empty()) return;
    // Taken before the first paint of the round, so that any ui_invalidate that marks an area
    // during the round shows as a difference.
    std::uint32_t invalidations = ui.invalidations;
    for (WindowHandle w : due) {
      // The guard counts paints over all rounds. It ends the loop when, for example, two windows
      // keep marking each other in their paint procedures.
      if (ui.invalidations != invalidations || ++guard >= 100000) break;
      if (!still_due(w, root)) continue;
      ui_send_message(w, msg::paint, 0, 0);
      // A procedure that returns without calling ui_begin_paint or ui_validate would leave the
      // flag set, and the next walk would find the window again.
      if (WindowRecord* r = ui_record(w)) r->needs_paint = false;
    }
  }
}

GfxDc ui_begin_paint(WindowHandle window, PaintInfo* info) {
  PaintInfo empty{0, GfxRect{0, 0, 0, 0}, false};
  if (info) *info = empty;
  WindowRecord* r = ui_record(window);
  if (!r || !info) return 0;
  if (r->nc_dirty) ui_draw_non_client(window);
  r = ui_record(window);
  GfxRect invalid = r->needs_paint ? r->invalid : GfxRect{0, 0, 0, 0};
  bool erase = r->needs_erase;
  // The state is cleared before the context is made, so a window that gets no context is still
  // validated and does not come up for painting again.
  r->needs_paint = false;
  r->needs_erase = false;
  r->invalid = GfxRect{0, 0, 0, 0};
  GfxRect drawn{0, 0, 0, 0};
  GfxDc dc = client_dc(window, &invalid, &drawn);
  if (!dc) return 0;
  ++ui.open_dcs;
  gfx_select_font(dc, ui_default_font());
  info->dc = dc;
  info->paint = invalid;
  info->erase = false;
  // An answer of 0 means that nothing was erased, and info->erase then leaves the background to
  // the caller.
  if (erase) info->erase = ui_send_message(window, msg::erase_background, dc, 0) == 0;
  // Only what this paint can change goes to the screen again.
  GfxRect top = ui_get_window_rect(ui_get_top_level(window));
  // drawn is relative to the top-level image, so the window's screen position is added: for a
  // window at (100, 50), (10, 30, 60, 80) becomes (110, 80, 160, 130).
  ui_mark_screen_dirty(GfxRect{top.left + drawn.left, top.top + drawn.top, top.left + drawn.right, top.top + drawn.bottom});
  return dc;
}

void ui_end_paint(WindowHandle, const PaintInfo& info) {
  // A zero context means ui_begin_paint failed before counting it, so open_dcs must not go down
  // here.
  if (!info.dc) return;
  gfx_delete_dc(info.dc);
  --ui.open_dcs;
}

GfxDc ui_get_dc(WindowHandle window) {
  if (!window) ui_detach_screen_window(true);  // the desktop's drawing must not reach its image
  GfxDc dc = window ? client_dc(window, nullptr)
                    : gfx_create_sub_dc(ui.desktop, 0, 0, GfxRect{0, 0, display_width(), display_height()});
  if (dc) {
    gfx_select_font(dc, ui_default_font());
    ++ui.open_dcs;
  }
  return dc;
}

void ui_release_dc(WindowHandle window, GfxDc dc) {
  if (!dc) return;
  gfx_delete_dc(dc);
  --ui.open_dcs;
  // What was drawn through the context is not tracked, so the whole top-level window is marked.
  ui_mark_screen_dirty(ui_get_window_rect(ui_get_top_level(window)));
}

void ui_update_window(WindowHandle window) {
  if (!ui_record(window)) return;
  // The window and its children go first; ui_flush_screen then paints whatever else is still due.
  ui_paint_now(window);
  ui_flush_screen();
}

void ui_draw_non_client(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r) return;
  // A child without border, edges or scroll bars has no frame to draw (most controls of a pad).
  if (!ui_is_top_level(r) && !(r->style & (ws::border | ws::vscroll | ws::hscroll)) &&
      !(r->ex_style & (ws_ex::client_edge | ws_ex::static_edge))) {
    r->nc_dirty = false;
    return;
  }
  WindowRecord* top = ui_record(ui_get_top_level(window));
  // Without an image the function leaves before clearing nc_dirty, so the frame stays due for a
  // later call.
  if (!top || !top->surface) return;
  r->nc_dirty = false;
  FrameLayout f = ui_frame_layout(r);
  if (!ui_is_top_level(r) && !(r->style & ws::border) && !(r->ex_style & (ws_ex::client_edge | ws_ex::static_edge)) &&
      gfx_rect_empty(f.vbar) && gfx_rect_empty(f.hbar))
    return;
  GfxRect outer = ui_rect_in_top_level(window);
  GfxRect clip = outer;
  // A child's frame must not spill over its parent's own frame or beyond the part of the parent
  // that shows.
  if (r->parent) gfx_rect_intersect(clip, ui_visible_client_in_top_level(r->parent), &clip);
  GfxDc dc = gfx_create_sub_dc(top->surface, outer.left, outer.top, clip);
  if (!dc) return;
  std::int32_t w = outer.right - outer.left, h = outer.bottom - outer.top;
  GfxRect all{0, 0, w, h};
  if (ui_is_top_level(r)) {
    if (f.border > 0) {
      GfxColour face = ui_system_colour(syscolour::button_face);
      // Four strips instead of one filled rectangle, so that the client area in the shared image
      // is left alone.
      gfx_fill_rect(dc, GfxRect{0, 0, w, f.border}, face);
      gfx_fill_rect(dc, GfxRect{0, h - f.border, w, h}, face);
      gfx_fill_rect(dc, GfxRect{0, 0, f.border, h}, face);
      gfx_fill_rect(dc, GfxRect{w - f.border, 0, w, h}, face);
      gfx_frame_rect(dc, all, ui_system_colour(syscolour::window_frame));
    }
    if (f.caption) {
      bool active = ui.active == window;
      GfxColour back = ui_system_colour(active ? syscolour::active_caption : syscolour::inactive_caption);
      GfxColour fore = ui_system_colour(active ? syscolour::caption_text : syscolour::inactive_caption_text);
      gfx_fill_rect(dc, f.caption_rect, back);
      // The title starts 8 pixels in and stops 4 before the close box, or 4 before the caption's
      // end without one: with a close box at 180 it runs from 8 to 176.
      GfxRect title{f.caption_rect.left + 8, f.caption_rect.top, gfx_rect_empty(f.close_box) ? f.caption_rect.right - 4 : f.close_box.left - 4,
                    f.caption_rect.bottom};
      gfx_select_font(dc, ui.caption_font);
      gfx_set_back_mode(dc, bk::transparent);
      gfx_set_text_colour(dc, fore);
      gfx_draw_text(dc, r->text.data(), static_cast<std::int32_t>(r->text.size()), &title,
                    dt::left | dt::vcenter | dt::single_line);
      if (!gfx_rect_empty(f.close_box)) draw_close_box(dc, f.close_box, fore);
    }
  } else {
    std::int32_t inset = 0;
    if (r->style & ws::border) {
      gfx_frame_rect(dc, all, ui_system_colour(syscolour::window_frame));
      inset = 1;
    }
    // Each edge is drawn inside the one before it: with w = 100, a border leaves 1 to 99 and a
    // client edge then leaves 3 to 97.
    GfxRect rest{inset, inset, w - inset, h - inset};
    if (r->ex_style & ws_ex::client_edge) {
      gfx_edge(dc, rest, false, 2);
      rest = GfxRect{rest.left + 2, rest.top + 2, rest.right - 2, rest.bottom - 2};
    }
    if (r->ex_style & ws_ex::static_edge) gfx_frame_rect(dc, rest, ui_system_colour(syscolour::button_shadow));
  }
  if (!gfx_rect_empty(f.vbar)) ui_draw_scroll_bar(dc, r, sb::vert, f.vbar);
  if (!gfx_rect_empty(f.hbar)) ui_draw_scroll_bar(dc, r, sb::horz, f.hbar);
  // With both bars shown, neither covers the corner square where they meet.
  if (!gfx_rect_empty(f.vbar) && !gfx_rect_empty(f.hbar))
    gfx_fill_rect(dc, GfxRect{f.vbar.left, f.hbar.top, f.vbar.right, f.hbar.bottom}, ui_system_colour(syscolour::button_face));
  gfx_delete_dc(dc);
  ui_mark_screen_dirty(ui_get_window_rect(ui_get_top_level(window)));
}

void ui_flush_screen() {
  if (!ui.initialised) return;
  // Painting and frame drawing come before the test of screen_dirty because both can set it.
  ui_paint_now(0);
  for (WindowHandle w : std::vector<WindowHandle>(ui.zorder)) draw_dirty_frames(w);
  if (!ui.screen_dirty || !ui.desktop) return;
  ui_detach_screen_window(false);
  ui_attach_screen_window();
  // The area is copied and reset before the images are put together, so anything marked from here
  // on belongs to the next flush.
  GfxRect dirty = ui.screen_dirty_rect;
  ui.screen_dirty = false;
  ui.screen_dirty_rect = GfxRect{0, 0, 0, 0};
  gfx_save(ui.desktop);
  gfx_clip_rect(ui.desktop, dirty);
  // Windows below one that covers the whole area are hidden there, and so is the desktop.
  std::size_t first = 0;
  // The loop runs on after a match so that first ends at the highest covering window: if entries 1
  // and 3 both cover the area, drawing starts at 3.
  bool covered = false;
  for (std::size_t i = 0; i < ui.zorder.size(); ++i) {
    WindowRecord* r = ui_record(ui.zorder[i]);
    if (r && (r->style & ws::visible) && r->surface && r->rect.left <= dirty.left && r->rect.top <= dirty.top &&
        r->rect.right >= dirty.right && r->rect.bottom >= dirty.bottom) {
      first = i;
      covered = true;
    }
  }
  if (!covered) gfx_fill_rect(ui.desktop, dirty, ui_system_colour(syscolour::desktop));
  for (std::size_t i = first; i < ui.zorder.size(); ++i) {
    WindowRecord* r = ui_record(ui.zorder[i]);
    if (!r || !(r->style & ws::visible) || !r->surface) continue;
    if (!gfx_rect_intersect(r->rect, dirty, nullptr)) continue;
    if (ui.zorder[i] == ui.screen_window) continue;  // drawn on the screen already
    GfxSize size = gfx_dc_size(r->surface);
    // The whole image is passed; the clip set above limits the copy to the dirty area.
    gfx_blit(ui.desktop, r->rect.left, r->rect.top, r->surface, GfxRect{0, 0, size.width, size.height});
  }
  gfx_restore(ui.desktop);
  display_present(dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top);
}

bool ui_screenshot(const char* path) {
  if (!ui.initialised || !path) return false;
  ui_flush_screen();
  return gfx_write_pixels_png(display_pixels(), display_width(), display_height(), display_stride(), path);
}

bool ui_window_screenshot(WindowHandle window, const char* path) {
  // For a child, the image written is that of the top-level window holding it.
  WindowRecord* top = ui_record(ui_get_top_level(window));
  if (!top || !top->surface || !path) return false;
  ui_flush_screen();
  return gfx_write_png(top->surface, path);
}

GfxColour ui_screen_pixel(std::int32_t x, std::int32_t y) {
  if (!ui.initialised) return 0xFFFFFFFFu;
  // Each call brings the screen up to date first, so reading a pixel can run paint procedures.
  ui_flush_screen();
  return gfx_get_pixel(ui.desktop, x, y);
}
