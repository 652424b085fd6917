// A top-level window covering the whole display draws straight on the screen; what it shows stays
// its own when other windows come above it, when it is hidden or moved, and when it goes.
#include <gtest/gtest.h>

#include "tests/platform/ui_fixture.h"

namespace {

class UiScreenWindow : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(ui_register_class(WindowClass{"Whole", 0, ui_default_procedure, ui_system_brush(syscolour::active_caption)}));
    ASSERT_TRUE(ui_register_class(WindowClass{"Over", 0, ui_default_procedure, ui_system_brush(syscolour::button_shadow)}));
  }
  static GfxColour whole() { return ui_system_colour(syscolour::active_caption); }
  static GfxColour over() { return ui_system_colour(syscolour::button_shadow); }
  static GfxColour desktop() { return ui_system_colour(syscolour::desktop); }
};

TEST_F(UiScreenWindow, WhatTheWholeScreenWindowShowsSurvivesWindowsAboveHidingAndMoving) {
  WindowHandle main = ui_create_window(0, "Whole", "", ws::popup | ws::visible, 0, 0, 800, 600, 0, 0, nullptr);
  ASSERT_NE(main, 0);
  EXPECT_EQ(ui_screen_pixel(400, 300), whole());

  WindowHandle box = ui_create_window(0, "Over", "", ws::popup | ws::visible, 100, 100, 200, 100, 0, 0, nullptr);
  ASSERT_NE(box, 0);
  EXPECT_EQ(ui_screen_pixel(150, 150), over());
  EXPECT_EQ(ui_screen_pixel(400, 300), whole());
  ui_destroy_window(box);
  EXPECT_EQ(ui_screen_pixel(150, 150), whole()) << "the window's own picture came back where the box was";

  // Painted again after the box: the window keeps drawing on its own picture.
  ui_invalidate(main, nullptr, true);
  ui_update_window(main);
  EXPECT_EQ(ui_screen_pixel(150, 150), whole());

  ui_show_window(main, show::hide);
  EXPECT_EQ(ui_screen_pixel(400, 300), desktop());
  ui_show_window(main, show::show);
  EXPECT_EQ(ui_screen_pixel(400, 300), whole());

  ASSERT_TRUE(ui_move_window(main, 20, 20, 800, 600, true));
  EXPECT_EQ(ui_screen_pixel(10, 10), desktop());
  EXPECT_EQ(ui_screen_pixel(400, 300), whole());

  ui_destroy_window(main);
  EXPECT_EQ(ui_screen_pixel(400, 300), desktop());
}

}  // namespace
