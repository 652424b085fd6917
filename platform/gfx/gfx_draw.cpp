// Shapes: filled and framed rectangles, rounded rectangles, ellipses,
// polygons, lines, focus rectangles and 3-D edges.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/gfx_internal.h"

namespace {

// Fills the current path with the selected brush (when any) and strokes it with the pen.
void fill_and_stroke(GfxDcRecord* r) {
  GfxBrushRecord* brush = gfx_brush_record(r->state.brush);
  if (brush) {
    gfx_source_colour(r->cr, brush->colour);
    if (r->state.pen_width > 0)
      cairo_fill_preserve(r->cr);
    else
      cairo_fill(r->cr);
  }
  if (r->state.pen_width > 0) {
    gfx_source_colour(r->cr, r->state.pen);
    cairo_set_line_width(r->cr, r->state.pen_width);
    if (r->pixel_exact && !r->state.in_pixels && (r->origin_x || r->origin_y)) {
      // The user space is the pixels moved by whole pixels: cairo holds the path in pixels already,
      // and a pen of the same width draws the same outline there, by a shorter way than through a
      // matrix. The context stays in the image's pixels until a drawing needs its own space.
      cairo_identity_matrix(r->cr);
      r->state.in_pixels = true;
    }
    cairo_stroke(r->cr);
  }
  cairo_new_path(r->cr);
}

// Path of a rectangle inset by half the pen so that the outline lies inside it.
void rect_path(GfxDcRecord* r, GfxRect rect, double inset) {
  cairo_rectangle(gfx_cairo(r), rect.left + inset, rect.top + inset, rect.right - rect.left - 2 * inset,
                  rect.bottom - rect.top - 2 * inset);
}

// Solid fills of whole-pixel rectangles on a pixel-exact image, written straight into its pixels:
// the very values cairo would write (an opaque colour covers each pixel whole), without the cost of a
// cairo fill, which dominates for the small rectangles windows fill by the hundred. The image is
// flushed and marked changed once for all of them. False when the context is not pixel-exact or its
// image cannot be written.
bool fill_pixels(GfxDcRecord* r, const GfxRect* rects, std::int32_t count, GfxColour colour) {
  if (!r->pixel_exact) return false;
  cairo_surface_flush(r->surface);
  unsigned char* data = cairo_image_surface_get_data(r->surface);
  if (!data) return false;
  std::int32_t stride = cairo_image_surface_get_stride(r->surface);
  const std::uint32_t pixel = 0xFF000000u | (static_cast<std::uint32_t>(gfx_red(colour)) << 16) |
                              (static_cast<std::uint32_t>(gfx_green(colour)) << 8) | gfx_blue(colour);
  GfxRect changed{0, 0, 0, 0};
  for (std::int32_t i = 0; i < count; ++i) {
    const GfxRect& rect = rects[i];
    GfxRect device{rect.left + r->origin_x, rect.top + r->origin_y, rect.right + r->origin_x, rect.bottom + r->origin_y};
    GfxRect area;
    if (!gfx_rect_intersect(device, r->state.clip, &area)) continue;
    changed = gfx_rect_union(changed, area);
    // The first row pixel by pixel, doubling what is written; the other rows as copies of it.
    std::size_t width = static_cast<std::size_t>(area.right - area.left);
    auto* first = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(area.top) * stride) + area.left;
    std::size_t done = std::min<std::size_t>(width, 8);
    std::fill(first, first + done, pixel);
    while (done < width) {
      std::size_t step = std::min(done, width - done);
      std::memcpy(first + done, first, step * sizeof(std::uint32_t));
      done += step;
    }
    for (std::int32_t y = area.top + 1; y < area.bottom; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride) + area.left;
      std::memcpy(row, first, width * sizeof(std::uint32_t));
    }
  }
  if (!gfx_rect_empty(changed))
    cairo_surface_mark_dirty_rectangle(r->surface, changed.left, changed.top, changed.right - changed.left,
                                       changed.bottom - changed.top);
  return true;
}

}  // namespace

void gfx_fill_rect(GfxDc dc, GfxRect rect, GfxColour colour) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r || gfx_rect_empty(rect)) return;
  if (fill_pixels(r, &rect, 1, colour)) return;
  cairo_t* cr = gfx_cairo(r);
  gfx_source_colour(cr, colour);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_fill(cr);
}

void gfx_fill_rect_brush(GfxDc dc, GfxRect rect, GfxBrush brush) {
  GfxBrushRecord* b = gfx_brush_record(brush);
  if (b) gfx_fill_rect(dc, rect, b->colour);
}

void gfx_fill_rects_brush(GfxDc dc, const GfxRect* rects, std::int32_t count, GfxBrush brush) {
  GfxDcRecord* r = gfx_dc_record(dc);
  GfxBrushRecord* b = gfx_brush_record(brush);
  if (!r || !b || !rects || count <= 0) return;
  if (fill_pixels(r, rects, count, b->colour)) return;
  for (std::int32_t i = 0; i < count; ++i) gfx_fill_rect(dc, rects[i], b->colour);
}

void gfx_frame_rect(GfxDc dc, GfxRect rect, GfxColour colour) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r || gfx_rect_empty(rect)) return;
  cairo_t* cr = gfx_cairo(r);
  gfx_source_colour(cr, colour);
  cairo_set_line_width(cr, 1);
  rect_path(r, rect, 0.5);
  cairo_stroke(r->cr);
}

void gfx_rectangle(GfxDc dc, GfxRect rect) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r || gfx_rect_empty(rect)) return;
  rect_path(r, rect, r->state.pen_width / 2.0);
  fill_and_stroke(r);
}

void gfx_round_rect(GfxDc dc, GfxRect rect, std::int32_t ellipse_width, std::int32_t ellipse_height) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r || gfx_rect_empty(rect)) return;
  double inset = r->state.pen_width / 2.0;
  double x = rect.left + inset, y = rect.top + inset;
  double w = rect.right - rect.left - 2 * inset, h = rect.bottom - rect.top - 2 * inset;
  double rx = std::min(std::max(ellipse_width, 0) / 2.0, w / 2), ry = std::min(std::max(ellipse_height, 0) / 2.0, h / 2);
  if (rx <= 0 || ry <= 0) {
    rect_path(r, rect, inset);
  } else {
    if (rx == ry) {
      // Round corners: plain arcs, without a scaled space for each. Every join of this outline is
      // smooth, so the join style draws nothing; a bevel tells cairo the outline stays within half
      // a pen of its path (a miter could reach ten pens out), so that the clip of a context the
      // outline lies within costs nothing. On a pixel-exact image the arcs are laid straight in its
      // pixels (cairo need not carry each point through a move), and as the outline stays inside
      // the rectangle, a clip holding the rectangle need not be given to cairo.
      if (r->pixel_exact) {
        x += r->origin_x;
        y += r->origin_y;
      }
      cairo_t* cr = r->pixel_exact ? gfx_cairo_pixels(r, GfxRect{rect.left + r->origin_x, rect.top + r->origin_y,
                                                                 rect.right + r->origin_x, rect.bottom + r->origin_y})
                                   : gfx_cairo(r);
      cairo_new_sub_path(cr);
      cairo_arc(cr, x + w - rx, y + ry, rx, -M_PI / 2, 0);
      cairo_arc(cr, x + w - rx, y + h - ry, rx, 0, M_PI / 2);
      cairo_arc(cr, x + rx, y + h - ry, rx, M_PI / 2, M_PI);
      cairo_arc(cr, x + rx, y + ry, rx, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
      fill_and_stroke(r);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      return;
    }
    cairo_t* cr = gfx_cairo(r);
    cairo_new_sub_path(cr);
    cairo_save(cr);
    cairo_translate(cr, x + w - rx, y + ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, -M_PI / 2, 0);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + w - rx, y + h - ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, M_PI / 2);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + rx, y + h - ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, M_PI / 2, M_PI);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + rx, y + ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, M_PI, 3 * M_PI / 2);
    cairo_restore(cr);
    cairo_close_path(cr);
  }
  fill_and_stroke(r);
}

void gfx_ellipse(GfxDc dc, GfxRect rect) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r || gfx_rect_empty(rect)) return;
  double inset = r->state.pen_width / 2.0;
  double w = rect.right - rect.left - 2 * inset, h = rect.bottom - rect.top - 2 * inset;
  if (w <= 0 || h <= 0) return;
  gfx_cairo(r);
  cairo_save(r->cr);
  cairo_translate(r->cr, rect.left + inset + w / 2, rect.top + inset + h / 2);
  cairo_scale(r->cr, w / 2, h / 2);
  cairo_arc(r->cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(r->cr);
  fill_and_stroke(r);
}

void gfx_polygon(GfxDc dc, const GfxPoint* points, std::int32_t count) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r || !points || count < 2) return;
  cairo_move_to(gfx_cairo(r), points[0].x, points[0].y);
  for (std::int32_t i = 1; i < count; ++i) cairo_line_to(r->cr, points[i].x, points[i].y);
  cairo_close_path(r->cr);
  fill_and_stroke(r);
}

void gfx_line(GfxDc dc, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r || r->state.pen_width <= 0) return;
  double offset = (r->state.pen_width % 2) ? 0.5 : 0.0;
  gfx_source_colour(gfx_cairo(r), r->state.pen);
  cairo_set_line_width(r->cr, r->state.pen_width);
  cairo_move_to(r->cr, x1 + offset, y1 + offset);
  cairo_line_to(r->cr, x2 + offset, y2 + offset);
  cairo_stroke(r->cr);
}

void gfx_focus_rect(GfxDc dc, GfxRect rect) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r || gfx_rect_empty(rect)) return;
  cairo_t* cr = gfx_cairo(r);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (std::int32_t x = rect.left; x < rect.right; x += 2) {
    cairo_rectangle(cr, x, rect.top, 1, 1);
    if (rect.bottom - 1 > rect.top) cairo_rectangle(cr, x, rect.bottom - 1, 1, 1);
  }
  for (std::int32_t y = rect.top + 2; y < rect.bottom - 1; y += 2) {
    cairo_rectangle(cr, rect.left, y, 1, 1);
    if (rect.right - 1 > rect.left) cairo_rectangle(cr, rect.right - 1, y, 1, 1);
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

void gfx_edge(GfxDc dc, GfxRect rect, bool raised, std::int32_t width) {
  const GfxColour light = gfx_rgb(255, 255, 255), face = gfx_rgb(227, 227, 227);
  const GfxColour shadow = gfx_rgb(160, 160, 160), dark = gfx_rgb(105, 105, 105);
  for (std::int32_t i = 0; i < width && !gfx_rect_empty(rect); ++i) {
    GfxColour top_left = raised ? (i == 0 ? light : face) : (i == 0 ? shadow : dark);
    GfxColour bottom_right = raised ? (i == 0 ? dark : shadow) : (i == 0 ? light : face);
    gfx_fill_rect(dc, GfxRect{rect.left, rect.top, rect.right, rect.top + 1}, top_left);
    gfx_fill_rect(dc, GfxRect{rect.left, rect.top, rect.left + 1, rect.bottom}, top_left);
    gfx_fill_rect(dc, GfxRect{rect.left, rect.bottom - 1, rect.right, rect.bottom}, bottom_right);
    gfx_fill_rect(dc, GfxRect{rect.right - 1, rect.top, rect.right, rect.bottom}, bottom_right);
    rect = GfxRect{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  }
}

bool gfx_rect_intersect(GfxRect a, GfxRect b, GfxRect* out) {
  GfxRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  bool any = r.left < r.right && r.top < r.bottom;
  if (out) *out = any ? r : GfxRect{0, 0, 0, 0};
  return any;
}

GfxRect gfx_rect_union(GfxRect a, GfxRect b) {
  if (gfx_rect_empty(a)) return b;
  if (gfx_rect_empty(b)) return a;
  return GfxRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

bool gfx_rect_empty(GfxRect r) { return r.left >= r.right || r.top >= r.bottom; }

bool gfx_rect_contains(GfxRect r, std::int32_t x, std::int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
