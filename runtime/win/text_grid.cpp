/*
 * Holds the base and override grids and converts their columns and rows to pixels. Conversions
 * read the active grid and the current cell size at each call, so changing the grid or the screen
 * font changes later results. Positions are 1-based on both sides: the first column or row without
 * margins starts at pixel 1.
 */
#include "runtime/win/text_grid.h"

#include "platform/gfx/gfx.h"
#include "platform/ui/ui.h"
#include "runtime/win/screen_font.h"

namespace {
TextGrid g_base{80, 25, 0, 0, 0, 0};
TextGrid g_override{0, 0, 0, 0, 0, 0};

// The override's column count doubles as its on switch, so setting it to 0 brings the base grid
// back.
TextGrid& active() { return g_override.columns != 0 ? g_override : g_base; }

// count cell heights with the active grid's line spacing, rounded to the nearest pixel.
std::int32_t row_pixels(std::int32_t count) {
  // The product is taken in 64 bits because it can exceed 32. Three rows of 19 pixels at 10 %
  // spacing make 6270, plus 50 and divided by 100 gives 63; negative counts round the same way by
  // magnitude.
  std::int64_t scaled = static_cast<std::int64_t>(count) * get_cell_size().height * (100 + active().line_spacing);
  return static_cast<std::int32_t>(scaled >= 0 ? (scaled + 50) / 100 : -((-scaled + 50) / 100));
}

std::uint16_t u16(std::int32_t v) { return static_cast<std::uint16_t>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v)); }
}  // namespace

TextGrid set_text_grid(std::int16_t columns, std::int16_t rows, bool base) {
  if (base) {
    g_base.columns = columns;
    g_base.rows = rows;
    return get_text_grid();
  }
  // Copying the base first means that a -1 argument below leaves the base grid's value in the
  // override.
  if (g_override.left_margin == 0 && g_override.top_margin == 0 && g_override.line_spacing == 0) g_override = g_base;
  if (columns != -1) {
    g_override.columns = columns;
    if (columns == 0) g_override.left_margin = 0;
  }
  if (rows != -1) {
    g_override.rows = rows;
    if (rows == 0) {
      g_override.top_margin = 0;
      g_override.bottom_margin = 0;
      g_override.line_spacing = 0;
    }
  }
  return get_text_grid();
}

TextGrid set_grid_margins(std::int16_t left, std::int16_t top, std::int16_t bottom, std::int16_t spacing) {
  TextGrid& grid = active();
  if (left != -1) grid.left_margin = left;
  if (top != -1) grid.top_margin = top;
  if (bottom != -1) grid.bottom_margin = bottom;
  if (spacing != -1) grid.line_spacing = spacing;
  return g_base;
}

TextGrid get_text_grid() { return active(); }

void reset_text_grids() {
  g_base = TextGrid{80, 25, 0, 0, 0, 0};
  g_override = TextGrid{0, 0, 0, 0, 0, 0};
}

CellSize get_cell_size() {
  FontSpec font;
  // A stacked font of height 0 is passed over, so callers get the default cell instead of
  // zero-height rows.
  if (current_screen_font(&font) && font.height != 0) return CellSize{u16(font.width), u16(font.height)};
  return default_font_cell();
}

std::uint16_t columns_to_pixels(std::int16_t n) {
  const TextGrid& g = active();
  std::int32_t count = n == -1 ? g.columns + g.left_margin : n;
  return u16(count * get_cell_size().width);
}

std::uint16_t rows_to_pixels(std::int16_t n) {
  const TextGrid& g = active();
  return u16(row_pixels(n == -1 ? g.rows + g.top_margin + g.bottom_margin : n));
}

std::uint16_t column_to_x(std::int16_t c) {
  const TextGrid& g = active();
  std::int32_t width = get_cell_size().width;
  if (c == -1) return u16(g.columns * width + 1);
  // With a cell width of 8 and a left margin of 2, column 1 starts at 2 * 8 + 1 = 17.
  return u16((c + g.left_margin - 1) * width + 1);
}

std::uint16_t row_to_y(std::int16_t r) {
  const TextGrid& g = active();
  if (r == -1) return u16(row_pixels(g.rows) + 1);
  // The rows above are scaled together and rounded once, so rounding errors do not add up from row
  // to row.
  return u16(row_pixels(r + g.top_margin - 1) + 1);
}

std::uint16_t column_from_right_to_x(std::int16_t n) {
  const TextGrid& g = active();
  // Capping n at the column count keeps a large n from producing -1, which column_to_x would take
  // for the whole grid.
  std::int16_t keep = n < g.columns ? n : g.columns;
  return column_to_x(static_cast<std::int16_t>(g.columns - keep));
}

std::uint16_t row_from_bottom_to_y(std::int16_t n) {
  const TextGrid& g = active();
  return row_to_y(static_cast<std::int16_t>(g.rows + g.bottom_margin - n));
}
