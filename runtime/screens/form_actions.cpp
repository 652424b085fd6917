// The default handling of screen actions for forms: field navigation, confirmation, cancellation and
// the close request, the window return values, F1 and F2.
#include <cstring>

#include "platform/ui/ui.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/hook_table.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/field_definition.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/screen_build.h"
#include "runtime/startup/about_help.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_report.h"
#include "runtime/win/action_code.h"

namespace {

constexpr std::uint16_t kScrUpdating = 64;  // _SCRSTAT: PgUp/PgDn refreshes the current field's list
constexpr std::uint16_t kHelpHook = 5;      // hook slot of the application's field help

// Looked up anew on each call, because a record's address may change while another form runs.
FormInstance* current_instance() { return form_get(current_form()); }

// ON_CANCEL$ or ON_CONFIRM$, then the exit hook; the first non-zero of the step, else the hook's answer,
// else the default.
ResultCode end_form(const char* option, ActionCode code, ResultCode default_result, bool confirming) {
  const std::uint16_t number = current_form();
  FormInstance* form = form_get(number);
  if (!form) return default_result;
  ResultCode step = 0;
  StringValue expression = screen_option(sv(option));
  if (expression.length) {
    StackMark mark = work_stack_mark();
    // On confirming, the option is evaluated to a text that may name a variable; on cancelling, it
    // is executed as a statement.
    if (confirming) {
      StringValue value = expression_text(expression);
      if (string_value_code(value)) {
        step = string_value_code(value);
      } else if (value.length > 8 && std::memcmp(value.pointer, "SCRBACK=", 8) == 0) {
        // SCRBACK=NAME$: the variable receives the whole current-values text.
        StringValue name{value.pointer + 8, static_cast<std::uint16_t>(value.length - 8)};
        StringValue all = form_values_text();
        // The name is pushed as a text of its own before the assignment; if that fails, nothing is
        // assigned. Only codes from 128 up count as a failed step.
        if (!string_value_code(all) && work_stack_push(name) == 0) {
          StringValue name_copy = work_stack_top();
          ResultCode assigned = variable_assign(name_copy, all);
          if (assigned >= 128) step = assigned;
        }
      }
    } else {
      step = expression_execute(expression);
    }
    work_stack_release(mark);
  }
  // The expression may have run another form: the record is looked up again by its number.
  form = form_get(number);
  ResultCode result = default_result;
  // The exit hook is called even after a failed step, though the step's code then replaces its
  // answer.
  if (form && form->exit_hook) result = form->exit_hook(code);
  if (step) result = step;
  // Set whatever the result, so a later close request gets 4 at once.
  if (form) form->ending = 1;
  return result;
}

// A form whose last typed value was refused is not confirmed: that field gets the focus back.
ResultCode confirm(ActionCode code) {
  FormInstance* form = current_instance();
  // A refused field that no longer has a record does not hold up the confirmation.
  if (form && form->refused_field && field_record(form->refused_field)) {
    form->current_field = form->refused_field;
    focus_field(form->refused_field);
    return 0;
  }
  return end_form("ON_CONFIRM$", code, 24, true);
}

// Moves to the next or previous field; at the end forward the form is confirmed.
ResultCode move(std::int16_t direction) {
  FormInstance* form = current_instance();
  if (!form) return 0;
  std::uint16_t current = form->current_field;
  std::uint16_t next = next_field(current, direction);
  if (next == 0) {
    if (direction < 0) return 0;
    // A non-zero alarm on the last field keeps the form open: action 30 shows the bad-data
    // message, puts the focus back on the current field and returns 0.
    if (current && field_alarm(current)) return default_form_action(action_code(30, 0));
    // Calls confirm directly, so last_key keeps its value, unlike with the OK button action.
    return confirm(action_code(action::maintenance, mant::ok_button));
  }
  ResultCode code = go_to_field(next);
  if (code) return default_form_action(action_code(30, 0));
  focus_field(next);
  return 0;
}

// The window return values left on environment group 34 by a selection window.
void apply_return_values() {
  constexpr std::uint16_t kReturnGroup = 34;
  // The entry is taken only once a form with a current field is there to receive it; until then it
  // stays on the group.
  if (env_count(kReturnGroup) == 0) return;
  FormInstance* form = current_instance();
  if (!form || !form->current_field) return;
  StackMark mark = work_stack_mark();
  StringValue entry = env_take(kReturnGroup);
  if (!string_value_code(entry)) {
    // Part 1 is an expression whose value goes into the current field as if typed, part 2 names
    // the fields to recompute. Either may be empty, and the refresh runs even if the expression
    // fails.
    StringValue expression = list_item(entry, ':', 1);
    StringValue refresh = list_item(entry, ':', 2);
    StringValue value = expression.length ? expression_text(expression) : sv("");
    if (!string_value_code(value) && expression.length) set_field_value(field_op::typed, form->current_field, value);
    if (refresh.length) refresh_fields(field_op::computed, refresh);
  }
  work_stack_release(mark);
}

// The mask 0x42 joins bits 0x40 and 0x02, so it matches key classes 0, 9, 28, 29 and 32.
bool confirming_key(std::uint16_t key_class) { return key_class_flags(key_class) & 0x42; }

}  // namespace

std::uint16_t key_class_flags(std::uint16_t key_class) {
  // Some classes combine bits: 22 is 0x08 + 0x04 and 28 is 0x08 + 0x02, while 23 and 29 pair the
  // same low bits with 0x10.
  switch (key_class) {
    case 0:
    case 9: return 0x02;
    case 3: return 0x20;
    case 8: return 0x04;
    case 22: return 0x0C;
    case 23: return 0x14;
    case 28: return 0x0A;
    case 29: return 0x12;
    case 32: return 0x40;
    default: return key_class >= 11 && key_class <= 21 ? 0x01 : 0;
  }
}

// Runs the step for one action, then adjusts its result. A result of 0 means the form goes on, and
// the focus returns to its current field; other results go to the caller.
ResultCode default_form_action(ActionCode code) {
  const std::uint16_t form_number = current_form();
  FormInstance* form = current_instance();
  ScreenRecord* screen = screen_record_get(current_screen());
  if (!form || !screen) return 0;
  ResultCode result = 0;
  std::uint8_t action = action_of(code);
  std::uint16_t last_key = static_cast<std::uint16_t>(state_word_get(sysvar::last_key));
  switch (action) {
    case action::first_focus: {
      std::uint16_t first = next_field(0, 1);
      // The field gets the focus only if go_to_field accepts the move.
      if (first && go_to_field(first) == 0) focus_field(first);
      break;
    }
    case 29:
      result = 8;
      break;
    case action::next_field:
    case action::down:
      result = move(1);
      break;
    case action::previous_field:
    case action::up:
      result = move(-1);
      break;
    case action::help: {
      using HelpHook = ResultCode (*)(std::uint16_t field);
      // An installed hook replaces the HELP$ page altogether. Without one, the field number is
      // appended to the page, so MANUAL at field 3 becomes "MANUAL,3".
      if (HelpHook hook = hook_get_as<HelpHook>(kHelpHook)) {
        result = hook(form->current_field);
      } else {
        StringValue page = screen_option(sv("HELP$"));
        if (page.length) {
          StackMark mark = work_stack_mark();
          StringValue reference = string_value_format(300, "%.*s,%u", page.length, page.pointer, static_cast<unsigned>(form->current_field));
          if (!string_value_code(reference)) show_help_page(reference);
          work_stack_release(mark);
        }
      }
      break;
    }
    case action::redisplay:
      if (form->current_field) {
        StackMark mark = work_stack_mark();
        StringValue text = field_text(form->current_field);
        // Storing the field's own text as typed input sends it through the same path as a fresh
        // entry.
        if (!string_value_code(text)) result = set_field_value(field_op::typed, form->current_field, text);
        work_stack_release(mark);
      }
      break;
    case action::end_of_form:
      result = confirm(code);
      break;
    case action::cancel:
      result = end_form("ON_CANCEL$", code, 24, false);
      break;
    case action::maintenance:
      if (action_argument(code) == mant::ok_button) {
        // Cleared first, so that ON_CONFIRM$ and the exit hook see 0 and not an earlier key.
        state_word_set(sysvar::last_key, 0);
        result = confirm(code);
      } else if ((last_key == key_class::page_up || last_key == key_class::page_down) && form->current_field) {
        FieldRecord* f = field_record(form->current_field);
        if (f && (f->flags & field_flag::update)) {
          // The flag is up only while the field's own value is stored again, with force because
          // the value has not changed.
          state_word_flag(sysvar::scr_stat, kScrUpdating, true);
          result = set_field_value(field_op::typed | field_op::force | field_op::update, form->current_field, field_value(form->current_field));
          state_word_flag(sysvar::scr_stat, kScrUpdating, false);
        }
      }
      break;
    case action::close_request:
      // The form has already been through its end step, so ON_CANCEL$ must not run a second time.
      if (form->ending) {
        result = 4;
        break;
      }
      // Set before ON_CANCEL$ runs, so that its expression sees escape unless the last key was a
      // confirming one.
      if (!confirming_key(last_key)) state_word_set(sysvar::last_key, key_class::escape);
      result = end_form("ON_CANCEL$", code, 4, false);
      // A close request answers 4 where the cancel action would give 24.
      if (result == 24) result = 4;
      break;
    case 30:
      show_code_message(rc::bad_data);
      result = 0;
      break;
    case action::focus_received:
      apply_return_values();
      break;
    default:
      result = 0;
      break;
  }
  if (result == rc::data_error) result = 0;
  // Bit 16 is dropped from results below 128, so the 24 of a confirmed or cancelled form leaves
  // here as 8, the same as action 29.
  if (result < 128) result = static_cast<ResultCode>(result & ~16);
  // A handler step may have run another form (the help hook, a window): the table may have moved.
  form = form_get(form_number);
  // If the step closed this form or left another one current, setting the focus would hit the
  // wrong form. This test also makes the record non-null for the next line.
  if (result == 0 && (!form || current_form() != form_number)) return 0;
  // first_focus is left out because it has already placed the focus itself.
  if (result == 0 && form->current_field && action != action::first_focus) focus_field(form->current_field);
  return result;
}
