/*
 * Holds a fixed table with one slot per open maintenance screen and finds the slot of the screen
 * in front by comparing its form number with current_form(). A slot is claimed when a screen opens
 * and freed by form number when it closes; the new-record flag kept there is read and set through
 * the current form only. The rest turns the SET$ option into text, runs its statements and shows
 * file results, with each text living on the work stack between a mark and its release or return.
 */
#include "runtime/mant/maintenance_state.h"

#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/program_params.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/placeholder_expand.h"
#include "runtime/mant/maintenance_document.h"
#include "runtime/mant/maintenance_screen.h"
#include "runtime/screens/form_table.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/message_box.h"
#include "runtime/startup/message_catalogue.h"

namespace {
MaintenanceState g_screens[kMaintenanceScreens] = {
    {kNoForm, 0, false, false, 0}, {kNoForm, 0, false, false, 0}, {kNoForm, 0, false, false, 0}, {kNoForm, 0, false, false, 0},
    {kNoForm, 0, false, false, 0}, {kNoForm, 0, false, false, 0}, {kNoForm, 0, false, false, 0}, {kNoForm, 0, false, false, 0}};
}  // namespace

// Any older slot of the form is freed first, so a form never holds two slots. The pointer leads
// into the table itself and describes this form only until the slot is removed or reset.
MaintenanceState* maintenance_state_add(std::uint16_t form, std::uint16_t flags) {
  maintenance_state_remove(form);
  for (MaintenanceState& s : g_screens) {
    if (s.form == kNoForm) {
      s = MaintenanceState{form, flags, false, false, 0};
      return &s;
    }
  }
  return nullptr;
}

MaintenanceState* maintenance_state_current() {
  std::uint16_t form = current_form();
  // Free slots carry kNoForm too, so without this test a missing form would match the first free
  // slot.
  if (form == kNoForm) return nullptr;
  for (MaintenanceState& s : g_screens)
    if (s.form == form) return &s;
  return nullptr;
}

void maintenance_state_remove(std::uint16_t form) {
  for (MaintenanceState& s : g_screens)
    if (s.form == form) s = MaintenanceState{kNoForm, 0, false, false, 0};
}

void maintenance_screens_reset() {
  document_screens_reset();
  for (MaintenanceState& s : g_screens) s = MaintenanceState{kNoForm, 0, false, false, 0};
}

FormInstance* maintenance_form() { return form_get(current_form()); }

std::uint16_t maintenance_file() {
  FormInstance* form = maintenance_form();
  return form ? form->main_file : 0;
}

// The result number picks the item: result 3 shows the third comma item of the message. An empty
// item shows nothing, and neither does a result above 121 that is no error.
void show_file_result(ResultCode result) {
  if (result == 0) return;
  StackMark mark = work_stack_mark();
  if (result_is_error(result)) {
    show_code_message(result);
  } else if (result <= 121) {
    StringValue text = list_item(message_text(sv("0023")), ',', result);
    if (text.length) show_message(sv(""), text);
  }
  work_stack_release(mark);
}

StringValue set_option_item(std::uint16_t item) {
  StackMark mark = work_stack_mark();
  StringValue value = screen_parameter(param::set, 0);
  if (value.pointer == nullptr || value.length == 0) return work_stack_return(mark, sv(""));
  StringValue text = text_unquote(text_trim(value, trim::both));
  if (text.pointer == nullptr) return work_stack_return(mark, sv(""));
  StringValue expanded = expand_placeholders(text, 0, sv(""));
  // The null text is passed on rather than made empty, so that run_set_statements can read the
  // failure code from it.
  if (expanded.pointer == nullptr) return work_stack_return(mark, expanded);
  std::uint16_t items = list_count(expanded, ',');
  // A text with fewer than two items serves for either number: "A=1" is returned for item 1 and
  // for item 2.
  StringValue chosen = list_item(expanded, ',', items < 2 ? 1 : item);
  return work_stack_return(mark, chosen);
}

ResultCode run_set_statements() {
  StackMark mark = work_stack_mark();
  StringValue statements = set_option_item(2);
  ResultCode code = string_value_code(statements);
  if (code == 0 && statements.length) code = expression_execute(statements);
  work_stack_release(mark);
  return code;
}

bool maintenance_entering_new() {
  MaintenanceState* state = maintenance_state_current();
  return state && state->entering_new;
}

void maintenance_set_entering_new(bool on) {
  if (MaintenanceState* state = maintenance_state_current()) state->entering_new = on;
}
