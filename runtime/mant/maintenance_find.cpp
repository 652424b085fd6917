// The search form of maintenance screens: one comparison field per field of
// the main data file; the condition the form collects is searched from the
// first record on.
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/document_lines.h"
#include "runtime/data/dictionary.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/mant/maintenance_document.h"
#include "runtime/mant/maintenance_modes.h"
#include "runtime/mant/maintenance_screen.h"
#include "runtime/mant/maintenance_state.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/form_table.h"
#include "runtime/startup/message_catalogue.h"

namespace {

// The search definition: "'%s:':'%s':%s{}==" per field (description, type letter and width, name).
StringValue search_definition(std::uint16_t file) {
  StackMark mark = work_stack_mark();
  const FileDefinition* definition = file_definition(file);
  StringValue text = sv("");
  for (std::uint16_t field = 1; definition && field <= definition->field_count; ++field) {
    StringValue name = field_name(file, field);
    StringValue item = string_value_format(0xFFFF, "%s'%.*s:':'%c%u':%.*s{}==", text.length ? "," : "", name.length,
                                           name.pointer, field_type(file, field),
                                           static_cast<unsigned>(field_width(file, field)), name.length, name.pointer);
    if (string_value_code(item) || work_stack_concat(text, item)) return work_stack_return(mark, string_value_error(rc::out_of_memory));
    text = work_stack_top();
  }
  return work_stack_return(mark, text);
}

// The first record from the top for which the condition holds; 0, 1 when none does, or an error.
ResultCode search_condition(std::uint16_t file, StringValue condition) {
  const std::int16_t previous = state_word_get(sysvar::cur_fil);
  state_word_set(sysvar::cur_fil, static_cast<std::int16_t>(file));
  ResultCode status = data_file_move(file, move_code::first);
  while (status == data_status::found) {
    ResultCode holds = expression_condition(condition);
    if (result_is_error(holds)) {
      status = holds;
      break;
    }
    if (holds == 1) break;
    status = data_file_move(file, move_code::next);
  }
  state_word_set(sysvar::cur_fil, previous);
  if (status == data_status::end) status = data_status::not_found;
  return status;
}

}  // namespace

ResultCode find_record() {
  FormInstance* form = maintenance_form();
  const std::uint16_t f = maintenance_file();
  if (!form || !f) return rc::data_error;
  if (!data_file_is_open(f)) return rc::file_not_init;
  const std::uint16_t number = current_form();
  StackMark mark = work_stack_mark();
  StringValue definition = search_definition(f);
  if (string_value_code(definition)) {
    work_stack_release(mark);
    return string_value_code(definition);
  }
  AcceptResult answer = accept_form(message_text(sv("0096")), definition, true);
  // The search form's instance may have moved the form table: the screen's instance is looked up again.
  switch_form(static_cast<std::int16_t>(number));
  form = form_get(number);
  if (!form) {
    work_stack_release(mark);
    return 0;
  }
  ResultCode result = answer.code;
  if (result == 0 && answer.condition.pointer && answer.condition.length) {
    result = search_condition(f, answer.condition);
    if (result == data_status::found && document_screen() && document_is_line_record(f)) {
      // A line matched: its document is shown.
      StringValue header = document_line_key(f, -1);
      result = header.pointer ? data_file_find(f, -1, header, 0) : string_value_code(header);
    }
    if (result == data_status::found) {
      maintenance_set_entering_new(false);
      refresh_all_fields(field_op::after_move, 1, -1);
      save_form_values();
      ResultCode lines = document_load();
      if (result_is_error(lines)) result = lines;
      form->mode = mant_mode::editing;
      maintenance_focus_first(2);
    } else if (!result_is_error(result)) {
      show_file_result(result);
      data_file_move(f, move_code::first);
      result = 0;
    }
  } else if (result == rc::cancelled) {
    result = 0;
  }
  work_stack_release(mark);
  return result;
}
