// Script state: whether the script ran to its end. The steps are the common input script's
// (platform/ui/ui_script) with the till's own close step; the driver numbers them and reports a
// failing one as "step N (line L): ...". When the last step has run the till closes as after a
// confirmed disconnect, without the questions.
#include "pos/till_script.h"

#include "platform/ui/ui.h"
#include "platform/ui/ui_script.h"
#include "pos/till_window.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/file_set.h"

namespace {
bool g_queued = false;
bool g_finished = false;

// The end of the script: the till closes as after a confirmed disconnect.
void finish(void*) {
  g_finished = true;
  WindowHandle window = till_window();
  if (!window) return;
  StackMark mark = work_stack_mark();
  select_file_set(sv("RESTORE"));
  work_stack_release(mark);
  ui_destroy_window(window);
}
}  // namespace

bool queue_till_script(const std::string& text, const std::string& folder, std::string* error) {
  reset_till_script();
  UiScriptOptions options;
  options.close_step = true;
  options.hash_ids = true;
  options.screenshot_folder = folder;
  if (!ui_script_load(text, error, options)) return false;
  ui_driver_call(finish, nullptr);
  g_queued = true;
  return true;
}

std::string till_script_failure() {
  const char* failed = ui_driver_failure();
  if (failed && *failed) return failed;
  if (g_finished || !g_queued) return "";
  // A script whose last step closed the till (OFF and its questions) has run to its end too.
  if (ui_driver_pending() <= 1) return "";
  ui_driver_fail("the till ended before the script");
  return ui_driver_failure();
}

void reset_till_script() {
  ui_driver_reset();
  g_queued = false;
  g_finished = false;
}
