/*
 * Builds a line grid whose columns come from screen fields and extra items, and moves its current
 * line to and from the screen and the working record. Building records two numbers per column: its
 * source, the screen field it shows (0 for none), and its link, the field of the current data file
 * it is bound to (0 for none). The copy functions later work from these numbers and from the
 * assignment and extra lists kept in the grid. The screen is reached through the installed access
 * record, so the form layer must install it before a grid with screen columns is built.
 */
#include "runtime/data/grid_screen.h"

#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/text_scan.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/line_grid.h"
#include "runtime/data/program_params.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/expression_evaluate.h"

namespace {

// Null until the form layer installs it; each use tests both the record and the function it needs.
const GridScreenAccess* g_access = nullptr;

// What an extra column item names.
enum class ExtraKind { screen_field, data_field, expression };

struct ExtraColumn {
  ExtraKind kind;
  std::uint16_t field;      // screen field, or the data field's number
  std::uint16_t file;       // the data field's file
  std::uint16_t width;
};

// "PRICE{2}" counts as a reference, while "PRICE{2}*3" does not end in a brace and is left to the
// expression evaluator.
bool is_field_reference(StringValue item) {
  return item.length >= 2 && item.pointer[item.length - 1] == '}' &&
         text_find_char(item, '{', true) != kNotFound;
}

// Classifies an extra item; an expression is evaluated once to learn its width.
ResultCode classify_extra(StringValue item, ExtraColumn* out) {
  *out = ExtraColumn{ExtraKind::expression, 0, 0, 0};
  // Screen names are tried first, so a screen field wins over an expression of the same text.
  // extra_value keeps the same order, and the two must agree.
  std::uint16_t field = grid_screen_field_by_name(item);
  if (field != 0) {
    out->kind = ExtraKind::screen_field;
    out->field = field;
    out->width = g_access && g_access->field_width ? g_access->field_width(field) : 0;
    return 0;
  }
  if (is_field_reference(item)) {
    FieldReference ref = field_reference(item);
    if (ref.code != 0) return ref.code;
    out->kind = ExtraKind::data_field;
    out->file = ref.file;
    out->field = ref.field;
    out->width = field_width(ref.file, ref.field);
    return 0;
  }
  StackMark mark = work_stack_mark();
  StringValue value = expression_text(item);
  ResultCode code = string_value_code(value);
  // The width is the length the result has now; a longer result later does not widen the column.
  out->width = value.pointer ? value.length : 0;
  work_stack_release(mark);
  return result_is_error(code) ? code : 0;
}

// The value an extra column takes from the screen, the record or its expression (a new work-stack text).
StringValue extra_value(StringValue item) {
  std::uint16_t field = grid_screen_field_by_name(item);
  if (field != 0) {
    StringValue text = g_access && g_access->field_text ? g_access->field_text(field) : StringValue{"", 0};
    StackMark mark = work_stack_mark();
    return work_stack_return(mark, text);
  }
  if (is_field_reference(item)) {
    FieldReference ref = field_reference(item);
    if (ref.code != 0) return string_value_error(ref.code);
    return read_field(ref.file, ref.field, record_half::working);
  }
  return expression_text(item);
}

// Resolved anew on each call, so links are written to whichever file is current at that moment.
std::uint16_t current_file() { return data_file_resolve(0); }

// Writes a linked column's text into its field of the current file's working record.
ResultCode write_link(const LineGrid* grid, std::uint16_t column, StringValue text) {
  std::uint16_t link = grid->links[column - 1];
  // An unlinked column, or no current file, is no failure: there is just nothing to write.
  if (link == 0) return 0;
  std::uint16_t file = current_file();
  if (file == 0) return 0;
  return write_field(file, link, text);
}

// Stores one column of the current line from value (an error value passes its code on).
ResultCode store_column(LineGrid* grid, std::uint16_t column, StringValue value) {
  if (value.pointer == nullptr) return string_value_code(value);
  ResultCode code = grid_set_cell(grid, -1, column, value);
  // The cell is read back after it is stored, so the record field receives the text as the grid
  // holds it and not the raw value.
  if (code == 0) code = write_link(grid, column, grid_cell(grid, -1, column));
  return code;
}

}  // namespace

void grid_set_screen_access(const GridScreenAccess* access) { g_access = access; }

const GridScreenAccess* grid_screen_access() { return g_access; }

std::uint16_t grid_screen_field_by_name(StringValue name) {
  if (!g_access || !g_access->field_by_name || name.length == 0) return 0;
  return g_access->field_by_name(text_trim(name, trim::both));
}

ResultCode grid_build(LineGrid* grid, std::uint16_t first, std::uint16_t last, StringValue assignments,
                      StringValue extras, std::uint16_t capacity, std::uint16_t flags, std::uint16_t* total_width) {
  (void)flags;
  if (assignments.pointer == nullptr) assignments = StringValue{"", 0};
  if (extras.pointer == nullptr) extras = StringValue{"", 0};
  StackMark mark = work_stack_mark();
  // Both ends count: first 3 and last 7 give 5 columns. A last below first gives none.
  std::uint16_t screen_columns = (first != 0 && last >= first) ? static_cast<std::uint16_t>(last - first + 1) : 0;
  std::uint16_t extra_count = extras.length ? list_count(extras, ',') : 0;
  // Added in 32 bits so that the test below sees an overflow: 65535 + 1 is refused, where 16 bits
  // would wrap round to 0.
  std::uint32_t planned = static_cast<std::uint32_t>(screen_columns) + extra_count;
  std::uint32_t room = static_cast<std::uint32_t>(assignments.length) + extras.length;
  if (planned > 0xFFFF || room > 0xFFFF) return record_error(1, origin::data_file, rc::data_out_of_bounds, rc::data_out_of_bounds);
  ResultCode code = grid_create(grid, static_cast<std::uint16_t>(planned), capacity, static_cast<std::uint16_t>(room));
  if (code != 0) return code;
  // Both lists are copied into the grid's own text room, since later calls read them long after
  // the caller's texts may be gone. The extras follow directly on the assignments: with "A,,B" and
  // "X" they start at offset 4.
  char* texts = const_cast<char*>(grid->assignments.pointer);
  std::memcpy(texts, assignments.pointer, assignments.length);
  std::memcpy(texts + assignments.length, extras.pointer, extras.length);
  grid->assignments = StringValue{texts, assignments.length};
  grid->extras = StringValue{texts + assignments.length, extras.length};
  grid->mode = grid_mode_of(current_parameter(param::mode, 0));
  work_stack_release(mark);

  std::uint16_t file = current_file();
  for (std::uint16_t i = 0; i < screen_columns && code == 0; ++i) {
    std::uint16_t field = static_cast<std::uint16_t>(first + i);
    std::uint16_t width = g_access && g_access->field_width ? g_access->field_width(field) : 0;
    // Both stay 0 when no binding function is installed, which leaves the column unlinked.
    std::uint16_t bound_file = 0;
    std::uint16_t bound_field = 0;
    if (g_access && g_access->field_binding) g_access->field_binding(field, &bound_file, &bound_field);
    // column_count is still the index of the column about to be pushed, so its source has to be
    // set before the push.
    grid->sources[grid->column_count] = field;
    // A field bound to another file than the current one gets link 0, because write_link knows
    // only the current file.
    code = grid_push_column(grid, width, (file != 0 && bound_file == file) ? bound_field : 0);
  }
  std::uint32_t cursor = 0;
  StringValue item;
  while (code == 0 && extra_count > 0 && list_item_next(grid->extras, ',', &cursor, &item)) {
    ExtraColumn extra;
    code = classify_extra(text_trim(item, trim::both), &extra);
    if (code != 0) break;
    std::uint16_t link = 0;
    if (extra.kind == ExtraKind::screen_field && g_access && g_access->field_binding) {
      std::uint16_t bound_file = 0;
      std::uint16_t bound_field = 0;
      g_access->field_binding(extra.field, &bound_file, &bound_field);
      if (file != 0 && bound_file == file) link = bound_field;
    } else if (extra.kind == ExtraKind::data_field && extra.file == file) {
      link = extra.field;
    }
    // Source 0 tells screen_to_grid_line to fetch the value from the record or the expression each
    // time.
    grid->sources[grid->column_count] = extra.kind == ExtraKind::screen_field ? extra.field : 0;
    code = grid_push_column(grid, extra.width, link);
  }
  // A column that fails gives up the whole grid; the caller gets no half-built one.
  if (code != 0) {
    grid_free(grid);
    return code;
  }
  // Widths 10, 5 and 8 give 23 + 3 = 26.
  if (total_width) *total_width = static_cast<std::uint16_t>(grid->row_width + grid->column_count);
  grid_reset(grid);
  return 0;
}

ResultCode grid_line_to_screen(LineGrid* grid) {
  // The line after the last one, where a new line is typed, has no cells yet, so screen and record
  // keep what they show.
  if (grid->current_line == 0 || grid->current_line > grid->line_count) return 0;
  ResultCode code = 0;
  for (std::uint16_t c = 1; c <= grid->column_count && code == 0; ++c) {
    StringValue cell = grid_cell(grid, -1, c);
    std::uint16_t field = grid->sources[c - 1];
    // A column with both a source and a link sets the screen field first and then the record; the
    // first failure ends the loop.
    if (field != 0 && g_access && g_access->set_field_text) code = g_access->set_field_text(field, cell);
    if (code == 0) code = write_link(grid, c, cell);
  }
  return code;
}

ResultCode screen_to_grid_line(LineGrid* grid) {
  if (grid->current_line == 0) return record_error(1, origin::data_file, rc::data_out_of_bounds, rc::data_out_of_bounds);
  StackMark mark = work_stack_mark();
  ResultCode code = 0;
  // Screen fields first, so that the expressions of the other columns see the record as the screen shows it.
  for (std::uint16_t c = 1; c <= grid->column_count && code == 0; ++c) {
    StringValue assignment = list_item(grid->assignments, ',', c);
    std::uint16_t field = grid->sources[c - 1];
    // Columns without a screen field and columns with an assignment wait for the second pass.
    if (field == 0 || text_trim(assignment, trim::both).length != 0) continue;
    StringValue text = g_access && g_access->field_text ? g_access->field_text(field) : StringValue{"", 0};
    code = store_column(grid, c, text);
    work_stack_release(mark);
  }
  // The extra columns are the last ones, one per item of the extra list.
  std::uint32_t cursor = 0;
  StringValue extra;
  std::uint16_t extra_count = grid->extras.length ? list_count(grid->extras, ',') : 0;
  // With 5 columns and 2 extras this is 4; with no extras it is 6, past the last column, so no
  // column counts as extra.
  std::uint16_t first_extra = static_cast<std::uint16_t>(grid->column_count - extra_count + 1);
  for (std::uint16_t c = 1; c <= grid->column_count && code == 0; ++c) {
    StringValue item{"", 0};
    if (c >= first_extra) {
      // Stepped for each extra column, even one whose assignment makes the item unneeded, or the
      // later columns would get the wrong items.
      list_item_next(grid->extras, ',', &cursor, &extra);
      item = text_trim(extra, trim::both);
    }
    StringValue assignment = text_trim(list_item(grid->assignments, ',', c), trim::both);
    StringValue value;
    // An assignment wins over both the screen field and the extra item. Columns go from left to
    // right and each linked one is written to the record at once, so a later expression can use an
    // earlier column's new value.
    if (assignment.length != 0) value = expression_text(assignment);
    else if (c >= first_extra && grid->sources[c - 1] == 0) value = extra_value(item);
    else continue;  // a screen-field column, stored above
    code = store_column(grid, c, value);
    // Each value is dropped once it is stored, so the work stack does not grow with the number of
    // columns.
    work_stack_release(mark);
  }
  work_stack_release(mark);
  return code;
}
