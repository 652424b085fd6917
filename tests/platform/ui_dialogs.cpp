// Message boxes of every kind answered by the test driver, nested boxes,
// keyboard answers, and pop-up menus chosen and dismissed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/platform/ui_fixture.h"

namespace {

// Drives modal message boxes, pop-up menus and list dialogs with a scripted input driver and
// checks what they return. The call that shows a dialog does not return until it is answered, so
// the steps are queued first and run inside that call. Where a test must look at a dialog while it
// is open, ui_driver_call runs a callback that writes into a local struct, which has to outlive
// the blocking call. Afterwards the tests compare the answer and read ui_driver_failure, which is
// empty when the script went through. The fixture supplies the window that owns the dialogs.
class UiDialogs : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    main_ = ui_create_window(0, "STATIC", "Main", ws::overlapped | ws::visible, 0, 0, 800, 600, 0, 0, nullptr);
    ASSERT_NE(main_, 0);
  }
  WindowHandle main_ = 0;
};

std::string shot_folder() {
  std::string folder = std::string(TALLYRA_BINARY_DIR) + "/screenshots";
  std::error_code ignored;
  // With an error code passed in, a folder that cannot be made does not throw here; it shows up
  // later, when the test looks for the picture.
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

}  // namespace

TEST_F(UiDialogs, EveryKindOfBoxAnswersWithItsButtons) {
  // A style with several buttons has a row for each of them: 0x43 comes three times, pressed with
  // Yes, No and Cancel.
  struct Case {
    std::uint32_t style;
    const char* press;
    std::int32_t answer;
  } cases[] = {
      {0x40, "OK", answer::ok},         {0x30, "OK", answer::ok},           {0x41, "OK", answer::ok},
      {0x41, "Cancel", answer::cancel}, {0x10, "OK", answer::ok},           {0x15, "Retry", answer::retry},
      {0x15, "Cancel", answer::cancel}, {0x44, "Yes", answer::yes},         {0x44, "No", answer::no},
      {0x43, "Yes", answer::yes},       {0x43, "No", answer::no},           {0x43, "Cancel", answer::cancel},
      {mb::abort_retry_ignore, "Ignore", answer::ignore},
  };
  for (const Case& c : cases) {
    ui_driver_wait_top("Kind");
    ui_driver_click_caption(c.press);
    EXPECT_EQ(ui_message_box(main_, "Texto de la pregunta", "Kind", c.style), c.answer) << c.style << " " << c.press;
    EXPECT_STREQ(ui_driver_failure(), "");
    // The box must be gone once the call returns, since the next round waits for the same title
    // and could otherwise match the old one.
    EXPECT_EQ(ui_find_window("Kind"), 0);
  }
}

TEST_F(UiDialogs, KeysAnswerTheBox) {
  // Enter presses the default button, so default_button2 turns the yes_no answer from yes to no.
  // Escape answers cancel where there is such a button, and ok on a box that has OK alone.
  struct Case {
    std::uint32_t style;
    std::uint16_t key;
    std::int32_t answer;
  } cases[] = {
      {mb::yes_no, vk::enter, answer::yes},           {mb::ok, vk::escape, answer::ok},
      {mb::ok_cancel, vk::escape, answer::cancel},    {mb::yes_no | mb::default_button2, vk::enter, answer::no},
      {mb::yes_no_cancel, vk::right, answer::no},     // Right moves to No, Enter presses it
  };
  for (const Case& c : cases) {
    ui_driver_wait_top("Keys");
    ui_driver_key(c.key, 0);
    if (c.key == vk::right) ui_driver_key(vk::enter, 0);
    EXPECT_EQ(ui_message_box(main_, "?", "Keys", c.style), c.answer) << c.style;
  }
  EXPECT_STREQ(ui_driver_failure(), "");
}

TEST_F(UiDialogs, YesNoBoxIgnoresEscapeAndTheCloseBox) {
  ui_driver_wait_top("Decide");
  ui_driver_key(vk::escape, 0);
  ui_driver_close_active();
  // The second wait needs the box still on top after Escape and the close request. Had either of
  // them closed it, the click on No would find nothing to press.
  ui_driver_wait_top("Decide");
  ui_driver_click_caption("No");
  EXPECT_EQ(ui_message_box(main_, "?", "Decide", mb::yes_no | mb::icon_question), answer::no);
  EXPECT_STREQ(ui_driver_failure(), "");
}

TEST_F(UiDialogs, NestedBoxesAreDrivenStepByStep) {
  struct Nested {
    WindowHandle main;
    // Stays -1 if the callback does not run, and the comparison with answer::yes then fails.
    std::int32_t inner = -1;
  } nested{main_};
  ui_driver_wait_top("Outer");
  // The callback runs inside the outer box's loop and blocks there in the inner box, while the
  // driver goes on with the steps queued just before. Those for Outer come last, because Outer is
  // on top again only after Yes has closed Inner.
  ui_driver_call([](void* p) {
    Nested* n = static_cast<Nested*>(p);
    ui_driver_wait_top("Inner");
    ui_driver_click_caption("Yes");
    ui_driver_wait_top("Outer");
    ui_driver_click_caption("OK");
    // The active window at this moment is the outer box, so it becomes the owner of the inner one.
    n->inner = ui_message_box(ui_get_active(), "inner", "Inner", mb::yes_no);
  }, &nested);
  EXPECT_EQ(ui_message_box(main_, "outer", "Outer", mb::ok | mb::icon_information), answer::ok);
  EXPECT_EQ(nested.inner, answer::yes);
  EXPECT_STREQ(ui_driver_failure(), "");
}

TEST_F(UiDialogs, ScreenshotOfABoxShowsTheBoxAndAMissingButtonFails) {
  std::string path = shot_folder() + "/platform_message_box.png";
  ui_driver_wait_top("Aviso");
  ui_driver_screenshot(path.c_str());
  ui_driver_click_caption("Nonexistent");
  // The click finds no such button, so the failing script ends the box with 0, which stands for no
  // answer, instead of leaving the call blocked.
  EXPECT_EQ(ui_message_box(main_, "Va a desconectarse el TPV.\r\nPor favor confirme", "Aviso", mb::ok_cancel | mb::icon_exclamation), 0);
  EXPECT_NE(std::string(ui_driver_failure()).find("Nonexistent"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(path));
  Message m;
  ASSERT_TRUE(ui_peek_message(&m, 0, pm::remove));  // the quit that ended the box is there for the outer loop
  EXPECT_EQ(m.message, msg::quit);
  // The owner must accept input again even when the box ended by a quit and not by a button.
  EXPECT_TRUE(ui_is_enabled(main_));
}

// Nobody can answer a box on the headless display unless a script does: a box left unanswered
// (no script, or a script that fails on it) leaves its title and text on standard error, one UTF-8
// line each; a box the script answers leaves nothing there.
TEST_F(UiDialogs, ABoxNobodyAnswersLeavesItsTitleAndTextOnStandardError) {
  // The title goes in with the single byte F3 and comes out as the UTF-8 pair C3 B3. The two line
  // breaks in a row in the text become one blank, so the text stays on one line.
  const std::string echoed = "tallyra: Informaci\xC3\xB3n\ntallyra: Va a desconectarse el TPV. Por favor confirme\n";
  struct Case {
    const char* script;  // "": none; else the caption the script clicks
    std::int32_t answer;
    const std::string err;
  } cases[] = {
      {"", 0, echoed},
      {"Nonexistent", 0, echoed},
      {"OK", answer::ok, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The "Nonexistent" row leaves a failure in the driver, which must not carry over into the
    // "OK" row.
    ui_driver_reset();
    if (*c.script) {
      ui_driver_wait_top("Informaci\xF3n");
      ui_driver_click_caption(c.script);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(ui_message_box(main_, "Va a desconectarse el TPV.\r\n\r\nPor favor confirme", "Informaci\xF3n",
                             mb::ok_cancel | mb::icon_exclamation),
              c.answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    // A quit left in the queue by one of the first two rows would still be there when the next box
    // starts its loop.
    pump();  // up to the quit that ended an unanswered box
  }
  ui_driver_reset();
}

TEST_F(UiDialogs, LongTextWrapsInsideTheScreen) {
  std::string text(600, 'a');
  // Blanks at 9, 19 and so on up to 599 make 60 words of nine letters, so the text has places to
  // break.
  for (std::size_t i = 9; i < text.size(); i += 10) text[i] = ' ';
  struct Size {
    GfxRect rect;
  } size{};
  ui_driver_wait_top("Wrap");
  // The rectangle has to be read while the box is open, as the window no longer exists when
  // ui_message_box returns.
  ui_driver_call([](void* p) { static_cast<Size*>(p)->rect = ui_get_window_rect(ui_get_active()); }, &size);
  ui_driver_key(vk::enter, 0);
  EXPECT_EQ(ui_message_box(main_, text.c_str(), "Wrap", mb::ok), answer::ok);
  EXPECT_LE(size.rect.right - size.rect.left, 800);
  EXPECT_GT(size.rect.bottom - size.rect.top, 120);
  EXPECT_GE(size.rect.left, 0);
}

TEST_F(UiDialogs, PopupMenuChosenByClickKeysOrDismissed) {
  MenuHandle menu = ui_create_popup_menu();
  ASSERT_NE(menu, 0);
  // The entries get the ids 1700, 1701 and 1702, which the checks below expect for First, Second
  // and Third.
  for (std::uint32_t i = 1; i <= 3; ++i) ui_append_menu(menu, 1699 + i, i == 1 ? "First" : i == 2 ? "Second" : "Third");
  EXPECT_EQ(ui_menu_item_count(menu), 3);
  std::string path = shot_folder() + "/platform_popup_menu.png";
  ui_driver_screenshot(path.c_str());
  ui_driver_click_caption("Third");
  EXPECT_EQ(ui_track_popup_menu(menu, tpm::return_cmd | tpm::bottom_align, 400, 300, main_), 1702);
  EXPECT_TRUE(std::filesystem::exists(path));
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(ui_track_popup_menu(menu, tpm::return_cmd, 400, 300, main_), 0);
  ui_driver_click_at(5, 5, false);  // outside
  EXPECT_EQ(ui_track_popup_menu(menu, tpm::return_cmd, 400, 300, main_), 0);
  // No entry is highlighted when the menu opens: the first Down goes to First, the second to
  // Second, and Enter returns 1701.
  ui_driver_key(vk::down, 0);
  ui_driver_key(vk::down, 0);
  ui_driver_key(vk::enter, 0);
  EXPECT_EQ(ui_track_popup_menu(menu, tpm::return_cmd, 400, 300, main_), 1701);
  EXPECT_EQ(ui_tracked_menu_window(), 0);
  EXPECT_STREQ(ui_driver_failure(), "");
  // Without return_cmd the choice comes as a command message to the owner.
  ui_driver_click_caption("First");
  // Here the result 1 says that the call succeeded and is not an id; the id 1700 arrives in the
  // low word of the command message.
  EXPECT_EQ(ui_track_popup_menu(menu, 0, 100, 100, main_), 1);
  Message m;
  bool command = false;
  while (ui_peek_message(&m, 0, pm::remove))
    if (m.message == msg::command && m.window == main_ && low_word(m.wparam) == 1700) command = true;
  EXPECT_TRUE(command);
  EXPECT_TRUE(ui_destroy_menu(menu));
  // A destroyed handle must be refused, not taken for a live menu.
  EXPECT_FALSE(ui_append_menu(menu, 1, "gone"));
}

TEST_F(UiDialogs, MenuIsBottomAlignedAndKeptOnScreen) {
  MenuHandle menu = ui_create_popup_menu();
  ui_append_menu(menu, 1, "Only");
  struct Where {
    GfxRect rect;
  } where{};
  ui_driver_call([](void* p) { static_cast<Where*>(p)->rect = ui_get_window_rect(ui_tracked_menu_window()); }, &where);
  ui_driver_key(vk::escape, 0);
  // At x 790 a menu wider than 10 pixels would cross the right edge at 800, so it has to move
  // left. Bottom alignment makes y 300 its lower edge.
  ui_track_popup_menu(menu, tpm::return_cmd | tpm::bottom_align, 790, 300, main_);
  EXPECT_EQ(where.rect.bottom, 300);
  EXPECT_LE(where.rect.right, 800);
  ui_destroy_menu(menu);
}

TEST_F(UiDialogs, ListChoiceByDoubleClickKeysOrCancel) {
  const char* printers[] = {"Tickets", "Oficina", "PDF"};
  ui_driver_wait_top("Impresora");
  // Rows count from 0, so row 2 is "PDF" and the call returns the same index.
  ui_driver_double_click_row(list_dialog_list_id, 2);
  EXPECT_EQ(ui_choose_from_list(main_, "Impresora", printers, 3, 0), 2);
  ui_driver_wait_top("Impresora");
  ui_driver_key(vk::down, 0);
  ui_driver_key(vk::enter, 0);
  EXPECT_EQ(ui_choose_from_list(main_, "Impresora", printers, 3, 0), 1);
  ui_driver_wait_top("Impresora");
  ui_driver_click_caption("Cancel");
  EXPECT_EQ(ui_choose_from_list(main_, "Impresora", printers, 3, 0), -1);
  ui_driver_wait_top("Impresora");
  // OK is pressed without moving, so the row passed in as the first choice, 1, comes back.
  ui_driver_click_id(answer::ok);
  EXPECT_EQ(ui_choose_from_list(main_, "Impresora", printers, 3, 1), 1);
  // With no rows the call must return -1 by itself: no step is queued that could answer a dialog.
  EXPECT_EQ(ui_choose_from_list(main_, "Impresora", printers, 0, 0), -1);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_TRUE(ui_is_enabled(main_));
}

// The list choice's buttons say what the message boxes' OK and Cancel say.
TEST_F(UiDialogs, ListChoiceButtonsTakeTheAnswerCaptions) {
  const char* printers[] = {"Tickets", "Oficina"};
  ui_set_answer_caption(answer::ok, "Aceptar");
  ui_set_answer_caption(answer::cancel, "Cancelar");
  ui_driver_wait_top("Impresora");
  ui_driver_expect_text(answer::ok, "Aceptar");
  ui_driver_expect_text(answer::cancel, "Cancelar");
  ui_driver_click_caption("Cancelar");
  EXPECT_EQ(ui_choose_from_list(main_, "Impresora", printers, 2, 0), -1);
  // Null brings back the default captions, which the second dialog is checked for and which other
  // tests click by.
  ui_set_answer_caption(answer::ok, nullptr);
  ui_set_answer_caption(answer::cancel, nullptr);
  ui_driver_wait_top("Impresora");
  ui_driver_expect_text(answer::cancel, "Cancel");
  ui_driver_click_caption("OK");
  EXPECT_EQ(ui_choose_from_list(main_, "Impresora", printers, 2, 1), 1);
  EXPECT_STREQ(ui_driver_failure(), "");
}

// On this 800 x 600 screen (a till's size) the buttons of the boxes and of the list choice are at
// least the touch height, 44 pixels.
TEST_F(UiDialogs, DialogButtonsAreTouchHigh) {
  EXPECT_EQ(ui_system_metric(metric::cy_touch_button), 44);
  struct Seen {
    std::int32_t heights[3] = {0, 0, 0};
  } box, list;
  // One callback serves both dialogs and stores the heights in the order OK, Cancel, Retry. The
  // retry_cancel box has no OK and the list has no Retry, so those two entries are left out of the
  // checks.
  auto read = [](void* s) {
    WindowHandle w = ui_get_active();
    const std::uint16_t ids[3] = {answer::ok, answer::cancel, answer::retry};
    for (int i = 0; i < 3; ++i) {
      GfxRect r = ui_get_window_rect(ui_get_item(w, ids[i]));
      static_cast<Seen*>(s)->heights[i] = r.bottom - r.top;
    }
  };
  ui_driver_wait_top("Touch");
  ui_driver_call(read, &box);
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(ui_message_box(main_, "?", "Touch", mb::retry_cancel), answer::cancel);
  const char* printers[] = {"Tickets", "Oficina"};
  ui_driver_wait_top("Impresora");
  ui_driver_call(read, &list);
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(ui_choose_from_list(main_, "Impresora", printers, 2, 0), -1);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_GE(box.heights[1], 44);
  EXPECT_GE(box.heights[2], 44);
  EXPECT_GE(list.heights[0], 44);
  EXPECT_GE(list.heights[1], 44);
}

TEST_F(UiDialogs, DriverReadsTextAndTypesIntoTheFocusedField) {
  WindowHandle field = ui_create_window(ws_ex::client_edge, "EDIT", "", ws::child | ws::visible, 10, 10, 200, 28, main_, 2000, nullptr);
  ui_set_focus(field);
  char read[32] = "unset";
  char title[32] = "";
  ui_driver_type("12,5");
  // Takes the "5" off again, leaving "12," in the field.
  ui_driver_key(vk::back, 0);
  ui_driver_read_text(2000, read, sizeof read);
  // Id 0 reads the title of the window itself, not of a control.
  ui_driver_read_text(0, title, sizeof title);
  ui_driver_click_id(999);  // no such control: the script ends with a failure and a quit
  // Nothing here destroys main_, so the loop ends through the quit that follows the failed click.
  run_until_gone(main_);
  EXPECT_STREQ(read, "12,");
  EXPECT_STREQ(title, "Main");
  EXPECT_NE(std::string(ui_driver_failure()).find("id 999"), std::string::npos);
  EXPECT_EQ(ui_driver_pending(), 0);
}
