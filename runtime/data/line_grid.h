#pragma once
// Line grids: the lines of a document being edited, as fixed-width text cells
// in one pool block (capacity x row width bytes, blank-filled), one row per
// line and one column per line field. The per-column arrays live in a second
// pool block; both carry owner tag 20. The current line and the line count
// are mirrored in _LNUM and _LLST whenever they change.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

namespace grid_mode {
constexpr std::uint8_t alone = 1;
constexpr std::uint8_t document = 2;  // the mode when MODE$ is absent
constexpr std::uint8_t navigation = 4;
}  // namespace grid_mode

constexpr std::uint16_t kGridDefaultCapacity = 100;
constexpr std::uint16_t kGridChangedBit = 32;  // bit of _SCRSTAT: the grid changed since its reset
constexpr std::int16_t kGridCurrentLine = -1;

struct LineGrid {
  std::uint16_t* offsets;   // start of each column in a row
  std::uint16_t* widths;    // width of each column
  std::uint16_t* links;     // field number of the current data file the column is bound to, or 0
  std::uint16_t* sources;   // screen field a column copies (0 for an extra data field or expression column)
  std::uint16_t planned;    // columns reserved by grid_create
  std::uint16_t column_count;
  std::uint16_t row_width;  // sum of the column widths
  char* rows;               // the cell block, null until the last planned column is pushed
  std::uint16_t capacity;   // maximum number of lines
  std::uint16_t current_line;  // 1-based; 0 none; line count + 1 while a new line is entered
  std::uint16_t line_count;
  ResultCode error;         // 168 more columns than planned, 154 no cell block
  std::uint8_t mode;        // grid_mode
  std::uint8_t redraw;      // set to 3 whenever lines are added, removed or reset
  StringValue assignments;  // the assignment list (item i belongs to column i), inside the column block
  StringValue extras;       // the extra column list of grid_build, inside the column block
};

// Reserves the column arrays for planned columns and text_room bytes of list texts (capacity 0 means 100).
ResultCode grid_create(LineGrid* grid, std::uint16_t planned, std::uint16_t capacity, std::uint16_t text_room);
// Appends a column; the cell block is allocated when the last planned one arrives. 168 beyond the plan.
ResultCode grid_push_column(LineGrid* grid, std::uint16_t width, std::uint16_t link);
// Frees both blocks and clears the record.
void grid_free(LineGrid* grid);
// Mode number of a MODE$ text: 1 ALONE, 2 DOCUMENT, 4 NAVIGATION; 2 when empty or unknown.
std::uint8_t grid_mode_of(StringValue mode);

// The cell's text (pointing into the grid); empty for line 0, a line beyond the count or a bad column.
StringValue grid_cell(const LineGrid* grid, std::int16_t line, std::uint16_t column);
// Stores text left-aligned, blank-padded and cut to the column width; missing lines up to line are
// added blank. 168 (nothing changes) for a line outside 1..capacity or a column outside the grid.
ResultCode grid_set_cell(LineGrid* grid, std::int16_t line, std::uint16_t column, StringValue text);
// Column of "_GRIDn", else of the screen field of that name (through the grid's screen access); 0 when none.
std::uint16_t grid_column_by_name(const LineGrid* grid, StringValue name);
// grid_cell of the column named as grid_column_by_name does.
StringValue grid_cell_by_name(const LineGrid* grid, StringValue name, std::int16_t line);
// Whether every cell of the line is blank (lines outside the count are blank).
bool grid_line_is_blank(const LineGrid* grid, std::uint16_t line);

// Makes line (0..line count + 1) current and mirrors it in _LNUM; 168 outside.
ResultCode grid_set_current_line(LineGrid* grid, std::uint16_t line);
// n > 0 inserts n blank lines at the current line (later rows move down); n < 0 removes -n lines from
// the current line on (later rows move up, the freed rows are blanked). 163 when the count would drop
// below 0 or exceed the capacity; 168 for a delete without a current line.
ResultCode grid_change_lines(LineGrid* grid, std::int16_t n);
ResultCode grid_insert_lines(LineGrid* grid, std::int16_t n);
ResultCode grid_delete_lines(LineGrid* grid, std::int16_t n);
// text = condition "," statements: when the condition is true, grid_change_lines(n) and then the
// statements run. 0 when the condition is false; else the first failure.
ResultCode grid_conditional_lines(std::int16_t n, LineGrid* grid, StringValue text);
// Removes blank last lines while two or more lines remain; the current line ends on the last line.
void grid_trim(LineGrid* grid);
// Empties the grid: current line 0, line count 0, redraw flags set, bit 32 of _SCRSTAT cleared.
void grid_reset(LineGrid* grid);
// Mirrors the current line and the count into _LNUM and _LLST.
void grid_mirror(const LineGrid* grid);
