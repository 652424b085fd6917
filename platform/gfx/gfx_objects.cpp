// Handle tables of contexts, fonts, brushes and bitmaps, and start and end of gfx.
#include <cairo-ft.h>

#include "platform/gfx/gfx_internal.h"

namespace {

// Holds contexts, fonts, brushes and bitmaps in four tables whose index is the 16-bit handle, 0
// meaning none. A slot is taken, filled by its creator and released into a free list that is used
// first, so a released handle may come to name another object. Record pointers are good only until
// the next take, which can move the vector. Releasing resets a record without touching cairo, so
// owners drop their references first. Starting sets up fontconfig and the stock brushes; shutting
// down goes from objects to libraries.
template <typename Record>
struct HandleTable {
  std::vector<Record> records;
  std::vector<std::uint16_t> free_slots;

  Record* get(std::uint16_t handle) {
    if (handle == 0 || handle >= records.size() || !records[handle].used) return nullptr;
    return &records[handle];
  }
  std::uint16_t take() {
    if (records.empty()) records.resize(1);
    std::uint16_t handle;
    if (!free_slots.empty()) {
      handle = free_slots.back();
      free_slots.pop_back();
    } else {
      // At 65535 records the table is full; the highest handle is 65534.
      if (records.size() >= 0xFFFF) return 0;
      handle = static_cast<std::uint16_t>(records.size());
      records.emplace_back();
    }
    records[handle] = Record{};
    records[handle].used = true;
    return handle;
  }
  void release(std::uint16_t handle) {
    // A second release finds the slot unused and stops, so a handle cannot stand in the free list
    // twice.
    if (!get(handle)) return;
    records[handle] = Record{};
    free_slots.push_back(handle);
  }
  std::int32_t live() const {
    std::int32_t n = 0;
    for (const Record& r : records) n += r.used ? 1 : 0;
    return n;
  }
  void clear() {
    records.clear();
    records.shrink_to_fit();
    free_slots.clear();
    free_slots.shrink_to_fit();
  }
};

HandleTable<GfxDcRecord> dcs;
HandleTable<GfxFontRecord> fonts;
HandleTable<GfxBrushRecord> brushes;
HandleTable<GfxBitmapRecord> bitmaps;
bool initialised = false;

// Stock brushes take handles 1 to 5 in the order of stock:: numbers 0 to 4.
const GfxColour stock_brush_colours[5] = {gfx_rgb(255, 255, 255), gfx_rgb(192, 192, 192), gfx_rgb(128, 128, 128),
                                          gfx_rgb(64, 64, 64), gfx_rgb(0, 0, 0)};

}  // namespace

GfxDcRecord* gfx_dc_record(GfxDc dc) { return dcs.get(dc); }
GfxFontRecord* gfx_font_record(GfxFont font) { return fonts.get(font); }
GfxBrushRecord* gfx_brush_record(GfxBrush brush) { return brushes.get(brush); }
GfxBitmapRecord* gfx_bitmap_record(GfxBitmap bitmap) { return bitmaps.get(bitmap); }
GfxDc gfx_new_dc() { return dcs.take(); }
GfxFont gfx_new_font() { return fonts.take(); }
GfxBrush gfx_new_brush() { return brushes.take(); }
GfxBitmap gfx_new_bitmap() { return bitmaps.take(); }
void gfx_free_dc_slot(GfxDc dc) { dcs.release(dc); }
void gfx_free_font_slot(GfxFont font) { fonts.release(font); }
void gfx_free_brush_slot(GfxBrush brush) { brushes.release(brush); }
void gfx_free_bitmap_slot(GfxBitmap bitmap) { bitmaps.release(bitmap); }

std::int32_t gfx_dc_surface_users(const cairo_surface_t* surface) {
  std::int32_t n = 0;
  for (const GfxDcRecord& r : dcs.records) n += r.used && r.surface == surface ? 1 : 0;
  return n;
}

void gfx_free_all_objects() {
  gfx_drop_spare_contexts(nullptr);
  for (GfxDcRecord& r : dcs.records) {
    if (!r.used) continue;
    cairo_destroy(r.cr);
    cairo_surface_destroy(r.surface);
  }
  // References are dropped here because clear does not do it; stock fonts go too, which
  // gfx_delete_font refuses.
  for (GfxFontRecord& r : fonts.records)
    if (r.used && r.scaled) cairo_scaled_font_destroy(r.scaled);
  for (GfxBitmapRecord& r : bitmaps.records)
    if (r.used && r.surface) cairo_surface_destroy(r.surface);
  dcs.clear();
  fonts.clear();
  brushes.clear();
  bitmaps.clear();
}

bool gfx_init(const char* config_path) {
  if (initialised) return true;
  if (!gfx_fonts_init(config_path)) return false;
  // These must be the first takes from an empty brush table, since gfx_stock_brush computes a
  // handle as the number plus one: 4 gives 5.
  for (GfxColour colour : stock_brush_colours) {
    GfxBrush brush = brushes.take();
    brushes.get(brush)->colour = colour;
    brushes.get(brush)->stock = true;
  }
  initialised = true;
  return true;
}

void gfx_shutdown() {
  if (!initialised) return;
  // cairo's static data may be reset only once its objects are gone, so handles go first, then
  // cached fonts and fontconfig.
  gfx_free_all_objects();
  gfx_font_cache_clear();
  gfx_fonts_shutdown();
  cairo_debug_reset_static_data();
  initialised = false;
}

bool gfx_is_initialised() { return initialised; }

std::int32_t gfx_live_objects() {
  // Stock fonts and brushes are left out, so the count returns to 0 once callers have deleted what
  // they created.
  std::int32_t n = dcs.live() + bitmaps.live();
  for (const GfxFontRecord& r : fonts.records) n += r.used && !r.stock ? 1 : 0;
  for (const GfxBrushRecord& r : brushes.records) n += r.used && !r.stock ? 1 : 0;
  return n;
}

GfxBrush gfx_create_brush(GfxColour colour) {
  GfxBrush brush = brushes.take();
  // The top byte is cleared, so a brush's colour cannot equal the 0xFFFFFFFF that gfx_brush_colour
  // returns for an unknown handle.
  if (brush) brushes.get(brush)->colour = colour & 0xFFFFFF;
  return brush;
}

void gfx_delete_brush(GfxBrush brush) {
  GfxBrushRecord* r = brushes.get(brush);
  if (r && !r->stock) brushes.release(brush);
}

GfxBrush gfx_stock_brush(std::uint16_t which) {
  if (which > stock::black_brush || !initialised) return 0;
  return static_cast<GfxBrush>(which + 1);
}

GfxColour gfx_brush_colour(GfxBrush brush) {
  GfxBrushRecord* r = brushes.get(brush);
  return r ? r->colour : 0xFFFFFFFFu;
}

void gfx_source_colour(cairo_t* cr, GfxColour colour) {
  // cairo takes channels from 0 to 1: 192 becomes about 0.753.
  cairo_set_source_rgb(cr, gfx_red(colour) / 255.0, gfx_green(colour) / 255.0, gfx_blue(colour) / 255.0);
}
