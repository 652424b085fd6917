#include "runtime/data/grid_view.h"

#include <string>

#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/grid_screen.h"
#include "runtime/data/line_grid.h"
#include "runtime/expr/field_display.h"

namespace {

constexpr char kSeparator[] = "  ";

bool number_type(char type) { return type == 'N' || (type >= '1' && type <= '9'); }

bool blank(StringValue text) {
  for (std::uint16_t i = 0; i < text.length; ++i)
    if (text.pointer[i] != ' ') return false;
  return true;
}

// The type of the data field a column is bound to (0 when it is not bound).
char linked_type(const LineGrid* grid, std::uint16_t column) {
  std::uint16_t link = grid->links[column - 1];
  std::uint16_t file = data_file_resolve(0);
  return link != 0 && file != 0 ? field_type(file, link) : 0;
}

// Numbers are right-aligned: a column of a number type, or bound to a number field.
bool right_aligned(const LineGrid* grid, std::uint16_t column) {
  return number_type(grid_column_type(grid, column)) || number_type(linked_type(grid, column));
}

}  // namespace

char grid_column_type(const LineGrid* grid, std::uint16_t column) {
  if (!grid || column == 0 || column > grid->column_count) return 'A';
  const GridScreenAccess* access = grid_screen_access();
  std::uint16_t field = grid->sources[column - 1];
  char type = field != 0 && access && access->field_type ? access->field_type(field) : 'A';
  if (type == 0) type = 'A';
  // A text field shows a bound number with fixed decimals with them; a plain number ("N") as stored,
  // since its mask has no decimals and would round a fractional quantity.
  char bound = linked_type(grid, column);
  if (type == 'A' && bound >= '1' && bound <= '9') type = bound;
  return type;
}

StringValue grid_display_cell(const LineGrid* grid, std::int16_t line, std::uint16_t column) {
  StackMark mark = work_stack_mark();
  StringValue cell = grid_cell(grid, line, column);
  StringValue trimmed = text_trim(cell, trim::both);
  StringValue shown = trimmed;
  // A blank cell stays blank: an empty date would show today, an empty number zero.
  if (!blank(cell)) {
    StringValue value = display_value(grid_column_type(grid, column), trimmed, grid->widths[column - 1]);
    if (!string_value_code(value)) shown = text_trim(value, trim::both);
  }
  return work_stack_return(mark, shown);
}

void grid_view_widths(const LineGrid* grid, std::uint16_t flags, std::uint16_t* widths) {
  for (std::uint16_t c = 1; c <= grid->column_count; ++c) {
    widths[c - 1] = 0;
    if ((flags & grid_view::linked_only) && grid->links[c - 1] == 0) continue;
    for (std::uint16_t line = 1; line <= grid->line_count; ++line) {
      StackMark mark = work_stack_mark();
      StringValue shown = grid_display_cell(grid, static_cast<std::int16_t>(line), c);
      if (shown.pointer && shown.length > widths[c - 1]) widths[c - 1] = shown.length;
      work_stack_release(mark);
    }
  }
}

StringValue grid_view_row(const LineGrid* grid, std::uint16_t line, const std::uint16_t* widths) {
  StackMark mark = work_stack_mark();
  std::string row;
  for (std::uint16_t c = 1; line >= 1 && line <= grid->line_count && c <= grid->column_count; ++c) {
    std::uint16_t width = widths[c - 1];
    if (width == 0) continue;
    StringValue shown = grid_display_cell(grid, static_cast<std::int16_t>(line), c);
    std::string text = shown.pointer ? std::string(shown.pointer, shown.length) : std::string();
    work_stack_release(mark);
    if (text.size() > width) text.resize(width);
    std::string padding(width - text.size(), ' ');
    if (!row.empty()) row += kSeparator;
    row += right_aligned(grid, c) ? padding + text : text + padding;
  }
  row.erase(row.find_last_not_of(' ') + 1);
  if (row.size() > 0xFFFE) row.resize(0xFFFE);
  ResultCode code = work_stack_push(StringValue{row.data(), static_cast<std::uint16_t>(row.size())});
  if (code) return work_stack_return(mark, string_value_error(code));
  return work_stack_return(mark, work_stack_top());
}
