#include "runtime/win/owner_button_paint.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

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
std::array<CaptionFont, 32> g_fonts{};
std::size_t g_next = 0;

// Fitted captions, kept by text, button width and starting cell: a pad repaints the same captions
// on the same buttons, and fitting measures a caption once per size it tries.
struct FittedCaption {
  std::string text;
  std::int32_t item_width = 0, cell_height = 0, cell_width = 0;
  std::int32_t height = 0, width = 0, advance = 0;  // advance: the caption's width in the fitted font
  bool used = false;
};
std::array<FittedCaption, 96> g_fitted{};
std::size_t g_next_fitted = 0;

// Corners of a face that the rounded outline leaves unpainted (pixels), whatever the button's size.
constexpr std::int32_t kCornerSide = 6;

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

namespace {
const FittedCaption& fitted_caption(const char* text, std::int32_t length, std::int32_t item_width) {
  CellSize cell = get_cell_size();
  std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
  for (const FittedCaption& entry : g_fitted)
    if (entry.used && entry.item_width == item_width && entry.cell_height == cell.height &&
        entry.cell_width == cell.width && entry.text.size() == n && std::memcmp(entry.text.data(), text, n) == 0)
      return entry;
  std::int32_t h = cell.height, w = cell.width, advance = 0;
  while (true) {
    GfxFont font = caption_font(h, w);
    advance = font ? gfx_font_text_extent(font, text, length).width : 0;
    if (!(w > 1 && h > 4) || !font || advance <= item_width) break;
    w -= 1;
    h -= 2;
  }
  FittedCaption& slot = g_fitted[g_next_fitted];
  g_next_fitted = (g_next_fitted + 1) % g_fitted.size();
  slot.text.assign(text, n);
  slot.item_width = item_width;
  slot.cell_height = cell.height;
  slot.cell_width = cell.width;
  slot.height = h;
  slot.width = w;
  slot.advance = advance;
  slot.used = true;
  return slot;
}

// The background in the corners the rounded outline leaves, as a plain fill of the whole face had it.
void fill_corners(GfxDc dc, const GfxRect& r, GfxBrush background) {
  std::int32_t side_x = std::min(kCornerSide, r.right - r.left), side_y = std::min(kCornerSide, r.bottom - r.top);
  const GfxRect corners[] = {GfxRect{r.left, r.top, r.left + side_x, r.top + side_y},
                             GfxRect{r.right - side_x, r.top, r.right, r.top + side_y},
                             GfxRect{r.left, r.bottom - side_y, r.left + side_x, r.bottom},
                             GfxRect{r.right - side_x, r.bottom - side_y, r.right, r.bottom}};
  gfx_fill_rects_brush(dc, corners, 4, background);
}
}  // namespace

void fit_caption_font(const char* text, std::int32_t length, std::int32_t item_width, std::int32_t* height,
                      std::int32_t* width) {
  const FittedCaption& fitted = fitted_caption(text, length, item_width);
  *height = fitted.height;
  *width = fitted.width;
}

void paint_owner_button(const DrawItem& item, GfxColour colour) {
  GfxDc dc = item.dc;
  const GfxRect& r = item.item_rect;
  bool whole = (item.action & oda::draw_entire) != 0;
  bool default_focus = (item.action & oda::focus) && (item.state & ods::default_);
  if (whole || default_focus) {
    // Every pixel of the face is painted here, so the button need not be filled before.
    if (whole) {
      ui_set_owner_paints_face(item.item_window, true);
      fill_corners(dc, r, item.background);
    }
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
      const FittedCaption& fitted = fitted_caption(text, length, r.right - r.left);
      GfxFont font = caption_font(fitted.height, fitted.width);
      GfxFont old_font = gfx_select_font(dc, font);
      gfx_set_back_mode(dc, bk::transparent);
      gfx_set_text_colour(dc, ui_system_colour(syscolour::button_text));
      GfxSize extent = font ? GfxSize{fitted.advance, 0} : gfx_text_extent(dc, text, length);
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
  for (FittedCaption& entry : g_fitted) entry = FittedCaption{};
  g_next_fitted = 0;
}
