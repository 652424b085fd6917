/*
 * Keeps the lines of a document as fixed-width text rows in one block, with the column layout in
 * another. Control runs from grid_create, which reserves the layout, through one grid_push_column
 * per planned column, the last of which allocates the rows; until then the cell and line functions
 * find no rows to work on. After that, cells are read and written in place, and inserting or
 * deleting lines shifts whole rows. Changes to the current line or the line count end in
 * grid_mirror, so that expressions see the same numbers as the grid.
 */
#include "runtime/data/line_grid.h"

#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/grid_screen.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"

namespace {

constexpr OwnerTag kGridOwner = owner::screens;  // line grids share tag 20 with the screen records
// Offsets, widths, links and sources, laid end to end in that order; grid_create depends on this
// count to find where the list texts begin.
constexpr std::uint16_t kColumnArrays = 4;
// Parallel to kModeValues: NAVIGATION is item 3 here and item 3 there is 4. A new mode needs an
// entry at the same place in both lists.
constexpr char kModeNames[] = "ALONE,DOCUMENT,NAVIGATION";
constexpr char kModeValues[] = "1,2,4";

char* row_of(const LineGrid* grid, std::uint16_t line) {
  return grid->rows + static_cast<std::size_t>(line - 1) * grid->row_width;
}

// An empty range is allowed: grid_reset on a grid without lines passes 1 and 0, and nothing is
// written.
void blank_rows(LineGrid* grid, std::uint16_t first, std::uint16_t last) {
  if (!grid->rows || first > last) return;
  std::memset(row_of(grid, first), ' ', static_cast<std::size_t>(last - first + 1) * grid->row_width);
}

// Line number of an argument: -1 is the current line.
std::uint16_t line_of(const LineGrid* grid, std::int16_t line) {
  return line < 0 ? grid->current_line : static_cast<std::uint16_t>(line);
}

// For changes to content or line count. grid_trim and grid_reset set redraw themselves, because
// the first leaves the status bit as it is and the second clears it.
void mark_changed(LineGrid* grid) {
  grid->redraw = 3;
  state_word_flag(sysvar::scr_stat, kGridChangedBit, true);
}

ResultCode grid_failure(ResultCode code) { return record_error(1, origin::data_file, code, code); }

}  // namespace

ResultCode grid_create(LineGrid* grid, std::uint16_t planned, std::uint16_t capacity, std::uint16_t text_room) {
  // Any block pointers in the record are forgotten here, so a grid already in use must go through
  // grid_free first.
  std::memset(grid, 0, sizeof *grid);
  grid->capacity = capacity == 0 ? kGridDefaultCapacity : capacity;
  grid->mode = grid_mode::document;
  grid->planned = planned;
  // Three columns and 50 bytes of text need 3 * 4 * 2 + 50 = 74 bytes.
  std::uint32_t size = static_cast<std::uint32_t>(planned) * kColumnArrays * 2 + text_room;
  auto* block = static_cast<std::uint16_t*>(pool_alloc(kGridOwner, size == 0 ? 1 : size));
  if (!block) {
    grid->error = rc::unknown_block;
    return grid_failure(rc::unknown_block);
  }
  grid->offsets = block;
  grid->widths = block + planned;
  grid->links = block + 2 * planned;
  // grid_push_column fills the other three arrays but not this one; its entries must be set before
  // grid_column_by_name compares them.
  grid->sources = block + 3 * planned;
  // Both texts start with length 0 at the first byte behind the arrays, byte 24 for three columns.
  grid->assignments = StringValue{reinterpret_cast<const char*>(block + kColumnArrays * planned), 0};
  grid->extras = grid->assignments;
  return 0;
}

ResultCode grid_push_column(LineGrid* grid, std::uint16_t width, std::uint16_t link) {
  if (!grid->offsets || grid->column_count >= grid->planned) {
    grid->error = rc::data_out_of_bounds;
    return grid_failure(rc::data_out_of_bounds);
  }
  // Added in 32 bits so that a row wider than 65535 is noticed before it is stored in 16: 65000 +
  // 600 is refused, and no column has been added yet.
  std::uint32_t row_width = static_cast<std::uint32_t>(grid->row_width) + width;
  if (row_width > 0xFFFF) {
    grid->error = rc::data_out_of_bounds;
    return grid_failure(rc::data_out_of_bounds);
  }
  std::uint16_t column = grid->column_count++;
  // The new column starts where the row ended so far: widths 10 and 5 give offsets 0 and 10 and a
  // row width of 15.
  grid->offsets[column] = grid->row_width;
  grid->widths[column] = width;
  grid->links[column] = link;
  grid->row_width = static_cast<std::uint16_t>(row_width);
  if (grid->column_count < grid->planned) return 0;
  // The row width is final only now, so the rows cannot be sized earlier. 100 lines of 80 bytes
  // take 8000 bytes.
  std::uint32_t size = static_cast<std::uint32_t>(grid->capacity) * grid->row_width;
  grid->rows = static_cast<char*>(pool_alloc(kGridOwner, size == 0 ? 1 : size));
  if (!grid->rows) {
    grid->error = rc::unknown_block;
    return grid_failure(rc::unknown_block);
  }
  std::memset(grid->rows, ' ', size);
  return 0;
}

void grid_free(LineGrid* grid) {
  if (grid->rows) pool_free(kGridOwner, grid->rows);
  if (grid->offsets) pool_free(kGridOwner, grid->offsets);
  // Clearing the pointers makes a second call harmless. Texts obtained from grid_cell or held in
  // assignments and extras end with the blocks.
  std::memset(grid, 0, sizeof *grid);
}

std::uint8_t grid_mode_of(StringValue mode) {
  std::uint16_t n = list_find(sv(kModeNames), ',', text_trim(mode, trim::both));
  if (n == 0) return grid_mode::document;
  return static_cast<std::uint8_t>(list_item_int(sv(kModeValues), ',', n));
}

StringValue grid_cell(const LineGrid* grid, std::int16_t line, std::uint16_t column) {
  std::uint16_t n = line_of(grid, line);
  if (!grid->rows || n == 0 || n > grid->line_count || column == 0 || column > grid->column_count)
    return StringValue{"", 0};
  // The text has the full column width, trailing blanks included, and is not a copy: a later write
  // to the cell or a shift of rows shows through it.
  return StringValue{row_of(grid, n) + grid->offsets[column - 1], grid->widths[column - 1]};
}

ResultCode grid_set_cell(LineGrid* grid, std::int16_t line, std::uint16_t column, StringValue text) {
  // A null pointer marks a text that carries an error code; it is passed on before the grid is
  // touched.
  if (text.pointer == nullptr) return string_value_code(text);
  std::uint16_t n = line_of(grid, line);
  // Checked against the capacity, not the line count, because writing below the last line is a way
  // to add lines.
  if (!grid->rows || n == 0 || n > grid->capacity || column == 0 || column > grid->column_count)
    return grid_failure(rc::data_out_of_bounds);
  if (n > grid->line_count) {
    blank_rows(grid, static_cast<std::uint16_t>(grid->line_count + 1), n);
    grid->line_count = n;
    grid_mirror(grid);
  }
  char* cell = row_of(grid, n) + grid->offsets[column - 1];
  std::uint16_t width = grid->widths[column - 1];
  std::uint16_t count = text.length < width ? text.length : width;
  // memmove, because the text may itself be a piece of this row, as grid_cell returns it. In a
  // column of 8, a text of 12 bytes keeps its first 8 and one of 3 gets 5 blanks.
  std::memmove(cell, text.pointer, count);
  std::memset(cell + count, ' ', width - count);
  mark_changed(grid);
  return 0;
}

std::uint16_t grid_column_by_name(const LineGrid* grid, StringValue name) {
  constexpr std::string_view kPrefix = "_GRID";
  std::string_view view = sv_view(name);
  // A bare "_GRID", or one followed by anything but digits, is looked up as a screen field name
  // instead. "_GRID12" with only 5 columns gives 0 without trying that lookup.
  if (view.size() > kPrefix.size() && view.substr(0, kPrefix.size()) == kPrefix) {
    std::string_view digits = view.substr(kPrefix.size());
    bool all_digits = digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (all_digits) {
      std::int16_t n = text_to_int(StringValue{digits.data(), static_cast<std::uint16_t>(digits.size())});
      return (n >= 1 && n <= grid->column_count) ? static_cast<std::uint16_t>(n) : 0;
    }
  }
  std::uint16_t field = grid_screen_field_by_name(name);
  // Must leave here: 0 in sources marks columns that copy no screen field, and the loop would
  // match the first of them.
  if (field == 0) return 0;
  for (std::uint16_t c = 0; c < grid->column_count; ++c)
    if (grid->sources[c] == field) return static_cast<std::uint16_t>(c + 1);
  return 0;
}

StringValue grid_cell_by_name(const LineGrid* grid, StringValue name, std::int16_t line) {
  return grid_cell(grid, line, grid_column_by_name(grid, name));
}

bool grid_line_is_blank(const LineGrid* grid, std::uint16_t line) {
  if (!grid->rows || line == 0 || line > grid->line_count) return true;
  const char* row = row_of(grid, line);
  for (std::uint16_t i = 0; i < grid->row_width; ++i)
    if (row[i] != ' ') return false;
  return true;
}

ResultCode grid_set_current_line(LineGrid* grid, std::uint16_t line) {
  if (line > grid->line_count + 1 || line > grid->capacity) return grid_failure(rc::data_out_of_bounds);
  grid->current_line = line;
  grid_mirror(grid);
  return 0;
}

ResultCode grid_change_lines(LineGrid* grid, std::int16_t n) {
  if (n == 0) return 0;
  if (!grid->rows) return grid_failure(rc::data_out_of_bounds);
  std::int32_t count = static_cast<std::int32_t>(grid->line_count) + n;
  // The cell block holds capacity rows: a count beyond it has nowhere to go.
  if (count < 0 || count > grid->capacity) return grid_failure(rc::data_error);
  // Without a current line an insert goes to the top; a delete is refused further down.
  std::uint16_t at = grid->current_line == 0 ? 1 : grid->current_line;
  if (at > grid->line_count + 1) at = static_cast<std::uint16_t>(grid->line_count + 1);
  if (n > 0) {
    std::uint16_t moved = at <= grid->line_count ? static_cast<std::uint16_t>(grid->line_count - at + 1) : 0;
    if (moved > 0)
      std::memmove(row_of(grid, static_cast<std::uint16_t>(at + n)), row_of(grid, at),
                   static_cast<std::size_t>(moved) * grid->row_width);
    blank_rows(grid, at, static_cast<std::uint16_t>(at + n - 1));
  } else {
    std::uint16_t removed = static_cast<std::uint16_t>(-n);
    if (grid->current_line == 0 || grid->current_line > grid->line_count) return grid_failure(rc::data_out_of_bounds);
    if (at + removed - 1 > grid->line_count) return grid_failure(rc::data_error);
    std::uint16_t after = static_cast<std::uint16_t>(grid->line_count - (at + removed - 1));
    if (after > 0)
      std::memmove(row_of(grid, at), row_of(grid, static_cast<std::uint16_t>(at + removed)),
                   static_cast<std::size_t>(after) * grid->row_width);
    blank_rows(grid, static_cast<std::uint16_t>(count + 1), grid->line_count);
  }
  // The current line keeps its number: after an insert at it, it is the first new row; after
  // deleting the last lines, it is line count + 1.
  grid->line_count = static_cast<std::uint16_t>(count);
  mark_changed(grid);
  grid_mirror(grid);
  return 0;
}

ResultCode grid_insert_lines(LineGrid* grid, std::int16_t n) { return n > 0 ? grid_change_lines(grid, n) : rc::data_error; }

ResultCode grid_delete_lines(LineGrid* grid, std::int16_t n) { return n < 0 ? grid_change_lines(grid, n) : rc::data_error; }

ResultCode grid_conditional_lines(std::int16_t n, LineGrid* grid, StringValue text) {
  if (text.pointer == nullptr) return string_value_code(text);
  StringValue condition = list_item(text, ',', 1);
  StringValue statements = list_rest(text, ',');
  ResultCode truth = expression_condition(condition);
  if (result_is_error(truth)) return truth;
  if (truth != 1) return 0;
  // The lines change before the statements run, so these work on the new rows. If a statement
  // fails, the line change stays.
  ResultCode code = grid_change_lines(grid, n);
  if (code != 0) return code;
  if (statements.length == 0) return 0;
  return expression_execute(statements);
}

void grid_trim(LineGrid* grid) {
  while (grid->line_count >= 2 && grid_line_is_blank(grid, grid->line_count)) {
    --grid->line_count;
    grid->redraw = 3;
  }
  grid->current_line = grid->line_count;
  grid_mirror(grid);
}

void grid_reset(LineGrid* grid) {
  // Has to come before the count is cleared, which tells how many rows to blank. Columns and
  // blocks stay, so the grid can be filled again at once.
  blank_rows(grid, 1, grid->line_count);
  grid->current_line = 0;
  grid->line_count = 0;
  grid->redraw = 3;
  state_word_flag(sysvar::scr_stat, kGridChangedBit, false);
  grid_mirror(grid);
}

// Copies outward only; nothing here reads the two variables back into the grid.
void grid_mirror(const LineGrid* grid) {
  state_word_set(sysvar::lnum, static_cast<std::int16_t>(grid->current_line));
  state_word_set(sysvar::llst, static_cast<std::int16_t>(grid->line_count));
}
