/*
 * Takes an application from process start to its exit code. runtime_start runs the core stage,
 * then the application stage; in both, a non-zero code skips most of the remaining steps.
 * runtime_finish raises the end event, writes the last log line and calls runtime_shutdown, which
 * frees the environment store and work stack last because the other parts are built on them.
 * Application hooks must be set before runtime_start, since they are called during the application
 * stage.
 */
#include "runtime/start/runtime_start.h"

#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/data_file_variables.h"
#include "runtime/data/data_store.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/dictionary_load.h"
#include "runtime/data/sql_database.h"
#include "runtime/data/update_relations.h"
#include "runtime/expr/builtin_table.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/expr/variables.h"
#include "runtime/mant/font_file.h"
#include "runtime/mant/maintenance_screen.h"
#include "runtime/mant/scanner_input.h"
#include "runtime/output/device_reset.h"
#include "runtime/start/layer_install.h"
#include "runtime/startup/about_help.h"
#include "runtime/startup/app_identity.h"
#include "runtime/expr/app_log.h"
#include "runtime/startup/app_paths.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/win/window_layer.h"

namespace {
void* g_instance = nullptr;
ApplicationHooks g_hooks{nullptr, nullptr};

void clear_error_record() {
  record_error(2, 0, 0, 0);
  error_detail_clear();
}

// Locale entry (0, 0): message 0019, a zero byte, message 0117, a zero byte, one blank.
ResultCode store_locale_entry() {
  StackMark mark = work_stack_mark();
  StringValue first = message_text(sv("0019"));
  StringValue second = message_text(sv("0117"));
  ResultCode code = string_value_code(first);
  if (!code) code = string_value_code(second);
  // The lengths are given explicitly because the pieces contain zero bytes, which would end an
  // ordinary C string. With messages "A" and "B" the entry is five bytes: A, zero, B, zero, blank.
  if (!code) code = work_stack_concat(first, sv(std::string_view("\0", 1)));
  if (!code) code = work_stack_concat(work_stack_top(), second);
  if (!code) code = work_stack_concat(work_stack_top(), sv(std::string_view("\0 ", 2)));
  if (!code) code = env_write(env::settings, env::locale, work_stack_top());
  work_stack_release(mark);
  return code;
}

// The dictionary of the application prefix from the document folders, retried once after the
// folders were set up in application mode.
ResultCode load_application_dictionary(std::uint8_t options) {
  clear_error_record();
  StringValue prefix = application_prefix();
  if (prefix.length < 2) return rc::load_string_error;
  // The two letters are copied so that own_prefix does not depend on the stored prefix while the
  // folders are prepared and the load is tried again.
  char letters[2] = {prefix.pointer[0], prefix.pointer[1]};
  StringValue own_prefix{letters, 2};
  ResultCode d = load_dictionary(env_read(env::settings, env::docpath), own_prefix, sv(""));
  if (d) {
    d = prepare_application_folders(folder_mode::application);
    // The document path is read again here, as preparing the folders may have changed it.
    if (!d) d = load_dictionary(env_read(env::settings, env::docpath), own_prefix, sv(""));
  }
  // The optional flag forgives only these two codes; any other failure still stops the start.
  // After a forgiven failure the data file variables are registered all the same.
  if ((options & start_option::dictionary_optional) && (d == rc::load_string_error || d == rc::file_not_found)) d = 0;
  if (!d) d = register_data_file_variables();
  return d;
}

bool dictionary_wanted(StringValue identifier, std::uint8_t options) {
  if (options & start_option::load_dictionary) return true;
  if (!(options & start_option::dictionary_if_renamed)) return false;
  // Compares with the stored application name, so set_application_identity must have run before.
  // An identifier equal to the stored name needs no dictionary under this flag.
  return sv_view(identifier) != sv_view(env_read(env::settings, env::apname));
}
}  // namespace

void runtime_set_application_hooks(const ApplicationHooks* hooks) {
  g_hooks = hooks ? *hooks : ApplicationHooks{nullptr, nullptr};
}

void* runtime_instance() { return g_instance; }

ResultCode runtime_core_init(std::uint16_t count, StringValue command_line_text, const char* const* arguments) {
  // Each step needs the ones before it: the pool comes first, then the environment store, which
  // the locale entry is written to.
  ResultCode code = pool_init();
  if (code == rc::undefined_warning) code = 0;  // the pool may already have been set up
  if (!code) code = env_init();
  if (!code) code = builtin_list_store();
  if (!code) code = runtime_install_layers();
  if (!code) code = value_tables_init();
  if (!code) code = system_variables_init();
  if (!code) code = store_locale_entry();
  if (!code) code = command_line_set(count, command_line_text, arguments);
  // Gives no code, so it cannot stop the start; it runs only when the steps above have succeeded.
  if (!code) sql_settings_load();
  return code;
}

ResultCode set_application_identity(StringValue identifier, StringValue description) {
  // The trace flags come from the command line, so command_line_set must have run. The name and
  // description are stored before the folders are prepared.
  ResultCode code = state_word_set(sysvar::trace, static_cast<std::int16_t>(command_line_trace_flags()));
  if (!code) code = store_application_name(identifier);
  if (!code) code = store_application_description(description);
  if (!code) code = prepare_application_folders(folder_mode::program);
  return code;
}

ResultCode runtime_application_init(StringValue identifier, StringValue description, std::uint8_t options,
                                    ApplicationCallback callback) {
  ResultCode d = 0;
  // Options and phase share one number: options 6 give 97 here and 98 in the call after start-up.
  // A non-zero answer skips the steps that follow, up to the font file.
  if (callback) d = callback(static_cast<std::uint16_t>(options * 16 + 1));
  if (!d && env_read(env::settings, env::langmodule).length == 0 && g_hooks.default_language)
    d = g_hooks.default_language();
  if (!d) d = set_application_identity(identifier, description);
  if (!d && dictionary_wanted(identifier, options)) d = load_application_dictionary(options);
  // The data files live on the database server when the settings name one (tables made as needed).
  if (!d && file_count() > 0) d = data_store_start();
  if (!d) load_font_file();  // screen fonts are optional: the result is not used
  // The diagnostic hook is called after a failure too, and its answer replaces the code, so it can
  // turn a failure into success or the reverse.
  if (g_hooks.startup_diagnostic) d = g_hooks.startup_diagnostic(d);
  // The second event is also raised for load_string_error. The callback's answer becomes the
  // result, so an application can accept that failure by returning 0.
  if ((d == 0 || d == rc::load_string_error) && callback) d = callback(static_cast<std::uint16_t>(options * 16 + 2));
  // On success, errors recorded by steps whose failure was tolerated are wiped, so they are not
  // taken for current ones.
  if (!d) clear_error_record();
  return d;
}

ResultCode runtime_start(void* instance, std::uint16_t count, StringValue command_line_text,
                         const char* const* arguments, StringValue identifier, StringValue description,
                         std::uint8_t options, ApplicationCallback callback) {
  g_instance = instance;
  ResultCode code = runtime_core_init(count, command_line_text, arguments);
  if (!code) code = runtime_application_init(identifier, description, options, callback);
  if (code >= rc::cancelled) show_code_message(code);
  // Trace bit 0x2 logs the start and end of the run (never the command line: it may hold a password).
  if (env_ready()) {
    StackMark mark = work_stack_mark();
    StringValue name = application_name();
    // An error value carries a null pointer and no text, so it is replaced before it is formatted.
    if (string_value_code(description)) description = sv("");
    write_log_line(string_value_format(200, "Start %.*s %.*s, runtime %s: %u", name.length, name.pointer,
                                       description.length, description.pointer, kRuntimeVersion,
                                       static_cast<unsigned>(code)),
                   kTraceRunLog);
    work_stack_release(mark);
  }
  return code;
}

ResultCode runtime_shutdown() {
  scanner_stop();
  maintenance_screens_reset();
  data_files_close_all();
  data_store_stop();
  sql_database_close();
  output_devices_reset();
  window_layer_reset();
  arrays_free_all();
  update_relations_forget();
  dictionary_reset();
  value_tables_free_all();
  // If the pool never came up there is nothing to check or free, and the result is 0.
  if (!pool_is_initialised()) return 0;
  // At this point the environment store should be the highest owner that still holds blocks. Any
  // other tag is returned at once, and the environment and work stack are then left in place.
  OwnerTag highest = pool_shutdown(false);
  if (highest != owner::environment) return highest;
  env_free();
  work_stack_destroy();
  return pool_shutdown(true);
}

int runtime_exit_code(ResultCode main_result, ResultCode end_result, ResultCode shutdown_result) {
  // The first non-zero code wins, even when it is below 128. Results 0, 130 and 5 give 130, but 5,
  // 130 and 0 pick the 5 and so give exit code 0.
  ResultCode code = main_result ? main_result : end_result ? end_result : shutdown_result;
  return code >= 128 ? code : 0;
}

int runtime_finish(ApplicationCallback callback, ResultCode main_result) {
  ResultCode end_result = callback ? callback(3) : 0;
  StackMark mark = work_stack_mark();
  // Must come before runtime_shutdown, which takes down the work stack the line is formatted on.
  write_log_line(string_value_format(100, "End: %u %u", static_cast<unsigned>(main_result),
                                     static_cast<unsigned>(end_result)),
                 kTraceRunLog);
  work_stack_release(mark);
  ResultCode shutdown_result = runtime_shutdown();
  return runtime_exit_code(main_result, end_result, shutdown_result);
}
