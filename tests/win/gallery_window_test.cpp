// The gallery's window driven in-process: its numeric keys, and every demonstration button opening
// its box, pop-up or menu and answering into the edit field.
#include <string>

#include "runtime/core/work_stack.h"
#include "runtime/startup/message_box.h"
#include "runtime/win/message_loop.h"
#include "runtime/win/message_popup.h"
#include "runtime/win/window_stack.h"
#include "tests/win/win_fixture.h"
#include "tools/gallery_window.h"

namespace {

// Opens the real gallery window and plays a script against it. Tests queue their ui_driver steps
// first, the message loop then carries them out, and results are checked once the loop has ended.
// What must be seen halfway, such as the edit field after one box, is read by a ui_driver_call
// step into a local struct passed as a void pointer, so that struct has to live until the loop
// returns. The gallery is also registered as the message boxes' main window, and TearDown
// withdraws it before the base fixture cleans up.
class GalleryWindowTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    window_ = gallery_open();
    ASSERT_NE(window_, 0);
    message_box_set_main_window(window_);
  }
  void TearDown() override {
    message_box_set_main_window(0);
    WinTest::TearDown();
  }
  // Call this after the test's own steps are queued: the close goes in last and lets the loop end.
  // The driver's failure text is checked afterwards because the steps run inside the loop.
  void run() {
    ui_driver_close_active();
    run_window_loop(window_);
    EXPECT_STREQ(ui_driver_failure(), "");
  }
  WindowHandle window_ = 0;
};

// The field is read after C and one more digit, so whatever 7, 8, << and 0 left there must be
// wiped and just the 9 remain. gallery_last_edit_text still answers when the window has closed.
TEST_F(GalleryWindowTest, NumericKeysEditTheField) {
  for (std::uint16_t id : {3600, 3601, 3610, 3609, 3611, 3602}) ui_driver_click_id(id);  // 7 8 << 0 C 9
  run();
  EXPECT_EQ(gallery_last_edit_text(), "9");
}

TEST_F(GalleryWindowTest, MessageBoxesAnswerIntoTheField) {
  struct Box {
    std::uint16_t id;
    std::uint16_t key;  // a yes/no box has no cancel: Esc does nothing there, Enter presses Yes
  } boxes[] = {{3650, vk::escape}, {3651, vk::escape}, {3652, vk::escape}, {3653, vk::escape},
               {3654, vk::escape}, {3655, vk::enter},  {3656, vk::escape}};
  std::string answers[7];
  struct Read {
    std::string* text;
  } reads[7];
  // Waiting for the gallery to be on top again puts the read after the box has closed and before
  // the next click overwrites the field. Each read gets its own slot, so seven answers survive one
  // run.
  for (int i = 0; i < 7; ++i) {
    reads[i].text = &answers[i];
    ui_driver_click_id(boxes[i].id);
    ui_driver_key(boxes[i].key, 0);
    ui_driver_wait_top(kGalleryTitle);
    ui_driver_call(
        [](void* r) {
          char buffer[64];
          // A count of zero or less becomes an empty string; passed on as it is, a negative one
          // would turn into a huge length.
          std::int32_t n = ui_get_item_text(ui_find_window(kGalleryTitle), gallery_id::edit, buffer, sizeof buffer);
          *static_cast<Read*>(r)->text = std::string(buffer, n > 0 ? n : 0);
        },
        &reads[i]);
  }
  run();
  // Both answers become std::string before the release, so nothing taken from the work stack is
  // used after it.
  StackMark mark = work_stack_mark();
  std::string ok = std::to_string(message_box_answer(answer::ok));
  std::string yes = std::to_string(message_box_answer(answer::yes));
  work_stack_release(mark);
  EXPECT_EQ(answers[0], "Respuesta " + ok);
  EXPECT_EQ(answers[1], "Respuesta " + ok);
  EXPECT_EQ(answers[2], "Respuesta 3");
  EXPECT_EQ(answers[3], "Respuesta " + ok);
  EXPECT_EQ(answers[4], "Respuesta 3");
  EXPECT_EQ(answers[5], "Respuesta " + yes);
  EXPECT_EQ(answers[6], "Respuesta 3");
}

// The demonstrations share one edit field, so the final check sees the menu's answer alone; the
// two pop-ups before it have to close properly for the script to get that far.
TEST_F(GalleryWindowTest, ChoicePopupsAndMenu) {
  ui_driver_click_id(3657);
  ui_driver_wait_top("Elija");
  ui_driver_click_caption("Marta");
  ui_driver_wait_top(kGalleryTitle);
  ui_driver_click_id(3658);
  ui_driver_double_click_row(3350, 1);
  ui_driver_wait_top(kGalleryTitle);
  ui_driver_click_id(3659);
  ui_driver_key(vk::down, 0);
  ui_driver_key(vk::enter, 0);
  run();
  EXPECT_EQ(gallery_last_edit_text(), "Menu 1");
}

// Rows are counted from 0 in the driver and from 1 in the answer: row 1 gives "Elegido 2".
TEST_F(GalleryWindowTest, ChoiceByListGivesTheRow) {
  ui_driver_click_id(3658);
  ui_driver_double_click_row(3350, 1);
  ui_driver_wait_top(kGalleryTitle);
  run();
  EXPECT_EQ(gallery_last_edit_text(), "Elegido 2");
}

// Whatever closes a pop-up (Esc, a choice, a double click), the focus goes back to the control that
// had it, the demonstration button; so the next Esc goes to that button and the gallery stays open.
TEST_F(GalleryWindowTest, FocusReturnsToItsControlAfterAPopup) {
  struct Case {
    std::uint16_t id;
    const char* title;  // of the pop-up, null for the menu
    int close;          // 0 Esc, 1 choose "Marta", 2 double-click the second row
  } cases[] = {{3657, "Elija", 0}, {3657, "Elija", 1}, {3658, "Elija", 0}, {3658, "Elija", 2},
               {3650, "Solicitud de Informaci\xF3n", 0}, {3654, "Mensaje Informativo", 0}, {3659, nullptr, 0}};
  constexpr int n = sizeof cases / sizeof cases[0];
  struct Seen {
    WindowHandle gallery = 0;
    std::uint16_t focus_id = 0;
    bool open_after_esc = false;
  } seen[n];
  for (int i = 0; i < n; ++i) {
    seen[i].gallery = window_;
    ui_driver_click_id(cases[i].id);
    // The menu case has no title to wait for, so its Esc follows the click directly.
    if (cases[i].title) ui_driver_wait_top(cases[i].title);
    if (cases[i].close == 0) ui_driver_key(vk::escape, 0);
    if (cases[i].close == 1) ui_driver_click_caption("Marta");
    if (cases[i].close == 2) ui_driver_double_click_row(3350, 1);
    ui_driver_wait_top(kGalleryTitle);
    // The focus is read before the second Esc, while the control that got it back can still be
    // asked for its id.
    ui_driver_call([](void* s) { static_cast<Seen*>(s)->focus_id = ui_get_id(ui_get_focus()); }, &seen[i]);
    ui_driver_key(vk::escape, 0);
    ui_driver_call(
        [](void* s) {
          Seen* seen = static_cast<Seen*>(s);
          // Being a live window is not enough: the gallery must also be the top one, so a pop-up
          // left open fails the case too.
          seen->open_after_esc = ui_is_window(seen->gallery) && top_window() == seen->gallery;
        },
        &seen[i]);
  }
  run();
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(seen[i].focus_id, cases[i].id) << i;
    EXPECT_TRUE(seen[i].open_after_esc) << i;
  }
}

TEST_F(GalleryWindowTest, MessagePopupClosesOnItsTimer) {
  ui_driver_click_id(3660);
  struct Seen {
    bool shown = false;
  } seen;
  // The pop-up's handle is asked for by a step inside the loop, right after the click; the flag
  // carries what was seen out to the check.
  ui_driver_call([](void* s) { static_cast<Seen*>(s)->shown = message_popup_window() != 0; }, &seen);
  run();
  EXPECT_TRUE(seen.shown);
}

// Runs the loop without the closing step that run() adds: the button itself has to close the
// window, and a queued close would hide it if it did not. The text set beforehand must outlive the
// window.
TEST_F(GalleryWindowTest, OffKeyClosesTheGallery) {
  ui_set_item_text(window_, gallery_id::edit, "42");
  ui_driver_click_id(3005);
  run_window_loop(window_);
  EXPECT_FALSE(ui_is_window(window_));
  EXPECT_EQ(gallery_last_edit_text(), "42");
}

}  // namespace
