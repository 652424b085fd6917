/*
 * Supplies what the till adds to the runtime: a default language and a start-up diagnostic, handed
 * over as callbacks by pos_install_hooks. pos_main installs them before runtime_start. The DevCon
 * functions do no device work and return the result of reporting a removed feature.
 */
#include "pos/pos_hooks.h"

#include <cstdio>

#include "pos/pos_constants.h"
#include "pos/pos_messages.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/start/runtime_start.h"
#include "runtime/startup/about_help.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"

namespace {
ResultCode feature_removed(const char* name) { return report_error(rc::feature_removed, sv(name), 0); }
}  // namespace

ResultCode DevConInit() { return feature_removed("DevConInit"); }
ResultCode DevConManage() { return feature_removed("DevConManage"); }
ResultCode DevConPrint() { return feature_removed("DevConPrint"); }

ResultCode pos_default_language() {
  // A language already in the settings is kept.
  if (env_read(env::settings, env::langmodule).length) return 0;
  StackMark mark = work_stack_mark();
  ResultCode code = env_write(env::settings, env::langmodule, list_item(sv(kPosLanguageList), ',', 2));
  work_stack_release(mark);
  return code;
}

const char* pos_error_name(ResultCode code) { return result_code_name(code); }

ResultCode pos_startup_diagnostic(ResultCode result) {
  std::uint16_t trace = static_cast<std::uint16_t>(state_word_get(sysvar::trace));
  // Trace 0x101 shows the About box, 0x111 does not because bit 0x10 suppresses it, and 0x001
  // leaves here. The result passes through unchanged on each path.
  if (!(trace & 0x100)) return result;
  if ((trace & 0x1) && !(trace & 0x10)) {
    // The caller's text of the About box is the number of decimal places in force.
    char decimals[8];
    std::snprintf(decimals, sizeof decimals, "%d", state_word_get(sysvar::precis));
    show_about(sv(decimals));
  }
  return result;
}

void pos_install_hooks() {
  pos_register_messages();
  // Static, because the runtime is given its address and the object must outlive this call.
  static const ApplicationHooks hooks{pos_default_language, pos_startup_diagnostic};
  runtime_set_application_hooks(&hooks);
}
