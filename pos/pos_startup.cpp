/*
 * Prepares the till at start and winds it down at the end, driven by the runtime's application
 * event. The start takes the folder lock, executes the configuration files as statements, fills
 * variables from messages, turns printer code lists into bytes, and marks the run in a
 * one-character state file. Later steps use variables that earlier ones set, and the first
 * non-zero code stops the rest. The end closes the data files before it decides whether to clear
 * the mark.
 */
#include "pos/pos_startup.h"

#include "pos/pos_constants.h"
#include "pos/pos_messages.h"
#include "pos/till_lock.h"
#include "pos/till_password.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/variables.h"
#include "runtime/mant/recovery_form.h"
#include "runtime/output/raw_codes.h"
#include "runtime/startup/app_identity.h"
#include "runtime/startup/app_paths.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/file_channel.h"
#include "runtime/startup/message_box.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/startup/path_files.h"

namespace {
// The file under its own name, else in the document folders; the empty text when absent.
StringValue find_application_file(StringValue name) {
  return find_in_folders(env_read(env::settings, env::docpath), name);
}

// Cuts out the first match and searches again from the start until none is left. An empty pattern
// leaves the text unchanged; a failed concatenation returns what was reached so far.
StringValue remove_text(StringValue text, StringValue what) {
  StackMark mark = work_stack_mark();
  StringValue result = text;
  for (;;) {
    std::uint16_t at = 0xFFFF;
    for (std::uint16_t i = 0; what.length && i + what.length <= result.length; ++i) {
      if (sv_view(result).substr(i, what.length) == sv_view(what)) {
        at = i;
        break;
      }
    }
    if (at == 0xFFFF) break;
    if (work_stack_concat(string_value_slice(result, 0, at),
                          string_value_slice(result, static_cast<std::int16_t>(at + what.length), 0xFFFF)))
      break;
    result = work_stack_top();
  }
  return work_stack_return(mark, result);
}

StringValue run_state_path() { return expand_path_names(sv(kPosRunStateFile)); }
}  // namespace

// The data folder prefix is removed before the split at ';': "%APPPATH_DATA%\SHOP.DAT;1" gives the
// name SHOP.DAT and the flag 1. The bare name is then looked up through the document folders. A
// missing file is an error with flag 1 and is passed over otherwise.
ResultCode load_configuration_item(StringValue item) {
  StackMark mark = work_stack_mark();
  StringValue cleaned = remove_text(item, sv("%APPPATH_DATA%\\"));
  StringValue name = expand_path_names(list_item(cleaned, ';', 1));
  std::int16_t flag = list_item_int(cleaned, ';', 2);
  ResultCode code = string_value_code(name);
  if (code) return work_stack_release(mark), code;
  StringValue path = find_application_file(name);
  if (string_value_code(path) || path.length == 0) {
    code = flag == 1 ? report_error(rc::file_not_found, name, 0) : 0;
    if (code) record_error(1, origin::streams, code, code);
    work_stack_release(mark);
    return code;
  }
  // The lines are joined with ';' so that the whole file runs as one list of statements.
  StringValue statements = read_file_joined(path, sv(";"));
  code = string_value_code(statements);
  if (!code) code = expression_execute(statements);
  if (code) report_error(code, path, 1);  // the file behind the failing statement
  work_stack_release(mark);
  return code;
}

ResultCode load_language_variables() {
  StackMark mark = work_stack_mark();
  StringValue name = application_name();
  StringValue folder = list_item(name, ':', 1);
  // The folder is the first two characters of the application name's first ':' part: a name that
  // starts with "TPV:" leads to TP\LANGVARS.DAT.
  ResultCode code = work_stack_concat(string_value_slice(folder, 0, 2), sv("\\LANGVARS.DAT"));
  if (code) return work_stack_release(mark), code;
  StringValue path = find_application_file(work_stack_top());
  // The file is optional: without it the variables keep their values and the start goes on.
  if (string_value_code(path) || path.length == 0) return work_stack_release(mark), 0;
  std::uint16_t channel = file_open(path, file_mode::read_only | file_mode::quiet);
  if (channel >= kFileChannelCount) return work_stack_release(mark), 0;
  code = 0;
  for (;;) {
    StackMark line_mark = work_stack_mark();
    StringValue line = file_read_line_value(channel);
    ResultCode line_code = string_value_code(line);
    if (line_code) {
      if (line_code != rc::disk_io) code = line_code;  // 130 is the end of the file
      break;
    }
    StringValue variable = list_item(line, '=', 1);
    StringValue number = list_item(line, '=', 2);
    if (variable.length) {
      // The message text is stored as the variable's value, never evaluated as an expression.
      StringValue text = message_text(number);
      code = string_value_code(text);
      if (!code) code = variable_store_text(variable, text, variable_kind(variable) == 3);
    }
    work_stack_release(line_mark);
    // Codes of 128 and above end the loading; after a lower one the next line is still read.
    if (code >= 128) break;
  }
  file_close(channel);
  work_stack_release(mark);
  return code;
}

// Must run after the configuration is loaded, and once per load: the bytes replace the list in the
// same variable, so a second pass would take them for a list. "27,112,0" becomes three bytes. An
// unset or empty variable is left alone.
ResultCode convert_device_code_variables() {
  static const char* const names[] = {"OPDRW$", "PAPCT$"};
  // Their bytes are for the printer itself: templates send them unchanged.
  set_raw_code_variables(sv("OPDRW$,PAPCT$"));
  for (const char* variable : names) {
    StackMark mark = work_stack_mark();
    StringValue value = variable_read_value(sv(variable));
    ResultCode code = 0;
    if (!string_value_code(value) && value.length) {
      StringValue bytes = list_to_bytes(value);
      code = string_value_code(bytes);
      if (!code) code = variable_assign(sv(variable), bytes);
    }
    work_stack_release(mark);
    if (code) return code;
  }
  return 0;
}

// A missing or empty file, or a first character that is not a digit, counts as 0, the same as an
// ended run.
std::uint16_t run_state() {
  StackMark mark = work_stack_mark();
  StringValue first = read_file_part(run_state_path(), 0, 1);
  std::uint16_t state = (!string_value_code(first) && first.length == 1 && first.pointer[0] >= '0' &&
                         first.pointer[0] <= '9')
                            ? static_cast<std::uint16_t>(first.pointer[0] - '0')
                            : 0;
  work_stack_release(mark);
  return state;
}

ResultCode set_run_state(char state) {
  StackMark mark = work_stack_mark();
  std::uint16_t written = write_file(run_state_path(), 0, &state, 1);
  work_stack_release(mark);
  return written == 1 ? 0 : rc::file_io;
}

// State 1 at this point means that the previous run did not clear its mark. The file already holds
// '1' then, so it is not written again.
ResultCode mark_run_started() {
  if (run_state() == 1) {
    StackMark mark = work_stack_mark();
    show_message(sv(""), message_text(sv("0115")));
    work_stack_release(mark);
    // The data recovery choice; what it repairs or reports does not stop the start.
    recovery_options();
    return 0;
  }
  return set_run_state('1');
}

ResultCode load_pos_configuration() {
  StackMark mark = work_stack_mark();
  ResultCode code = 0;
  for (char item : kPosStartupItems) {
    code = load_configuration_item(list_item(sv(kPosConfigurationFiles), ',', static_cast<std::uint16_t>(item)));
    if (code) break;
  }
  // Comes after the configuration, so a variable set by both ends up with its message text.
  if (!code) code = load_language_variables();
  work_stack_release(mark);
  return code;
}

ResultCode pos_application_event(std::uint16_t event) {
  // The higher bits are ignored: 0x12 counts as event 2.
  switch (event & 0xF) {
    case 2: {
      pos_load_language_messages();
      // A second till on the folder is refused before it marks the run or offers a recovery.
      ResultCode code = hold_till_lock();
      data_file_forget_unsaved_indexes();
      if (!code) code = load_pos_configuration();
      if (!code) code = convert_device_code_variables();
      if (!code) code = secure_admin_password();
      if (!code) code = mark_run_started();
      return code;
    }
    case 3: {
      // The data files are closed first: a run that left an index unwritten (a full disk) keeps
      // its mark, so that the next start offers the recovery.
      data_files_close_all();
      ResultCode code = run_state() != 0 && !data_file_indexes_unsaved() ? set_run_state('0') : 0;
      // Released after the mark is written, and also when that write failed, so a till that starts
      // next reads the final state.
      release_till_lock();
      return code;
    }
    default:
      return 0;
  }
}
