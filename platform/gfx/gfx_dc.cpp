// Device contexts: a cairo context on an image surface, with the selected
// font, brush, pen and text colours; sub-contexts share their parent's image.
// A sub-context on a pixel-exact image keeps its clip and its move by whole
// pixels in its own record and gives them to cairo only when a drawing needs
// them (gfx_cairo, gfx_cairo_pixels): a drawing known to stay inside the clip
// in the image's own pixels (a round-cornered face, a caption) goes to cairo
// without either, as a plain cairo program drawing there would. The cairo
// context of a deleted sub-context on such an image is kept as a spare, reset
// to the image's pixels without a clip, for the next sub-context on the same
// image (painting makes and deletes one per window); a spare is dropped when
// no context draws on its image any more, so that it never keeps an image.
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <array>

#include "platform/gfx/gfx_internal.h"

namespace {

// Builds drawing contexts over cairo surfaces and keeps their settings. The creating calls hand a
// surface to wrap_surface, which fills a record, and later calls find that record by handle and
// give up when there is none. The font, brush, pen and colours are only stored here; drawing code
// reads them when it needs them. For pixel-exact images the record also holds the clip and origin
// in device pixels beside cairo's own, so that pixels can be written without cairo. Whatever
// narrows, saves or restores the clip must therefore change both.
GfxSavedState default_state() {
  GfxSavedState s{};
  s.font = 0;
  s.brush = gfx_stock_brush(stock::white_brush);
  s.pen = gfx_rgb(0, 0, 0);
  s.pen_width = 1;
  s.text = gfx_rgb(0, 0, 0);
  s.back = gfx_rgb(255, 255, 255);
  s.back_mode = bk::opaque;
  return s;
}

std::array<cairo_t*, 4> spares{};  // spare cairo contexts of sub-contexts on pixel-exact images

// A spare cairo context on the surface, taken out of the spares; null when there is none.
cairo_t* take_spare(cairo_surface_t* surface) {
  for (cairo_t*& spare : spares)
    if (spare && cairo_get_target(spare) == surface) {
      cairo_t* cr = spare;
      spare = nullptr;
      return cr;
    }
  return nullptr;
}

// Keeps the cairo context of a pixel-exact sub-context being deleted as a spare, reset to the
// image's pixels without a clip, when another context still draws on its image and a place is free.
bool keep_spare(GfxDcRecord* r) {
  if (!r->pixel_exact || !r->image || cairo_status(r->cr) != CAIRO_STATUS_SUCCESS ||
      gfx_dc_surface_users(r->surface) < 2)
    return false;
  for (cairo_t*& spare : spares) {
    if (spare) continue;
    for (std::size_t i = 0; i < r->saved.size(); ++i) cairo_restore(r->cr);
    cairo_reset_clip(r->cr);
    cairo_identity_matrix(r->cr);
    cairo_new_path(r->cr);
    spare = r->cr;
    return true;
  }
  return false;
}

// Wraps a surface (one reference handed over) in a new context, with the given cairo context on it
// or a new one.
GfxDc wrap_surface(cairo_surface_t* surface, cairo_t* cr = nullptr) {
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    if (cr) cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
  }
  GfxDc dc = gfx_new_dc();
  if (!dc) {
    if (cr) cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
  }
  GfxDcRecord* r = gfx_dc_record(dc);
  r->surface = surface;
  r->cr = cr ? cr : cairo_create(surface);
  r->state = default_state();
  r->image = cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE;
  if (r->image) {
    r->width = cairo_image_surface_get_width(surface);
    r->height = cairo_image_surface_get_height(surface);
    r->pixel_exact = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    r->state.clip = GfxRect{0, 0, r->width, r->height};
  }
  return dc;
}

// The clip a rectangle path gives in device pixels: cairo fills a rectangle given right to left or
// bottom to top as the one between its edges.
GfxRect device_clip(GfxRect rect, std::int32_t x, std::int32_t y) {
  // For example, {10, 0, 4, 5} moved by (100, 20) is first ordered to {4, 0, 10, 5} and becomes
  // {104, 20, 110, 25}.
  GfxRect r{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
            std::max(rect.top, rect.bottom)};
  return GfxRect{r.left + x, r.top + y, r.right + x, r.bottom + y};
}

// Gives cairo the context's clip (state.clip, in the image's pixels).
void set_clip(GfxDcRecord* r) {
  GfxSavedState& s = r->state;
  double dx = s.in_pixels ? 0 : -r->origin_x, dy = s.in_pixels ? 0 : -r->origin_y;
  cairo_rectangle(r->cr, s.clip.left + dx, s.clip.top + dy, s.clip.right - s.clip.left, s.clip.bottom - s.clip.top);
  cairo_clip(r->cr);
  s.clip_set = true;
}

bool within(GfxRect inner, GfxRect outer) {
  return gfx_rect_empty(inner) || (inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
                                   inner.bottom <= outer.bottom);
}

}  // namespace

cairo_t* gfx_cairo(GfxDcRecord* r) {
  GfxSavedState& s = r->state;
  if (!s.clip_set) set_clip(r);
  if (s.in_pixels) {
    if (r->origin_x || r->origin_y) cairo_translate(r->cr, r->origin_x, r->origin_y);
    s.in_pixels = false;
  }
  return r->cr;
}

cairo_t* gfx_cairo_pixels(GfxDcRecord* r, GfxRect device_bounds) {
  GfxSavedState& s = r->state;
  if (!s.clip_set && !within(device_bounds, s.clip)) set_clip(r);
  if (!s.in_pixels) {
    if (r->origin_x || r->origin_y) cairo_identity_matrix(r->cr);
    s.in_pixels = true;
  }
  return r->cr;
}

// Draws straight into the caller's memory, which must outlive this context and its sub-contexts.
// The stride must be exactly cairo's: at four bytes a pixel, a width of 10 needs 40.
GfxDc gfx_create_pixels_dc(std::uint32_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride) {
  if (!gfx_is_initialised() || !pixels || width <= 0 || height <= 0 ||
      stride != cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width))
    return 0;
  return wrap_surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                          CAIRO_FORMAT_RGB24, width, height, stride));
}

GfxDc gfx_create_memory_dc(std::int32_t width, std::int32_t height) {
  // The limit of 16384 a side keeps an image within 1 GiB (16384 * 16384 * 4 bytes).
  if (!gfx_is_initialised() || width <= 0 || height <= 0 || width > 16384 || height > 16384) return 0;
  GfxDc dc = wrap_surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (dc) {
    cairo_t* cr = gfx_dc_record(dc)->cr;
    // A new cairo image is all zero, which shows as black, so it is painted white.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  return dc;
}

// One user unit is one point, 1/72 inch.
GfxDc gfx_create_pdf_dc(const char* path, std::int32_t width_points, std::int32_t height_points) {
  if (!gfx_is_initialised() || !path || width_points <= 0 || height_points <= 0) return 0;
  GfxDc dc = wrap_surface(cairo_pdf_surface_create(path, width_points, height_points));
  if (dc) {
    gfx_dc_record(dc)->width = width_points;
    gfx_dc_record(dc)->height = height_points;
  }
  return dc;
}

GfxDc gfx_create_pdf_device_dc(const char* path, std::int32_t width, std::int32_t height, std::int32_t dpi_x,
                               std::int32_t dpi_y) {
  if (!gfx_is_initialised() || !path || width <= 0 || height <= 0 || dpi_x <= 0 || dpi_y <= 0) return 0;
  // Points per device unit: at 600 dpi the scale is 0.12, so a width of 4960 gives a page 595.2
  // points wide.
  double sx = 72.0 / dpi_x, sy = 72.0 / dpi_y;
  GfxDc dc = wrap_surface(cairo_pdf_surface_create(path, width * sx, height * sy));
  if (dc) {
    GfxDcRecord* r = gfx_dc_record(dc);
    r->width = width;
    r->height = height;
    // The page's device units become the user space; the matrix lasts across pages.
    cairo_scale(r->cr, sx, sy);
  }
  return dc;
}

bool gfx_pdf_next_page(GfxDc dc) {
  GfxDcRecord* r = gfx_dc_record(dc);
  // Images have no pages to turn.
  if (!r || r->image) return false;
  cairo_show_page(r->cr);
  return cairo_status(r->cr) == CAIRO_STATUS_SUCCESS;
}

GfxDc gfx_create_sub_dc(GfxDc parent, std::int32_t x, std::int32_t y, GfxRect clip) {
  GfxDcRecord* p = gfx_dc_record(parent);
  if (!p) return 0;
  cairo_surface_t* surface = cairo_surface_reference(p->surface);
  // The parent's move: its origin on a pixel-exact image (cairo may not have it yet), else cairo's.
  double px = p->origin_x, py = p->origin_y;
  if (!p->pixel_exact) {
    px = py = 0;
    cairo_user_to_device(p->cr, &px, &py);
  }
  std::int32_t pw = p->width, ph = p->height;
  bool exact = p->pixel_exact;
  std::int32_t ox = p->origin_x, oy = p->origin_y;
  GfxDc dc = wrap_surface(surface, exact ? take_spare(surface) : nullptr);
  if (!dc) return 0;
  GfxDcRecord* r = gfx_dc_record(dc);
  r->width = pw;
  r->height = ph;
  r->pixel_exact = r->pixel_exact && exact;
  if (r->pixel_exact) {
    // Clip and move wait in the record until a drawing needs them in cairo.
    gfx_rect_intersect(device_clip(clip, ox, oy), r->state.clip, &r->state.clip);
    r->origin_x = ox + x;
    r->origin_y = oy + y;
    r->state.clip_set = false;
    r->state.in_pixels = true;
    return dc;
  }
  // The clip in the image's own space (the same rectangle as in the parent's, a shorter way for
  // cairo), then the one move to the context's origin.
  cairo_rectangle(r->cr, clip.left + px, clip.top + py, clip.right - clip.left, clip.bottom - clip.top);
  cairo_clip(r->cr);
  cairo_translate(r->cr, px + x, py + y);
  return dc;
}

void gfx_delete_dc(GfxDc dc) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r) return;
  if (!keep_spare(r)) cairo_destroy(r->cr);
  cairo_surface_t* surface = r->surface;
  bool image = r->image;
  gfx_free_dc_slot(dc);
  cairo_surface_flush(surface);
  if (gfx_dc_surface_users(surface) == 0) gfx_drop_spare_contexts(surface);
  if (!image && cairo_surface_get_reference_count(surface) == 1) cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
}

void gfx_drop_spare_contexts(const cairo_surface_t* surface) {
  for (cairo_t*& spare : spares)
    if (spare && (!surface || cairo_get_target(spare) == surface)) {
      cairo_destroy(spare);
      spare = nullptr;
    }
}

GfxSize gfx_dc_size(GfxDc dc) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r) return GfxSize{0, 0};
  return GfxSize{r->width, r->height};
}

void gfx_blit(GfxDc destination, std::int32_t x, std::int32_t y, GfxDc source, GfxRect source_rect) {
  GfxDcRecord* d = gfx_dc_record(destination);
  GfxDcRecord* s = gfx_dc_record(source);
  if (!d || !s || gfx_rect_empty(source_rect)) return;
  cairo_surface_flush(s->surface);
  cairo_t* cr = gfx_cairo(d);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, s->surface, x - source_rect.left, y - source_rect.top);
  cairo_rectangle(cr, x, y, source_rect.right - source_rect.left, source_rect.bottom - source_rect.top);
  cairo_fill(cr);
  cairo_restore(cr);
}

GfxColour gfx_get_pixel(GfxDc dc, std::int32_t x, std::int32_t y) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r || !r->image) return 0xFFFFFFFFu;
  double dx = x + r->origin_x, dy = y + r->origin_y;
  if (!r->pixel_exact) {
    dx = x;
    dy = y;
    cairo_user_to_device(r->cr, &dx, &dy);
  }
  std::int32_t ix = static_cast<std::int32_t>(dx), iy = static_cast<std::int32_t>(dy);
  cairo_surface_flush(r->surface);
  std::int32_t w = cairo_image_surface_get_width(r->surface);
  std::int32_t h = cairo_image_surface_get_height(r->surface);
  if (ix < 0 || iy < 0 || ix >= w || iy >= h) return 0xFFFFFFFFu;
  const unsigned char* data = cairo_image_surface_get_data(r->surface);
  std::int32_t stride = cairo_image_surface_get_stride(r->surface);
  std::uint32_t pixel = *reinterpret_cast<const std::uint32_t*>(data + iy * stride + ix * 4);
  return gfx_rgb(static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                 static_cast<std::uint8_t>(pixel));
}

// Writes the whole shared image, even when called on a sub-context.
bool gfx_write_png(GfxDc dc, const char* path) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r || !r->image || !path) return false;
  cairo_surface_flush(r->surface);
  return cairo_surface_write_to_png(r->surface, path) == CAIRO_STATUS_SUCCESS;
}

bool gfx_write_pixels_png(const std::uint32_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                          const char* path) {
  if (!pixels || width <= 0 || height <= 0 || !path ||
      stride != cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width))
    return false;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels)), CAIRO_FORMAT_RGB24, width, height, stride);
  bool ok = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

void gfx_clip_rect(GfxDc dc, GfxRect rect) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r) return;
  if (r->pixel_exact) {
    gfx_rect_intersect(device_clip(rect, r->origin_x, r->origin_y), r->state.clip, &r->state.clip);
    if (!r->state.clip_set) return;  // cairo gets the whole clip when a drawing needs it
  }
  cairo_t* cr = gfx_cairo(r);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_clip(cr);
}

void gfx_save(GfxDc dc) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r) return;
  cairo_save(r->cr);
  // The stored state includes the device clip, so this stack must stay level with cairo's.
  r->saved.push_back(r->state);
}

void gfx_restore(GfxDc dc) {
  GfxDcRecord* r = gfx_dc_record(dc);
  // A cairo_restore without a matching save would put the context into an error state that stops
  // all later drawing.
  if (!r || r->saved.empty()) return;
  cairo_restore(r->cr);
  r->state = r->saved.back();
  r->saved.pop_back();
}

// Returns the previous handle so that the caller can put it back. No reference is taken; if the
// handle has no record when text is drawn, gfx_dc_font uses the system font.
GfxFont gfx_select_font(GfxDc dc, GfxFont font) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r) return 0;
  GfxFont previous = r->state.font;
  r->state.font = font;
  return previous;
}

GfxBrush gfx_select_brush(GfxDc dc, GfxBrush brush) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r) return 0;
  GfxBrush previous = r->state.brush;
  r->state.brush = brush;
  return previous;
}

void gfx_set_pen(GfxDc dc, GfxColour colour, std::int32_t width) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r) return;
  r->state.pen = colour;
  // Width 0 means no outline: shapes are only filled and lines are not drawn.
  r->state.pen_width = width < 0 ? 0 : width;
}

GfxColour gfx_set_text_colour(GfxDc dc, GfxColour colour) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r) return 0;
  GfxColour previous = r->state.text;
  r->state.text = colour;
  return previous;
}

GfxColour gfx_set_back_colour(GfxDc dc, GfxColour colour) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r) return 0;
  GfxColour previous = r->state.back;
  r->state.back = colour;
  return previous;
}

std::uint8_t gfx_set_back_mode(GfxDc dc, std::uint8_t mode) {
  GfxDcRecord* r = gfx_dc_record(dc);
  if (!r) return 0;
  std::uint8_t previous = r->state.back_mode;
  r->state.back_mode = mode;
  return previous;
}
