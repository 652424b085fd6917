#pragma once
// Fixture of the window-layer tests: the runtime fixture with the value tables, the system
// variables and the window system on a headless display, the application name "TP", a
// temporary folder, checks that the work stack, the gfx objects and the pool are left clean,
// and helpers that drive the window system and read what it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/expr/variables.h"
#include "runtime/win/window_layer.h"
#include "tests/support/runtime_fixture.h"

class WinTest : public RuntimeFixture {
 public:
  static std::string text_of(WindowHandle window) {
    char buffer[512];
    std::int32_t n = ui_get_text(window, buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? n : 0);
  }

 protected:
  static constexpr int kScreenWidth = 1024;
  static constexpr int kScreenHeight = 768;

  WinTest() {
    with_value_tables_ = true;
    with_variables_ = true;
    clear_hooks_ = true;
    ui_width_ = kScreenWidth;
    ui_height_ = kScreenHeight;
    folder_tag_ = "tallyra-win";
    check_stack_ = true;
    check_gfx_ = true;
    check_pool_ = true;
  }
  void BringUp() override {
    ASSERT_EQ(env_write(env::settings, env::apname, sv("TP")), 0);
    window_layer_reset();
  }
  // Every top-level window goes, with what the window layer holds for them.
  void TakeDown() override {
    ui_driver_reset();
    for (int handle = 1; handle < 4096 && ui_window_count() > 0; ++handle) {
      WindowHandle window = static_cast<WindowHandle>(handle);
      if (ui_is_window(window) && ui_get_parent(window) == 0) ui_destroy_window(window);
    }
    pump();
    window_layer_reset();
  }
  // Where screenshots of the tests go: the build folder's "screenshots" folder.
  static std::string screenshot_path(const std::string& name) {
    std::filesystem::path folder = std::filesystem::path(TALLYRA_BINARY_DIR) / "screenshots";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return (folder / name).string();
  }
};
