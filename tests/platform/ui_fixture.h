#pragma once
// Fixtures of the window-system tests: gfx alone, or the whole window system on a headless
// display, each with a temporary folder for files they write; both are the runtime fixture
// without the pool.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/runtime_fixture.h"

class GfxTest : public RuntimeFixture {
 protected:
  GfxTest() {
    with_pool_ = false;
    with_gfx_ = true;
    folder_tag_ = "tallyra-ui";
    check_gfx_ = true;
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(gfx_objects_, 0) << "gfx started with objects live";
  }
};

// The window system on an 800 x 600 headless display.
class UiTest : public RuntimeFixture {
 protected:
  UiTest() {
    with_pool_ = false;
    ui_width_ = 800;
    ui_height_ = 600;
    folder_tag_ = "tallyra-ui";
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
  // Runs the driver's script to its end, then dispatches what is left.
  static void run_script() {
    Message m;
    for (int guard = 0; guard < 10000 && (ui_driver_pending() > 0 || ui_queue_length() > 0); ++guard) {
      if (!ui_peek_message(&m, 0, pm::remove)) {
        ui_wait_message();
        continue;
      }
      if (m.message == msg::quit) break;
      ui_translate_message(m);
      ui_dispatch_message(m);
    }
    pump();
  }
};
