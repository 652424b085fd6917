#pragma once
// How a line grid shows its lines in a list. A cell holds the value as its field stores it (a number
// with a point and no fixed decimals, a canonical date); a column shows it the way a screen shows a
// stored value of its field type: the type of the column's screen field, or, for a text screen field
// bound to a number field with fixed decimals (types "1" to "9"), the type of that data field in the
// dictionary (so a price column bound to a field of type "2" shows two decimals with the locale's
// decimal separator). Numbers (of a number type, or bound to a number field) are right-aligned.
// Nothing here changes a cell.
#include <cstdint>

#include "runtime/core/string_value.h"

struct LineGrid;

namespace grid_view {
constexpr std::uint16_t linked_only = 1;  // grid_view_widths: only the columns bound to a data field
}  // namespace grid_view

// The field type letter a column shows its cells with ("A" when nothing says otherwise).
char grid_column_type(const LineGrid* grid, std::uint16_t column);
// The cell as its column shows it, without blanks at either end (the trimmed cell itself when its
// value does not fit the column's format, blank for a blank cell); a work-stack text.
StringValue grid_display_cell(const LineGrid* grid, std::int16_t line, std::uint16_t column);
// The widest shown cell of each column over all lines into widths[0..column count - 1]; a column left
// out by flags, or blank on every line, gets 0.
void grid_view_widths(const LineGrid* grid, std::uint16_t flags, std::uint16_t* widths);
// One line as a row of text: the shown cells of the columns whose width is not 0, each fitted to that
// width (numbers right-aligned, other values left-aligned), two blanks apart, no blanks at the end.
// A work-stack text; empty for a line outside the grid.
StringValue grid_view_row(const LineGrid* grid, std::uint16_t line, const std::uint16_t* widths);
