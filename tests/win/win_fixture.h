#pragma once
// Fixture of the window-layer tests: a fresh pool, environment store, value
// tables and system variables, the window system on a headless display, and
// helpers that drive it and read what it shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gfx/gfx.h"
#include "platform/ui/ui.h"
#include "runtime/core/hook_table.h"
#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/environment_store.h"
#include "runtime/win/window_layer.h"

class WinTest : public ::testing::Test {
 public:
  static std::string text_of(WindowHandle window) {
    char buffer[512];
    std::int32_t n = ui_get_text(window, buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? n : 0);
  }

 protected:
  static constexpr int kScreenWidth = 1024;
  static constexpr int kScreenHeight = 768;

  void SetUp() override {
    ASSERT_EQ(pool_init(), 0);
    ASSERT_EQ(env_init(), 0);
    ASSERT_EQ(value_tables_init(), 0);
    ASSERT_EQ(system_variables_init(), 0);
    ASSERT_EQ(env_write(env::settings, env::apname, sv("TP")), 0);
    record_error(2, 0, 0, 0);
    UiConfig config{};
    config.display = DisplayKind::headless;
    config.width = kScreenWidth;
    config.height = kScreenHeight;
    ASSERT_TRUE(ui_init(config));
    window_layer_reset();
    gfx_objects_ = gfx_live_objects();
    mark_ = work_stack_mark();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tallyra-win-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    EXPECT_EQ(work_stack_mark(), mark_) << "the work stack was left above the test's mark";
    work_stack_release(mark_);
    ui_driver_reset();
    for (int handle = 1; handle < 4096 && ui_window_count() > 0; ++handle) {
      WindowHandle window = static_cast<WindowHandle>(handle);
      if (ui_is_window(window) && ui_get_parent(window) == 0) ui_destroy_window(window);
    }
    pump();
    window_layer_reset();
    EXPECT_EQ(gfx_live_objects(), gfx_objects_) << "fonts, brushes or pictures were left behind";
    ui_shutdown();
    record_error(2, 0, 0, 0);
    hook_clear_all();
    arrays_free_all();
    value_tables_free_all();
    env_free();
    EXPECT_EQ(pool_live_blocks(), 2) << "a pool block was left behind";
    pool_shutdown(true);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // Dispatches everything waiting, without waiting.
  static void pump() {
    Message m;
    while (ui_peek_message(&m, 0, pm::remove)) {
      if (m.message == msg::quit) break;
      ui_translate_message(m);
      ui_dispatch_message(m);
    }
  }
  static std::string str(StringValue value) {
    if (!value.pointer) return "<error " + std::to_string(value.length) + ">";
    return std::string(value.pointer, value.length);
  }
  // Where screenshots of the tests go: the build folder's "screenshots" folder.
  static std::string screenshot_path(const std::string& name) {
    std::filesystem::path folder = std::filesystem::path(TALLYRA_BINARY_DIR) / "screenshots";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return (folder / name).string();
  }
  std::string folder_;
  StackMark mark_ = 0;
  std::int32_t gfx_objects_ = 0;
};
