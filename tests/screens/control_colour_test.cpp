// Control colours: the colour table of the screen record of the form that owns a window.
#include "runtime/screens/control_colour.h"

#include "runtime/expr/variables.h"
#include "runtime/screens/form_table.h"
#include "runtime/startup/environment_store.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_procedures.h"
#include "tests/win/win_fixture.h"

namespace {

// Checks how colours are stored per control and how many entries the table gets. The fixture opens
// a window and puts a form on it whose screen record has room for 64 attributes, so a call that
// names only the window reaches that record through the form.
class ControlColourTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    ASSERT_EQ(push_screen_font(19, 10, 400, sv("Courier New")), 0);
    window_ = create_app_window(2, 0, sv("Pads"), 0, 80, 30, standard_window_procedure);
    ASSERT_NE(window_, 0);
    form_ = form_create(screen_record_create(64, 0), window_);
    ASSERT_NE(form_, kNoForm);
  }
  WindowHandle window_ = 0;
  std::uint16_t form_ = kNoForm;
};

TEST_F(ControlColourTest, ControlColourTable) {
  // A colour of -1 asks without storing: the answer is -1 while the control has no entry, then the
  // last colour set, 4 and later 7.
  EXPECT_EQ(register_control_colour(window_, 2000, -1), -1);
  EXPECT_EQ(register_control_colour(window_, 2000, 4), 4);
  EXPECT_EQ(register_control_colour(window_, 2000, -1), 4);
  EXPECT_EQ(register_control_colour(window_, 2000, 7), 7);
  EXPECT_EQ(register_control_colour(window_, 2000, -1), 7);
  EXPECT_EQ(register_control_colour(window_, 2001, 0), 0);
  ScreenRecord* screen = screen_record_get(form_get(form_)->screen);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->attribute_count, 64);
  // Registering 2000 a second time reuses its entry, so 2001 lands at index 1; attribute_count
  // stays at the capacity of 64, not the two entries in use.
  EXPECT_EQ(screen->attributes[0].control_id, 2000);
  EXPECT_EQ(screen->attributes[1].control_id, 2001);
}

TEST_F(ControlColourTest, ColourTableSizeFromTheOptionsOrTheVariable) {
  EXPECT_EQ(screen_attribute_count(), 0);
  ASSERT_EQ(variable_assign_integer(sv("MAX_IDS_ATTR"), 40), 0);
  work_stack_release(mark_);
  EXPECT_EQ(screen_attribute_count(), 40);
  // An option block on stack 31 wins over the variable, 12 against 40, until it is popped; that is
  // why the record created at the end has 40 entries.
  ASSERT_EQ(env_push(31, sv("FD$=\"x\" MAX_IDS_ATTR%=12")), 0);
  EXPECT_EQ(screen_attribute_count(), 12);
  env_pop(31);
  ASSERT_EQ(env_push(31, sv("MAX_IDS_ATTR%:99999")), 0);
  EXPECT_EQ(screen_attribute_count(), kMaxColourAttributes);
  env_pop(31);
  std::uint16_t screen = screen_record_create(screen_attribute_count(), 0);
  ASSERT_NE(screen, kNoForm);
  EXPECT_EQ(screen_record_get(screen)->attribute_count, 40);
}

}  // namespace
