#pragma once
// Line grids and the screen fields of the current form: building a grid from a
// range of screen fields and extra columns, and copying the current line
// between the grid, the screen fields and the record buffer. The form layer
// installs the access functions to its screen fields; without them a grid has
// only extra columns and copies nothing to or from the screen.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

struct LineGrid;

// How the grid reaches the screen fields of the current form (fields numbered from 1).
struct GridScreenAccess {
  std::uint16_t (*field_width)(std::uint16_t field);  // display width, 0 when the field does not exist
  // The data file and field a screen field is bound to (0, 0 when none).
  void (*field_binding)(std::uint16_t field, std::uint16_t* file, std::uint16_t* file_field);
  std::uint16_t (*field_by_name)(StringValue name);   // screen field of a screen variable name, 0 when none
  StringValue (*field_text)(std::uint16_t field);     // the field's current text
  ResultCode (*set_field_text)(std::uint16_t field, StringValue text);  // shows a text in the field
  char (*field_type)(std::uint16_t field);            // the field's type letter, 0 when the field does not exist
};

// Installs the access functions (null removes them); the record must outlive its use.
void grid_set_screen_access(const GridScreenAccess* access);
const GridScreenAccess* grid_screen_access();
// Screen field of a name through the installed access, 0 when none.
std::uint16_t grid_screen_field_by_name(StringValue name);

// Builds a grid of the screen fields first..last (none when first is 0) followed by one column per
// item of extras (a screen field name, a data field reference «field{file}» or an expression, which
// give the column its width). Columns bound to a field of the current data file are linked to it.
// assignments item i belongs to column i. MODE$ of the current options gives the mode. The sum of
// the widths plus one separator per column goes to *total_width when given.
ResultCode grid_build(LineGrid* grid, std::uint16_t first, std::uint16_t last, StringValue assignments,
                      StringValue extras, std::uint16_t capacity, std::uint16_t flags, std::uint16_t* total_width);
// Shows the current line's cells in their screen fields; linked columns also write their data field.
ResultCode grid_line_to_screen(LineGrid* grid);
// Stores the current line (line count + 1 adds a line) from the screen: screen-field columns take
// their field's text, extra columns the data field or the expression's value, and a column whose
// assignment item is not empty the value of that expression. Linked columns also write their field.
ResultCode screen_to_grid_line(LineGrid* grid);
