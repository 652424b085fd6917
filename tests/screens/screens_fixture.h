#pragma once
// Fixture of the forms tests: the window-layer fixture (headless display, application "TP",
// temporary folder, clean work stack, pool and gfx afterwards) with a screen font of 10 x 19
// pixel cells and the forms layer's hooks installed; helpers read the texts of fields.
#include <string>

#include "runtime/core/hook_table.h"
#include "runtime/screens/form_table.h"
#include "runtime/screens/screen_fields_access.h"
#include "runtime/start/layer_install.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/text_grid.h"
#include "tests/win/win_fixture.h"

class ScreensTest : public WinTest {
 protected:
  ScreensTest() { folder_tag_ = "tallyra-screens"; }
  void BringUp() override {
    WinTest::BringUp();
    ASSERT_EQ(push_screen_font(19, 10, 400, sv("Courier New")), 0);
    runtime_install_layers();
  }
  // The value of a variable as text ("" when absent).
  std::string var(const char* name) {
    StackMark mark = work_stack_mark();
    std::string out = str(variable_read_value(sv(name)));
    work_stack_release(mark);
    return out;
  }
  // Assigns a text variable.
  void set_text(const char* name, const char* value) {
    StackMark mark = work_stack_mark();
    ASSERT_EQ(variable_assign(sv(name), sv(value)), 0);
    work_stack_release(mark);
  }
};
