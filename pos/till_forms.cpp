#include "pos/till_forms.h"

#include <string>

#include "platform/ui/ui.h"
#include "pos/pos_constants.h"
#include "pos/till_admin.h"
#include "pos/till_password.h"
#include "pos/till_window.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/expr/variables_file.h"
#include "runtime/screens/accept_form.h"
#if __has_include("runtime/mant/maintenance_screen.h")
#include "runtime/mant/maintenance_screen.h"
#define TILL_HAS_MAINTENANCE 1
#else
#define TILL_HAS_MAINTENANCE 0
#endif
// Accept forms are run once the forms layer carries them.
#if __has_include("runtime/screens/accept_form.cpp")
#define TILL_HAS_FORMS 1
#else
#define TILL_HAS_FORMS 0
#endif
#include "runtime/screens/form_table.h"
#include "runtime/core/text_compare.h"
#include "runtime/startup/app_paths.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/path_files.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/win/window_stack.h"

#if TILL_HAS_FORMS
namespace {
// The variable names of a field list: the third ":"-part of each field definition.
std::string form_variables(StringValue definition) {
  std::string names;
  std::uint16_t count = list_count(definition, ',');
  for (std::uint16_t i = 1; i <= count; ++i) {
    StackMark mark = work_stack_mark();
    StringValue name = text_trim(list_item(list_item(definition, ',', i), ':', 3), trim::both);
    if (name.length) {
      if (!names.empty()) names += ',';
      names.append(name.pointer, name.length);
    }
    work_stack_release(mark);
  }
  return names;
}
}  // namespace
#endif

#if TILL_HAS_FORMS
ResultCode ask_admin_password() {
  StackMark mark = work_stack_mark();
  std::uint16_t till_form = current_form();
  AcceptResult answer = accept_form(sv(""), message_text(sv("1017")), true);
  if (till_form != kNoForm) switch_form(static_cast<std::int16_t>(till_form));
  ResultCode code = 0;
  if (answer.code == 0) code = check_admin_password(list_item(answer.values, ',', 1));
  work_stack_release(mark);
  return code >= 128 ? code : 0;
}

ResultCode edit_user_configuration() {
  StackMark mark = work_stack_mark();
  std::uint16_t till_form = current_form();
  // The form shows no password: the field starts empty and the stored hash is put back unless a new
  // password was typed.
  StringValue kept = variable_read_value(sv("PSW$"));
  std::string stored(string_value_code(kept) ? "" : std::string(sv_view(kept)));
  variable_assign(sv("PSW$"), sv(""));
  StringValue definition = message_text(sv("1016"));
  AcceptResult answer = accept_form(message_text(sv("1006")), definition, true);
  if (till_form != kNoForm) switch_form(static_cast<std::int16_t>(till_form));
  std::uint16_t exit_class = static_cast<std::uint16_t>(state_word_get(sysvar::last_key));
  ResultCode code = 0;
  StringValue typed = variable_read_value(sv("PSW$"));
  typed = string_value_code(typed) ? sv("") : text_trim(typed, trim::both);
  if (answer.code == 0 && typed.length) {
    StringValue hash = hash_admin_password(typed);
    code = string_value_code(hash);
    variable_assign(sv("PSW$"), code ? sv(stored) : hash);
  } else {
    variable_assign(sv("PSW$"), sv(stored));
  }
  if (!code && answer.code == 0 && (exit_class == 0 || exit_class == 25)) {
    // The file where start-up found it, else a new one in the shop's folder (the current folder).
    StringValue name = expand_path_names(list_item(sv(kPosConfigurationFiles), ',', 2));
    code = string_value_code(name);
    StringValue file = code ? name : find_in_folders(env_read(env::settings, env::docpath), name);
    if (!code && (string_value_code(file) || file.length == 0)) file = text_join(sv("."), sv("\\"), name);
    if (!code) code = variables_save(file, sv(form_variables(definition)));
  }
  work_stack_release(mark);
  return code >= 128 ? code : 0;
}

#else
// Without forms there is no prompt: a set password keeps the menu closed.
ResultCode ask_admin_password() {
  show_code_message(rc::permission_denied);
  return 0;
}
ResultCode edit_user_configuration() { return 0; }
#endif

ResultCode maintain_articles() {
  WindowHandle window = till_window();
  if (window) ui_show_window(window, show::normal);
  StackMark mark = work_stack_mark();
  std::uint16_t till_form = current_form();
#if TILL_HAS_MAINTENANCE
  ResultCode code = open_maintenance_window(sv(kArticleMaintenance), kArticleMaintenanceOptions, 0);
#else
  ResultCode code = 0;
#endif
  if (till_form != kNoForm) switch_form(static_cast<std::int16_t>(till_form));
  state_word_flag(sysvar::user03, till_flag::rebuild_pages, true);
  // The till already holds the focus again when the screen has gone: it is told once more.
  if (window && ui_is_window(window)) till_screen_action(action_code(action::focus_received, 0));
  work_stack_release(mark);
  return code >= 128 ? code : 0;
}
