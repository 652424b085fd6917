#pragma once
// Gfx: device contexts over cairo image surfaces and PDF documents, fonts resolved through
// fontconfig, text output and measurement, brushes, rectangles, bitmaps,
// clipping and PNG writing. Objects are small integer handles (0 = none), as
// in the window system the runtime was written for: the creator owns them and
// deletes them. Texts are Windows-1252 bytes; they are converted to UTF-8 for
// drawing. Colours are 0x00BBGGRR values (red in the low byte).
#include <cstdint>

using GfxDc = std::uint16_t;
using GfxFont = std::uint16_t;
using GfxBrush = std::uint16_t;
using GfxBitmap = std::uint16_t;
using GfxColour = std::uint32_t;

struct GfxRect {
  std::int32_t left, top, right, bottom;  // right and bottom are exclusive
};
struct GfxPoint {
  std::int32_t x, y;
};
struct GfxSize {
  std::int32_t width, height;
};

// A font request: the fields the runtime's screen fonts carry.
struct GfxFontSpec {
  std::int32_t height;   // character cell height in pixels (ascent + descent); 0: 16
  std::int32_t width;    // average character width in pixels; 0: the face's natural width
  std::int32_t weight;   // 400 normal, 700 bold (0: 400)
  bool italic;
  char face[32];         // face name, zero-terminated; empty: the default face
};

// Text metrics of the font selected into a context.
struct GfxTextMetrics {
  std::int32_t height;         // ascent + descent
  std::int32_t ascent;
  std::int32_t descent;
  std::int32_t average_width;  // width of "x"
  std::int32_t max_width;      // widest character advance ("W")
  std::int32_t weight;
};

// Flags of gfx_draw_text.
namespace dt {
constexpr std::uint32_t left = 0;
constexpr std::uint32_t center = 1;
constexpr std::uint32_t right = 2;
constexpr std::uint32_t vcenter = 4;
constexpr std::uint32_t bottom = 8;
constexpr std::uint32_t word_break = 0x10;
constexpr std::uint32_t single_line = 0x20;
constexpr std::uint32_t no_clip = 0x100;
constexpr std::uint32_t calc_rect = 0x400;
}  // namespace dt

// Background modes.
namespace bk {
constexpr std::uint8_t transparent = 1;
constexpr std::uint8_t opaque = 2;
}  // namespace bk

// Stock objects (never deleted).
namespace stock {
constexpr std::uint16_t white_brush = 0;
constexpr std::uint16_t light_gray_brush = 1;
constexpr std::uint16_t gray_brush = 2;
constexpr std::uint16_t dark_gray_brush = 3;
constexpr std::uint16_t black_brush = 4;
constexpr std::uint16_t oem_fixed_font = 10;
constexpr std::uint16_t system_font = 13;
constexpr std::uint16_t default_gui_font = 17;
}  // namespace stock

constexpr GfxColour gfx_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<GfxColour>(r) | (static_cast<GfxColour>(g) << 8) | (static_cast<GfxColour>(b) << 16);
}
constexpr std::uint8_t gfx_red(GfxColour c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t gfx_green(GfxColour c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t gfx_blue(GfxColour c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

// --- start and end ---------------------------------------------------------
// Loads our fontconfig file (config_path, or the built-in copy of platform/gfx/fonts.conf when null)
// so "Courier New" and "Lucida Console" resolve to Liberation Mono; false when fontconfig fails.
bool gfx_init(const char* config_path);
// Frees every object and the font caches, then resets cairo's and fontconfig's own caches
// (no cairo object may outlive it).
void gfx_shutdown();
bool gfx_is_initialised();

// --- device contexts -------------------------------------------------------
// A context drawing into caller-owned 0x00RRGGBB pixels (the display's frame buffer).
GfxDc gfx_create_pixels_dc(std::uint32_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride);
// A context owning its own image of the given size, cleared to white.
GfxDc gfx_create_memory_dc(std::int32_t width, std::int32_t height);
// A context on the same image as parent, origin moved to (x, y) of the parent and clipped to clip
// (parent coordinates; the parent's own clip does not carry over).
GfxDc gfx_create_sub_dc(GfxDc parent, std::int32_t x, std::int32_t y, GfxRect clip);
// A context drawing a PDF document of pages width x height points (1/72 inch), coordinates in
// points; deleting it finishes the file. 0 when the file cannot be created.
GfxDc gfx_create_pdf_dc(const char* path, std::int32_t width_points, std::int32_t height_points);
// A context drawing a PDF document whose pages are width x height device units at dpi_x and dpi_y
// units per inch (a printer's page); coordinates, fonts and sizes are in those units. 0 when the file
// cannot be created.
GfxDc gfx_create_pdf_device_dc(const char* path, std::int32_t width, std::int32_t height, std::int32_t dpi_x,
                               std::int32_t dpi_y);
// Ends the current page of a PDF context and starts the next one; false for other contexts.
bool gfx_pdf_next_page(GfxDc dc);
void gfx_delete_dc(GfxDc dc);
GfxSize gfx_dc_size(GfxDc dc);
// Copies the source context's rectangle to (x, y) of the destination.
void gfx_blit(GfxDc destination, std::int32_t x, std::int32_t y, GfxDc source, GfxRect source_rect);
// The colour of a pixel of the context's image (context coordinates); 0xFFFFFFFF outside.
GfxColour gfx_get_pixel(GfxDc dc, std::int32_t x, std::int32_t y);
// Writes the context's whole image as a PNG file; false on failure.
bool gfx_write_png(GfxDc dc, const char* path);
// Writes 0x00RRGGBB pixels as a PNG file; false on failure.
bool gfx_write_pixels_png(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                          std::int32_t stride, const char* path);

// --- state of a context ------------------------------------------------------
// Intersects the clip region with the rectangle.
void gfx_clip_rect(GfxDc dc, GfxRect rect);
// Saves and restores clip, font, colours and pen (nested).
void gfx_save(GfxDc dc);
void gfx_restore(GfxDc dc);
// Selects a font; returns the previous one (0 = the system font).
GfxFont gfx_select_font(GfxDc dc, GfxFont font);
// Selects the brush that fills rectangles, rounded rectangles and ellipses; returns the previous one.
GfxBrush gfx_select_brush(GfxDc dc, GfxBrush brush);
// The outline pen: colour and width in pixels (width 0: no outline).
void gfx_set_pen(GfxDc dc, GfxColour colour, std::int32_t width);
GfxColour gfx_set_text_colour(GfxDc dc, GfxColour colour);
GfxColour gfx_set_back_colour(GfxDc dc, GfxColour colour);
std::uint8_t gfx_set_back_mode(GfxDc dc, std::uint8_t mode);

// --- drawing ---------------------------------------------------------------
void gfx_fill_rect(GfxDc dc, GfxRect rect, GfxColour colour);
void gfx_fill_rect_brush(GfxDc dc, GfxRect rect, GfxBrush brush);
// Fills count rectangles with the brush, as as many gfx_fill_rect_brush calls do, in one pass.
void gfx_fill_rects_brush(GfxDc dc, const GfxRect* rects, std::int32_t count, GfxBrush brush);
// One-pixel outline inside the rectangle.
void gfx_frame_rect(GfxDc dc, GfxRect rect, GfxColour colour);
// Rectangle, rounded rectangle and ellipse filled with the selected brush and outlined with the pen.
void gfx_rectangle(GfxDc dc, GfxRect rect);
void gfx_round_rect(GfxDc dc, GfxRect rect, std::int32_t ellipse_width, std::int32_t ellipse_height);
void gfx_ellipse(GfxDc dc, GfxRect rect);
void gfx_polygon(GfxDc dc, const GfxPoint* points, std::int32_t count);
void gfx_line(GfxDc dc, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
// Dotted one-pixel rectangle showing the keyboard focus (drawn in inverted colours).
void gfx_focus_rect(GfxDc dc, GfxRect rect);
// Raised (sunken when false) 3-D edge of the given width inside the rectangle.
void gfx_edge(GfxDc dc, GfxRect rect, bool raised, std::int32_t width);

// --- text --------------------------------------------------------------------
// Draws length bytes at (x, y) = top-left of the text cell with the selected font and colours.
void gfx_text_out(GfxDc dc, std::int32_t x, std::int32_t y, const char* text, std::int32_t length);
// Draws text in a rectangle by dt:: flags (lines split at "\n", "\r\n"); returns the text height.
// With dt::calc_rect nothing is drawn and rect receives the size the text needs.
std::int32_t gfx_draw_text(GfxDc dc, const char* text, std::int32_t length, GfxRect* rect, std::uint32_t flags);
// Width and height of a one-line text in the selected font.
GfxSize gfx_text_extent(GfxDc dc, const char* text, std::int32_t length);
GfxTextMetrics gfx_text_metrics(GfxDc dc);

// --- fonts -----------------------------------------------------------------
// Creates a font (fontconfig chooses the real face); 0 when nothing matches.
GfxFont gfx_create_font(const GfxFontSpec& spec);
// Convenience: a font spec from its parts (face may be null).
GfxFontSpec gfx_font_spec(std::int32_t height, std::int32_t width, std::int32_t weight, const char* face);
void gfx_delete_font(GfxFont font);
GfxFont gfx_stock_font(std::uint16_t which);
// The family name fontconfig chose for a face request, e.g. "Liberation Mono" for "Courier New".
// Copies at most capacity - 1 bytes plus a zero; returns the length.
std::int32_t gfx_resolve_face(const char* face, std::int32_t weight, char* buffer, std::int32_t capacity);
// The family actually used by a font (as gfx_resolve_face).
std::int32_t gfx_font_family(GfxFont font, char* buffer, std::int32_t capacity);
GfxTextMetrics gfx_font_metrics(GfxFont font);
GfxSize gfx_font_text_extent(GfxFont font, const char* text, std::int32_t length);

// --- brushes ---------------------------------------------------------------
GfxBrush gfx_create_brush(GfxColour colour);
void gfx_delete_brush(GfxBrush brush);
GfxBrush gfx_stock_brush(std::uint16_t which);
GfxColour gfx_brush_colour(GfxBrush brush);

// --- bitmaps -----------------------------------------------------------------
// Loads a PNG or BMP file (by its content); 0 when unreadable. path is a UTF-8 OS path.
GfxBitmap gfx_load_bitmap(const char* path);
void gfx_delete_bitmap(GfxBitmap bitmap);
GfxSize gfx_bitmap_size(GfxBitmap bitmap);
// Draws the bitmap scaled into the rectangle.
void gfx_draw_bitmap(GfxDc dc, GfxBitmap bitmap, GfxRect rect);

// --- encoding ------------------------------------------------------------------
// Windows-1252 bytes to UTF-8 into buffer (capacity includes the zero); returns the UTF-8 length.
std::int32_t gfx_utf8_from_1252(const char* text, std::int32_t length, char* buffer, std::int32_t capacity);

// Rectangle helpers.
constexpr GfxRect gfx_rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  return GfxRect{left, top, right, bottom};
}
bool gfx_rect_intersect(GfxRect a, GfxRect b, GfxRect* out);
GfxRect gfx_rect_union(GfxRect a, GfxRect b);
bool gfx_rect_empty(GfxRect r);
bool gfx_rect_contains(GfxRect r, std::int32_t x, std::int32_t y);
// Number of live objects of each kind added up (for leak checks in tests).
std::int32_t gfx_live_objects();
