/*
 * Carries one run of the till from its arguments to the process exit code. A help request is
 * answered before anything is opened; otherwise the options, display, optional input script,
 * memory pool, hooks and command line are prepared in that order, and only then does the runtime
 * start and the main window run. Bad options or an unusable script give 2, a failed script gives
 * 3.
 */
#include "pos/pos_entry.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ui/ui.h"
#include "pos/pos_constants.h"
#include "pos/pos_help.h"
#include "pos/pos_hooks.h"
#include "pos/pos_options.h"
#include "pos/pos_startup.h"
#include "pos/till_lock.h"
#include "pos/till_script.h"
#include "pos/till_window.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/work_stack.h"
#include "runtime/start/runtime_start.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/language_file.h"
#include "runtime/startup/process_arguments.h"
#include "runtime/win/text_grid.h"

int pos_main(int argc, const char* const* argv) {
  if (pos_help_asked(argc, argv)) {
    std::fputs(kPosHelp, stdout);
    // The flush forces buffered text out, so a write error such as a full disk shows up here and
    // gives 1.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  PosOptions options;
  std::string error;
  if (!parse_pos_options(argc, argv, &options, &error)) {
    std::fprintf(stderr, "tallyra: %s\n", error.c_str());
    return 2;
  }
  UiConfig config{};
  config.display = options.headless ? DisplayKind::headless : DisplayKind::automatic;
  config.width = options.width;
  config.height = options.height;
  config.title = kPosDescription;
  if (!ui_init(config)) {
    std::fprintf(stderr, "tallyra: the display could not be opened\n");
    return 1;
  }
  if (!options.script.empty()) {
    std::ifstream in(options.script, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened leaves in false, which also picks the message. An empty file
    // sets the fail bit on text only, so it still reaches queue_till_script as an empty string.
    if (!in || !queue_till_script(text.str(), options.screenshots, &error)) {
      std::fprintf(stderr, "tallyra: %s: %s\n", options.script.c_str(), in ? error.c_str() : "cannot be read");
      reset_till_script();
      ui_shutdown();
      return 2;
    }
  }
  pool_configure(kPosStackSize, 0xFFFF);
  set_text_grid(kPosGridColumns, kPosGridRows, true);
  set_grid_margins(0, 0, 0, 0);
  // The pool holds the work stack on which the command line is built.
  ResultCode code = pool_init();
  if (code) return ui_shutdown(), code;
  pos_install_hooks();
  // A run looks for its language file anew (the entry may run more than once in one process).
  language_file_reset();
  StringValue line = process_command_line(static_cast<int>(options.runtime_arguments.size()),
                                          options.runtime_arguments.data());
  // A failure travels inside the returned value; taking it out here skips runtime_start and lets
  // one block below handle both failures.
  code = string_value_code(line);
  if (!code)
    code = runtime_start(nullptr, kCommandLineText, line, nullptr, sv(kPosIdentifier), sv(kPosDescription),
                         kPosStartOptions, pos_application_event);
  if (code) {
    // The box is gone with the display; a till refused for its folder also says so on stderr.
    if (!till_lock_refusal().empty()) std::fprintf(stderr, "tallyra: %s\n", till_lock_refusal().c_str());
    runtime_shutdown();
    release_till_lock();
    ui_shutdown();
    return code;
  }
  set_print_layout(options.print_layout);
  ResultCode main_result = build_main_window(sv(kPosMainWindow));
  int exit_code = runtime_finish(pos_application_event, main_result);
  if (!options.script.empty()) {
    // The text is copied before the script is reset; if not empty, it replaces the exit code from
    // runtime_finish with 3.
    std::string failure = till_script_failure();
    reset_till_script();
    if (!failure.empty()) {
      std::fprintf(stderr, "%s\n", failure.c_str());
      exit_code = 3;
    }
  }
  ui_shutdown();
  return exit_code;
}
