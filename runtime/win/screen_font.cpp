/*
 * Keeps a stack of font descriptions and turns them into system fonts on demand. The stack holds
 * plain records, so pushing, popping and resetting create or delete no font. Fonts and bitmaps
 * made for controls are tracked apart from it in g_held, which owns them until the control gets a
 * replacement or is gone. apply_control_font joins the two parts: it makes a font from the top
 * record and puts it in g_held.
 */
#include "runtime/win/screen_font.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ui/ui.h"
#include "runtime/win/screen_size.h"

namespace {
FontSpec g_fonts[kScreenFontSlots];
std::uint16_t g_top = 0xFFFF;  // index of the top font; 0xFFFF while empty

// A font or picture made for one control. Entries of controls that are gone are released on the
// next call that holds something, and all of them at the end of the window layer.
struct HeldResource {
  WindowHandle control;
  GfxFont font;
  GfxBitmap bitmap;
};
std::vector<HeldResource> g_held;

void release_entry(const HeldResource& entry) {
  if (entry.font) gfx_delete_font(entry.font);
  if (entry.bitmap) gfx_delete_bitmap(entry.bitmap);
}

// Drops what was held for control (it gets a new font or picture, or it is gone).
void forget_control(WindowHandle control, bool fonts, bool bitmaps) {
  for (HeldResource& entry : g_held) {
    if (entry.control != control) continue;
    if (fonts && entry.font) {
      gfx_delete_font(entry.font);
      entry.font = 0;
    }
    if (bitmaps && entry.bitmap) {
      gfx_delete_bitmap(entry.bitmap);
      entry.bitmap = 0;
    }
  }
  // Only entries with neither handle left are dropped, so replacing a control's font keeps the
  // entry that holds its bitmap.
  g_held.erase(std::remove_if(g_held.begin(), g_held.end(),
                              [](const HeldResource& e) { return e.font == 0 && e.bitmap == 0; }),
               g_held.end());
}
}  // namespace

// The extra 1 and 3 are what create_gdi_font takes off again: metrics of 7 by 16 give an 8 by 19
// cell, which leads back to a 7 by 16 request. The same 8 by 19 is the answer while there is no
// default font to measure.
CellSize default_font_cell() {
  GfxFont font = ui_is_initialised() ? ui_default_font() : 0;
  if (!font || !gfx_is_initialised()) return CellSize{8, 19};
  GfxTextMetrics m = gfx_font_metrics(font);
  return CellSize{static_cast<std::uint16_t>(m.average_width + 1), static_cast<std::uint16_t>(m.height + 3)};
}

FontSpec font_spec_make(std::int16_t height, std::int16_t width, std::uint16_t weight, StringValue face) {
  FontSpec spec{};
  CellSize cell{0, 0};
  if (height == -1 || width == -1) cell = default_font_cell();
  spec.height = height == -1 ? static_cast<std::int16_t>(cell.height) : height;
  spec.width = width == -1 ? static_cast<std::int16_t>(cell.width) : width;
  spec.weight = weight == 0 ? 400 : (weight == 1 ? 700 : weight);
  // The spec starts zeroed and the face must be shorter than the array, so the copied name is
  // always followed by a terminating zero.
  if (face.pointer && face.length > 0 && face.length < sizeof spec.face) std::memcpy(spec.face, face.pointer, face.length);
  return spec;
}

ResultCode push_screen_font(std::int16_t height, std::int16_t width, std::uint16_t weight, StringValue face) {
  std::uint16_t next = g_top == 0xFFFF ? 0 : static_cast<std::uint16_t>(g_top + 1);
  // Tested before anything is written, so a full stack keeps its top font unchanged.
  if (next >= kScreenFontSlots) return rc::nothing;
  g_fonts[next] = font_spec_make(height, width, weight, face);
  g_top = next;
  return 0;
}

ResultCode select_screen_font(WindowHandle window, std::int16_t height, std::int16_t width, std::uint16_t weight,
                              StringValue face) {
  // Only height decides: with -1 the given width is ignored too, while a width of -1 beside a real
  // height is left to font_spec_make. On an 800 by 600 screen with 80 by 25 cells, no margins and
  // 20 % spacing, the height is 600 * 100 / 120 = 500, over 26 rows 19, and the width is 10.
  if (height == -1) {
    PixelSize screen = get_screen_size(window);
    TextGrid g = get_text_grid();
    std::int32_t row_count = g.rows + g.top_margin + 1;
    std::int32_t column_count = g.columns + 2 * g.left_margin;
    // A line spacing of -100 % or less would leave no room for a line at all.
    std::int32_t line_share = 100 + g.line_spacing;
    std::int32_t h = row_count > 0 && line_share > 0 ? (screen.height * 100 / line_share) / row_count : 0;
    std::int32_t w = column_count > 0 ? screen.width / column_count : 0;
    height = static_cast<std::int16_t>(h);
    width = static_cast<std::int16_t>(w);
  }
  return push_screen_font(height, width, weight, face);
}

ResultCode pop_screen_font(std::int16_t height, std::int16_t width) {
  if (g_top == 0xFFFF) return rc::nothing;
  if (g_top == 0) {
    g_top = 0xFFFF;
    return 0;
  }
  --g_top;
  // The uncovered font keeps its weight and face; only its cell size is replaced. Popping the last
  // font ignores both arguments.
  g_fonts[g_top].height = height;
  g_fonts[g_top].width = width;
  return 0;
}

bool current_screen_font(FontSpec* font) {
  if (g_top == 0xFFFF) return false;
  if (font) *font = g_fonts[g_top];
  return true;
}

std::uint16_t screen_font_depth() { return g_top == 0xFFFF ? 0 : static_cast<std::uint16_t>(g_top + 1); }

void reset_screen_fonts() { g_top = 0xFFFF; }

GfxFont create_gdi_font(const FontSpec& spec) {
  std::int32_t height = spec.height - 3;
  // Width 8 gives 7 and width 32 gives 30. A width of 0 or less is requested as 0, and the height
  // never goes below 1.
  std::int32_t width = spec.width > 0 ? spec.width - std::max(spec.width / 16, 1) : 0;
  GfxFontSpec request = gfx_font_spec(height > 0 ? height : 1, width > 0 ? width : 0, spec.weight, spec.face);
  return gfx_create_font(request);
}

GfxFont font_from_values(std::int16_t height, std::int16_t width, std::uint16_t weight, StringValue face) {
  return create_gdi_font(font_spec_make(height, width, weight, face));
}

ResultCode apply_control_font(WindowHandle control, std::uint16_t mode) {
  if (mode != 0 && mode != 2) return rc::data_error;
  release_control_resources(false);
  GfxFont font = 0;
  bool owned = false;
  if (mode == 0) {
    font = gfx_stock_font(stock::system_font);
  } else {
    FontSpec spec;
    if (current_screen_font(&spec)) {
      font = create_gdi_font(spec);
      // Stock fonts are not owned, so they must never reach g_held, whose entries get deleted.
      owned = font != 0;
    }
    if (!font) font = gfx_stock_font(stock::oem_fixed_font);
  }
  // The control receives the new font before forget_control deletes the old one, so it is not left
  // with a deleted font in between.
  ui_send_message(control, msg::set_font, font, 1);
  forget_control(control, true, false);
  if (owned) g_held.push_back(HeldResource{control, font, 0});
  return 0;
}

void hold_control_bitmap(WindowHandle control, GfxBitmap bitmap) {
  release_control_resources(false);
  // The control's earlier bitmap is deleted here, so it must no longer be in use. Passing 0 just
  // drops it.
  forget_control(control, false, true);
  if (bitmap) g_held.push_back(HeldResource{control, 0, bitmap});
}

void release_control_resources(bool everything) {
  std::vector<HeldResource> kept;
  for (const HeldResource& entry : g_held) {
    if (everything || !ui_is_window(entry.control))
      release_entry(entry);
    else
      kept.push_back(entry);
  }
  g_held.swap(kept);
}
