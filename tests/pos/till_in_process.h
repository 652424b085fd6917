#pragma once
// Runs the till in-process on the headless display, in the current folder: as the process entry
// does, with the test driver's steps queued by a function (clicks, keys, expected texts, calls);
// or through the process entry itself with a script of steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/ui/ui.h"
#include "platform/ui/ui_driver.h"
#include "pos/pos_constants.h"
#include "pos/pos_entry.h"
#include "pos/pos_hooks.h"
#include "pos/pos_startup.h"
#include "pos/till_window.h"
#include "runtime/core/memory_pool.h"
#include "runtime/start/runtime_start.h"
#include "runtime/win/text_grid.h"

// The driver's failure, a start or end failure, or "" when the steps ran and the till ended cleanly.
inline std::string run_till_queued(void (*queue)()) {
  UiConfig config{};
  config.display = DisplayKind::headless;
  config.width = 1024;
  config.height = 768;
  config.title = kPosDescription;
  if (!ui_init(config)) return "no headless display";
  queue();
  pool_configure(kPosStackSize, 0xFFFF);
  set_text_grid(kPosGridColumns, kPosGridRows, true);
  set_grid_margins(0, 0, 0, 0);
  if (pool_init() != 0) return "no pool";
  pos_install_hooks();
  const char* argv[] = {"tallyra"};
  ResultCode code = runtime_start(nullptr, 1, sv(""), argv, sv(kPosIdentifier), sv(kPosDescription), kPosStartOptions,
                                  pos_application_event);
  ResultCode main_result = code == 0 ? build_main_window(sv(kPosMainWindow)) : code;
  pos_application_event(3);
  ResultCode shutdown = runtime_shutdown();
  std::string failure = ui_driver_failure();
  ui_driver_reset();
  ui_shutdown();
  if (code) return "the till did not start: " + std::to_string(code);
  if (!failure.empty()) return failure;
  if (shutdown != 0) return "a pool block of owner " + std::to_string(shutdown) + " was left";
  return main_result < 128 ? "" : "the till ended with " + std::to_string(main_result);
}

// Runs `FOLDER/tallyra --headless --size 1024x768` on the shop in folder, the current folder, with
// the script written to steps.script there and its screenshots into the build's screenshots folder;
// the till's exit code, its standard error in *err.
inline int run_till_script(const std::string& folder, const std::string& script, std::string* err) {
  std::ofstream(folder + "/steps.script", std::ios::binary | std::ios::trunc) << script;
  std::string program = folder + "/tallyra";
  std::system("mkdir -p '" TALLYRA_BINARY_DIR "/screenshots'");
  const char* argv[] = {program.c_str(), "--headless", "--size", "1024x768", "--script", "steps.script",
                        "--screenshots", TALLYRA_BINARY_DIR "/screenshots"};
  testing::internal::CaptureStderr();
  int code = pos_main(8, argv);
  *err = testing::internal::GetCapturedStderr();
  return code;
}
