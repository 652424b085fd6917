// The window procedure of Accept form windows.
#include "runtime/screens/form_window.h"

#include <vector>

#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/screens/form_table.h"
#include "runtime/win/action_code.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_procedures.h"
#include "tests/win/win_fixture.h"

namespace {

// Sends window messages straight to form_window_procedure and compares the action codes that come
// out. The fixture installs record_action as the handler of a form, and the handler, a plain
// function, collects the codes in g_actions. That list is shared by the tests and must be emptied
// before the messages that are to be counted.
std::vector<ActionCode> g_actions;

ResultCode record_action(ActionCode code) {
  g_actions.push_back(code);
  // Only a close request is answered with 1; other actions get 0.
  return action_of(code) == action::close_request ? 1 : 0;
}

constexpr ActionCode a(std::uint8_t action_number, std::uint8_t argument = 0) {
  return action_code(action_number, argument);
}

class FormWindowTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    g_actions.clear();
    ASSERT_EQ(push_screen_font(19, 10, 400, sv("Courier New")), 0);
    window_ = create_app_window(2, 0, sv("Keys"), 0, 40, 10, standard_window_procedure);
    ASSERT_NE(window_, 0);
    form_ = form_create(screen_record_create(8, 0), window_);
    ASSERT_NE(form_, kNoForm);
    ASSERT_EQ(set_form_action_handler(record_action, nullptr, nullptr), 0);
  }
  WindowHandle window_ = 0;
  std::uint16_t form_ = kNoForm;
};

TEST_F(FormWindowTest, FormProcedureConfirmsOnDoubleClickAndReportsComboConfirmation) {
  WindowHandle form_window = create_app_window(5, 0, sv("Form"), 0, 30, 6, form_window_procedure);
  ASSERT_NE(form_window, 0);
  // Cleared again after the window is created, so that the list holds just the actions of the
  // three messages below.
  g_actions.clear();
  ui_send_message(form_window, msg::command, make_wparam(2001, 2), 0);  // double click in a list
  // Zeroed first, so the 4 read afterwards must have been written by the combo message.
  state_word_set(sysvar::last_key, 0);
  ui_send_message(form_window, msg::command, make_wparam(2002, 9), 0);  // combo selection confirmed
  EXPECT_EQ(state_word_get(sysvar::last_key), 4);
  ui_send_message(form_window, msg::command, make_wparam(1502, 0), 0);
  // One action for each message, in sending order; a message handled twice would make the list
  // longer.
  std::vector<ActionCode> expected{a(25, 100), a(94), a(16, 2)};
  EXPECT_EQ(g_actions, expected);
}

TEST_F(FormWindowTest, FormProcedureScrollsOnce) {
  // 60 rows of 19 pixels are 1140 pixels high, which is why the window needs the vertical scroll
  // bar.
  WindowHandle tall = create_app_window(5, 0, sv("Tall"), 0, 40, 60, form_window_procedure);
  ASSERT_NE(tall, 0);
  ASSERT_NE(ui_get_style(tall) & ws::vscroll, 0u);
  ui_send_message(tall, msg::vscroll, sb::page_down, 0);
  // Handling the message twice would give 38; the line step that follows adds 2, from 19 to 21.
  EXPECT_EQ(ui_get_scroll_pos(tall, sb::vert), 19) << "one cell height, not two";
  ui_send_message(tall, msg::vscroll, sb::line_down, 0);
  EXPECT_EQ(ui_get_scroll_pos(tall, sb::vert), 21);
}

}  // namespace
