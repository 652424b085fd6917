#pragma once
// Fixtures of the window-system tests: gfx alone, or the whole window system
// on a headless display, and a temporary folder for files they write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gfx/gfx.h"
#include "platform/ui/ui.h"

class UiTempFolder {
 public:
  UiTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tallyra-ui-XXXXXX";
    if (mkdtemp(pattern.data())) root_ = pattern;
  }
  ~UiTempFolder() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  std::string path(const std::string& name) const { return root_ + "/" + name; }

 private:
  std::string root_;
};

class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gfx_init(nullptr)); }
  void TearDown() override {
    EXPECT_EQ(gfx_live_objects(), 0);
    gfx_shutdown();
  }
  UiTempFolder folder_;
};

// The window system on an 800 x 600 headless display.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UiConfig config{};
    config.display = DisplayKind::headless;
    config.width = 800;
    config.height = 600;
    ASSERT_TRUE(ui_init(config));
  }
  void TearDown() override {
    ui_shutdown();
  }
  // Runs a message loop until the window is gone or msg::quit arrives (as a form's loop does).
  static void run_until_gone(WindowHandle window) {
    Message m;
    while (ui_is_window(window)) {
      if (!ui_peek_message(&m, 0, pm::remove)) {
        ui_wait_message();
        continue;
      }
      if (m.message == msg::quit) break;
      ui_translate_message(m);
      ui_dispatch_message(m);
    }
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
  UiTempFolder folder_;
};
