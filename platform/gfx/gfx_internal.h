#pragma once
// Records behind the gfx handles (internal to platform/gfx).
#include <cairo.h>

#include <string>
#include <vector>

#include "platform/gfx/gfx.h"

struct GfxSavedState {
  GfxFont font;
  GfxBrush brush;
  GfxColour pen;
  std::int32_t pen_width;
  GfxColour text, back;
  std::uint8_t back_mode;
  GfxRect clip;  // device pixels; kept for contexts whose drawing is pixel-exact (see GfxDcRecord)
  // A pixel-exact context gives cairo its clip and its move only when a drawing needs them:
  bool clip_set = true;    // cairo's clip lies within clip
  bool in_pixels = false;  // cairo's matrix is the identity, not the move by the origin
};

struct GfxDcRecord {
  bool used = false;
  cairo_surface_t* surface = nullptr;  // one reference held
  cairo_t* cr = nullptr;
  std::int32_t width = 0, height = 0;  // image pixels, or page points of a PDF
  bool image = true;                   // false: a PDF document
  // An RGB24 image whose user space is its pixels moved by (origin_x, origin_y) whole pixels, with
  // state.clip the clip in effect: solid fills of whole-pixel rectangles are written directly.
  bool pixel_exact = false;
  std::int32_t origin_x = 0, origin_y = 0;
  GfxSavedState state{};
  std::vector<GfxSavedState> saved;
};

struct GfxFontRecord {
  bool used = false;
  cairo_scaled_font_t* scaled = nullptr;  // one reference held
  GfxTextMetrics metrics{};
  std::string family;
  bool stock = false;
  // Pixels around a glyph's pen position on the baseline that no glyph's ink leaves (a text's ink
  // lies within left .. advance + right, top .. bottom of its baseline); ink_known false: not known.
  GfxRect ink{0, 0, 0, 0};
  bool ink_known = false;
  double max_advance = 0;  // the widest glyph's advance
};

struct GfxBrushRecord {
  bool used = false;
  GfxColour colour = 0;
  bool stock = false;
};

struct GfxBitmapRecord {
  bool used = false;
  cairo_surface_t* surface = nullptr;
};

// Handle tables: slot 0 is never used.
GfxDcRecord* gfx_dc_record(GfxDc dc);
GfxFontRecord* gfx_font_record(GfxFont font);
GfxBrushRecord* gfx_brush_record(GfxBrush brush);
GfxBitmapRecord* gfx_bitmap_record(GfxBitmap bitmap);
GfxDc gfx_new_dc();
GfxFont gfx_new_font();
GfxBrush gfx_new_brush();
GfxBitmap gfx_new_bitmap();
void gfx_free_dc_slot(GfxDc dc);
// How many live contexts draw on the surface.
std::int32_t gfx_dc_surface_users(const cairo_surface_t* surface);
// Destroys the spare cairo contexts kept for new sub-contexts on the surface (null: on every one).
void gfx_drop_spare_contexts(const cairo_surface_t* surface);
void gfx_free_font_slot(GfxFont font);
void gfx_free_brush_slot(GfxBrush brush);
void gfx_free_bitmap_slot(GfxBitmap bitmap);
// Frees every object of every table (shutdown).
void gfx_free_all_objects();
// Font cache release (shutdown) and the fontconfig set-up.
void gfx_font_cache_clear();
bool gfx_fonts_init(const char* config_path);
void gfx_fonts_shutdown();
// The font record in effect for a context (the system font when none is selected).
GfxFontRecord* gfx_dc_font(GfxDcRecord* dc);
// The context's cairo context in the context's own coordinates, its clip in effect.
cairo_t* gfx_cairo(GfxDcRecord* r);
// The cairo context of a pixel-exact context in the image's own pixels (identity matrix), with the
// context's clip in effect unless device_bounds, the pixels the drawing can touch, lie within it.
cairo_t* gfx_cairo_pixels(GfxDcRecord* r, GfxRect device_bounds);
// Sets a cairo source colour from a 0x00BBGGRR value.
void gfx_source_colour(cairo_t* cr, GfxColour colour);
// UTF-8 form of a Windows-1252 text.
std::string gfx_utf8(const char* text, std::int32_t length);
