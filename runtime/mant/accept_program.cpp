/*
 * Decides what a module text opens and carries it through. mant_install registers
 * run_program_module for three module kinds, and that function picks a maintenance window or an
 * Accept form from the kind and the items of the reference. run_accept_program loads the program's
 * parameter block, shows the form it defines and hands the result record to a hook. The block and
 * the work-stack mark stay held until the hook has returned, and both are given up on a single
 * exit path.
 */
#include "runtime/mant/accept_program.h"

#include "runtime/core/delimited_list.h"
#include "runtime/core/hook_table.h"
#include "runtime/core/last_error.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/builtin_files.h"
#include "runtime/data/program_params.h"
#include "runtime/mant/field_help.h"
#include "runtime/mant/maintenance_screen.h"
#include "runtime/mant/maintenance_state.h"
#include "runtime/mant/module_texts.h"
#include "runtime/mant/option_stack.h"
#include "runtime/mant/program_file.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/form_table.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/error_report.h"

namespace {

constexpr std::uint16_t kProgramFileType = 1;  // "PPN"
constexpr std::uint16_t kAcceptFieldItems = 4;  // references of fewer items are Accept programs
constexpr std::int16_t kAcceptFlag = 8;         // item 7 of a reference that asks for an Accept program

// Returns the code it reports, so a caller can assign the call directly as its own answer.
ResultCode missing(StringValue name) {
  report_error(rc::data_error, name, 0);
  record_error(1, origin::exp_exec, rc::data_error, rc::data_error);
  show_code_message(rc::data_error);
  return rc::data_error;
}

// FILELOCATE's screen-only actions go to the current maintenance screen as its action buttons would.
ResultCode filelocate_screen_action(std::uint16_t action) {
  if (!maintenance_state_current()) return rc::syntax_error;
  // The cast keeps the low byte only, since the argument of an action code is one byte: 0x0112
  // would arrive as 0x12.
  return maintenance_action(action_code(action::maintenance, static_cast<std::uint8_t>(action)));
}

// F1 in any form: the field help menu of the current field.
constexpr std::uint16_t kFieldHelpHook = 5;
ResultCode field_help_hook(std::uint16_t) { return field_help(current_form(), nullptr); }

}  // namespace

ResultCode run_accept_program(StringValue reference, std::uint16_t hook) {
  StackMark mark = work_stack_mark();
  // For "PROG;K,3" the first comma item is "PROG;K", its first ";" item is "PROG", and the block
  // read below is 3.
  StringValue program = text_trim(list_item(list_item(reference, ',', 1), ';', 1), trim::both);
  const std::uint16_t block = static_cast<std::uint16_t>(list_item_int(reference, ',', 2));
  StringValue file = program_file_name(program, kProgramFileType);
  ResultCode code = string_value_code(file);
  // No block is loaded yet, so this early exit releases the stack mark and nothing else.
  if (code) return work_stack_release(mark), code;
  if (!hook) hook = static_cast<std::uint16_t>(text_to_int(screen_parameter(param::accept_prc, 0)));
  load_parameter_block_or_empty(file, kParameterBlockFormat, block);
  StringValue definition = current_parameter(param::acbound, 0);
  StringValue title = current_parameter(param::winname, 0);
  // The null test comes first so that only a real text is trimmed; a definition of blanks counts
  // as missing too.
  if (definition.pointer == nullptr || text_trim(definition, trim::both).length == 0) {
    code = missing(sv("ACBOUND$"));
  } else if (!hook || !hook_get(hook)) {
    // Checked before the form opens, so nobody fills in a form whose result has no receiver.
    code = missing(sv("ACCEPT_PRC%"));
  } else {
    AcceptResult result = accept_form(title.pointer ? title : sv(""), definition, true);
    // The hook gets the address of a local record, valid only during this call.
    code = hook_get_as<AcceptProgramHook>(hook)(&result);
  }
  drop_parameter_block();
  work_stack_release(mark);
  return code;
}

ResultCode run_program_module(std::uint16_t kind, StringValue arguments) {
  if (kind == module_kind_number::mant_main) return open_maintenance_window(arguments, kMantMainFlags, 0);
  const FormInstance* form = form_get(current_form());
  if (form && form->current_field) {
    ResultCode alarm = field_alarm(form->current_field);
    if (alarm) return alarm;
  }
  // "P,3,0" has three items and runs as an Accept program; a longer reference does so only when
  // its item 7 is 8.
  if (list_count(arguments, ',') < kAcceptFieldItems || list_item_int(arguments, ',', 7) == kAcceptFlag)
    return run_accept_program(arguments, 0);
  return open_maintenance_window(arguments, kMantMainFlags, 0);
}

void mant_install() {
  set_module_runner(module_kind_number::accept, run_program_module);
  set_module_runner(module_kind_number::accept_run, run_program_module);
  set_module_runner(module_kind_number::mant_main, run_program_module);
  set_filelocate_screen_runner(filelocate_screen_action);
  hook_set_as(field_help_hook, kFieldHelpHook);
}
