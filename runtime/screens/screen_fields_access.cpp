/*
 * Lets expressions, the grid and the option lookup reach the current screen. Once screens_install
 * has run, a variable name is turned into a field number by field_by_variable, reads come from
 * field_text and writes go through set_field_value. Expressions write with field_op::typed, the
 * grid with field_op::force. No field state is kept here, so a change of screen takes effect at
 * the next call.
 */
#include "runtime/screens/screen_fields_access.h"

#include "runtime/core/hook_table.h"
#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/grid_screen.h"
#include "runtime/data/program_params.h"
#include "runtime/expr/variables.h"
#include "runtime/screens/field_definition.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/form_table.h"
#include "runtime/screens/screen_build.h"

namespace {

constexpr std::uint16_t kRead = 1;
constexpr std::uint16_t kWrite = 5;

std::uint16_t grid_field_width(std::uint16_t field) {
  FieldRecord* f = field_record(field);
  return f ? f->display_width : 0;
}

void grid_field_binding(std::uint16_t field, std::uint16_t* file, std::uint16_t* file_field) {
  FieldRecord* f = field_record(field);
  bool bound = f && (f->flags & field_flag::bound);
  *file = bound ? f->file : 0;
  *file_field = bound ? f->file_field : 0;
}

StringValue grid_field_text(std::uint16_t field) { return field_text(field); }

ResultCode grid_set_field_text(std::uint16_t field, StringValue text) { return set_field_value(field_op::force, field, text); }

// The type a field formats its values with (a password field holds text).
char grid_field_type(std::uint16_t field) {
  FieldRecord* f = field_record(field);
  if (!f) return 0;
  return f->type == 'P' ? 'A' : f->type;
}

const GridScreenAccess kGridAccess = {grid_field_width, grid_field_binding, field_by_variable, grid_field_text,
                                      grid_set_field_text, grid_field_type};

StringValue current_screen_options() {
  ScreenRecord* screen = screen_record_get(current_screen());
  return screen && screen->block ? screen->options : sv("");
}

}  // namespace

StringValue screen_field_resolver(StringValue name, std::uint16_t mode) {
  std::uint16_t n = field_by_variable(name);
  // A matching field is not enough: without a current form the name fails with the same code as an
  // unknown one.
  if (!n || !form_get(current_form())) return string_value_error(rc::data_error);
  if (mode == kRead) return field_text(n);
  if (mode != kWrite) return string_value_error(rc::data_error);
  // The value is already on the stack when the mark is taken, so the release drops only what is
  // pushed later and leaves the value to the caller.
  StackMark mark = work_stack_mark();
  StringValue value = work_stack_top();
  std::uint16_t kind = variable_kind(name);
  // Numeric variables are formatted before they are stored: integers with 0 decimals, other
  // numbers with number_precision().
  if (kind == var_kind::number || kind == var_kind::integer)
    value = number_format(number_from_value(value), kind == var_kind::integer ? 0 : number_precision());
  ResultCode code = string_value_code(value);
  if (!code) code = set_field_value(field_op::typed, n, value);
  work_stack_release(mark);
  return code ? string_value_error(code) : sv("");
}

void screens_install() {
  hook_set_as(screen_field_resolver, hook::variable_resolver);
  grid_set_screen_access(&kGridAccess);
  set_screen_options_function(current_screen_options);
}
