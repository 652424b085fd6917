#include "pos/pos_entry.h"

#include "pos/pos_constants.h"
#include "pos/pos_hooks.h"
#include "pos/pos_startup.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/work_stack.h"
#include "runtime/start/runtime_start.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/process_arguments.h"
#include "runtime/win/text_grid.h"

int pos_main(int argc, const char* const* argv) {
  pool_configure(kPosStackSize, 0xFFFF);
  set_text_grid(kPosGridColumns, kPosGridRows, true);
  set_grid_margins(0, 0, 0, 0);
  // The pool holds the work stack on which the command line is built.
  ResultCode code = pool_init();
  if (code) return code;
  pos_install_hooks();
  StringValue line = process_command_line(argc, argv);
  code = string_value_code(line);
  if (!code)
    code = runtime_start(nullptr, kCommandLineText, line, nullptr, sv(kPosIdentifier), sv(kPosDescription),
                         kPosStartOptions, pos_application_event);
  if (code) {
    runtime_shutdown();
    return code;
  }
  // The main keypad window is not built yet: the run ends as soon as it has started.
  ResultCode main_result = 0;
  return runtime_finish(pos_application_event, main_result);
}
