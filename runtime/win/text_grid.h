#pragma once
// The character-cell grid that every screen is laid out on (80 x 25 at start),
// and its conversion to pixels through the cell size of the current screen
// font. Two grids: the base grid and an override grid that forms switch on
// for their own size. Sizes are unsigned 16-bit pixels; -1 arguments mean
// "the whole grid" as each function says.
#include <cstdint>

struct TextGrid {
  std::int16_t columns;
  std::int16_t rows;
  std::int16_t left_margin;    // extra columns on the left
  std::int16_t top_margin;     // extra rows at the top
  std::int16_t bottom_margin;  // extra rows at the bottom
  std::int16_t line_spacing;   // extra line height in percent of the cell height
};

struct CellSize {
  std::uint16_t width;
  std::uint16_t height;
};

// Base grid (base true): columns and rows. Override grid: copies the base first when its margins and
// spacing are 0; columns other than -1 are stored (0 also clears the left margin and switches the
// override off), rows other than -1 are stored (0 also clears top, bottom and spacing). Returns the active grid.
TextGrid set_text_grid(std::int16_t columns, std::int16_t rows, bool base);
// Stores each argument that is not -1 into the active grid; returns the base grid.
TextGrid set_grid_margins(std::int16_t left, std::int16_t top, std::int16_t bottom, std::int16_t spacing);
// The override grid while its columns are non-zero, else the base grid.
TextGrid get_text_grid();
// Back to 80 x 25 without margins and no override (start-up state; also for tests).
void reset_text_grids();
// The current screen font's cell, or the default font's (average width + 1, height + 3).
CellSize get_cell_size();
// n cell widths; -1: (columns + left margin) cell widths.
std::uint16_t columns_to_pixels(std::int16_t n);
// n cell heights with the line spacing, rounded; -1: rows + top + bottom margin rows.
std::uint16_t rows_to_pixels(std::int16_t n);
// x of 1-based column c: (c + left margin - 1) x width + 1; -1: columns x width + 1.
std::uint16_t column_to_x(std::int16_t c);
// y of 1-based row r: rows_to_pixels(r + top margin - 1) + 1; -1: rows_to_pixels(rows) + 1.
std::uint16_t row_to_y(std::int16_t r);
// column_to_x(columns - min(n, columns)).
std::uint16_t column_from_right_to_x(std::int16_t n);
// row_to_y(rows + bottom margin - n).
std::uint16_t row_from_bottom_to_y(std::int16_t n);
