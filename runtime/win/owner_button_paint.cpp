#include "runtime/win/owner_button_paint.h"

#include <array>

#include "platform/ui/ui.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/text_grid.h"

namespace {
constexpr char kCaptionFace[] = "Courier New";
constexpr std::int32_t kCaptionLimit = 384;

// Fonts made for captions, kept by cell size: painting a pad makes the same few sizes again and again.
struct CaptionFont {
  std::int32_t height, width;
  GfxFont font;
};
std::array<CaptionFont, 16> g_fonts{};
std::size_t g_next = 0;

GfxFont caption_font(std::int32_t height, std::int32_t width) {
  for (const CaptionFont& entry : g_fonts)
    if (entry.font && entry.height == height && entry.width == width) return entry.font;
  CaptionFont& slot = g_fonts[g_next];
  g_next = (g_next + 1) % g_fonts.size();
  if (slot.font) gfx_delete_font(slot.font);
  slot = CaptionFont{height, width,
                     font_from_values(static_cast<std::int16_t>(height), static_cast<std::int16_t>(width), 400,
                                      sv(kCaptionFace))};
  return slot.font;
}
}  // namespace

void fit_caption_font(const char* text, std::int32_t length, std::int32_t item_width, std::int32_t* height,
                      std::int32_t* width) {
  CellSize cell = get_cell_size();
  std::int32_t h = cell.height, w = cell.width;
  while (w > 1 && h > 4) {
    GfxFont font = caption_font(h, w);
    if (!font || gfx_font_text_extent(font, text, length).width <= item_width) break;
    w -= 1;
    h -= 2;
  }
  *height = h;
  *width = w;
}

void paint_owner_button(const DrawItem& item, GfxColour colour) {
  GfxDc dc = item.dc;
  const GfxRect& r = item.item_rect;
  bool whole = (item.action & oda::draw_entire) != 0;
  bool default_focus = (item.action & oda::focus) && (item.state & ods::default_);
  if (whole || default_focus) {
    GfxColour fill = colour == kNoButtonColour ? ui_system_colour(syscolour::button_face) : colour;
    GfxBrush brush = gfx_create_brush(fill);
    GfxBrush previous = gfx_select_brush(dc, brush);
    gfx_set_pen(dc, ui_system_colour(syscolour::window_frame), 1);
    gfx_round_rect(dc, r, 5, 5);
    gfx_select_brush(dc, previous);
    gfx_delete_brush(brush);

    char text[kCaptionLimit + 1];
    std::int32_t length = ui_get_text(item.item_window, text, sizeof text);
    if (length > 0) {
      std::int32_t height = 0, width = 0;
      fit_caption_font(text, length, r.right - r.left, &height, &width);
      GfxFont font = caption_font(height, width);
      GfxFont old_font = gfx_select_font(dc, font);
      gfx_set_back_mode(dc, bk::transparent);
      gfx_set_text_colour(dc, ui_system_colour(syscolour::button_text));
      GfxSize extent = gfx_text_extent(dc, text, length);
      GfxTextMetrics metrics = gfx_text_metrics(dc);
      std::int32_t x = r.left + (r.right - r.left - extent.width) / 2;
      std::int32_t y = r.bottom / 2 - metrics.height / 2;
      gfx_text_out(dc, x, y, text, length);
      gfx_select_font(dc, old_font);
    }
  }
  if ((item.action & oda::focus) && item.state == ods::focus) {
    GfxRect inner{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    gfx_focus_rect(dc, inner);
  }
}

void release_caption_fonts() {
  for (CaptionFont& entry : g_fonts) {
    if (entry.font) gfx_delete_font(entry.font);
    entry = CaptionFont{};
  }
  g_next = 0;
}
