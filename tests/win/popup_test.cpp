// The choice pop-up driven by keys and clicks, message boxes and their answers, the message pop-up,
// the pop-up menu and the progress hooks.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "runtime/core/last_error.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/message_box.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/win/choice_popup.h"
#include "runtime/win/controls.h"
#include "runtime/win/message_popup.h"
#include "runtime/win/popup_menu.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_procedures.h"
#include "runtime/win/window_stack.h"
#include "tests/win/win_fixture.h"

namespace {

// Plays a queued script against calls that block, such as choose_item, message_box and popup_menu:
// the ui_driver steps are set up first, the call is made, and it returns once a step answers it.
// What can be seen just while a window is open is copied by a ui_driver_call callback into a local
// struct and checked after the call. A choice leaves the pop-up open until close_choice_window,
// whereas a cancelled pop-up closes itself. The message pop-up does not block, so those tests
// inspect it directly. Pixel figures follow from the fixture's font cell of 10 by 19.
class PopupTest : public WinTest {
 protected:
  // The base set-up comes first because it brings up the window system. The font is pushed before
  // the window is created, as the window's size of 60 by 20 is given in character cells.
  void SetUp() override {
    WinTest::SetUp();
    ASSERT_EQ(push_screen_font(19, 10, 400, sv("Courier New")), 0);
    main_ = create_app_window(2, 0, sv("Main"), 0, 60, 20, standard_window_procedure);
    ASSERT_NE(main_, 0);
    set_show_mode(-1);
  }
  // Flag 1 asks for a pop-up window of its own, 2 for a list box instead of buttons, and 4 makes
  // the focused window the owner. The result counts items from 1, and 0 means cancelled.
  std::uint16_t choose(const char* items, std::uint16_t flags) {
    return choose_item(sv("Elija"), sv(items), flags);
  }
  WindowHandle main_ = 0;
};

TEST_F(PopupTest, ButtonsDownThenEnterChoosesTheLast) {
  // Steps are queued before the call because choose_item does not return until one of them chooses
  // or cancels.
  ui_driver_wait_top("Elija");
  ui_driver_key(vk::down, 0);
  ui_driver_key(vk::enter, 0);
  // One Down gives item 3 rather than 2. The three arrow tests agree with a walk that starts at
  // item 2: Down goes to 3 and then wraps to 1, while Up goes to 1 and then wraps to 3.
  EXPECT_EQ(choose("Uno,Dos,Tres", 1), 3);
  EXPECT_STREQ(ui_driver_failure(), "");
  // The number chosen is also left in the stat system variable, so it must match the return value.
  EXPECT_EQ(state_word_get(sysvar::stat), 3);
  // The pop-up stays until the caller closes it; its owner is disabled meanwhile.
  EXPECT_NE(ui_find_window("Elija"), 0);
  EXPECT_FALSE(ui_is_enabled(main_));
  // Closing returns 1 when there was a pop-up to close, and it must also enable the owner again
  // and leave it on top of the window stack.
  EXPECT_EQ(close_choice_window(), 1);
  EXPECT_EQ(ui_find_window("Elija"), 0);
  EXPECT_TRUE(ui_is_enabled(main_));
  EXPECT_EQ(top_window(), main_);
}

TEST_F(PopupTest, ButtonsDownDownEnterWrapsToTheFirst) {
  ui_driver_key(vk::down, 0);
  ui_driver_key(vk::down, 0);
  ui_driver_key(vk::enter, 0);
  EXPECT_EQ(choose("Uno,Dos,Tres", 1), 1);
  // A choice does not close the pop-up, so the test has to do it.
  close_choice_window();
}

TEST_F(PopupTest, ButtonsUpMovesBackwardsFromTheFirst) {
  ui_driver_key(vk::up, 0);
  ui_driver_key(vk::up, 0);
  ui_driver_key(vk::enter, 0);
  EXPECT_EQ(choose("Uno,Dos,Tres", 1), 3);
  close_choice_window();
}

TEST_F(PopupTest, EnterWithNothingPressedDoesNothingAndEscCancels) {
  ui_driver_key(vk::enter, 0);
  // The wait stands after the Enter on purpose: it is met just if the pop-up is still on top,
  // which shows that Enter chose nothing.
  ui_driver_wait_top("Elija");
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(choose("Uno,Dos,Tres", 1), 0);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(ui_find_window("Elija"), 0) << "a cancelled pop-up closes itself";
  EXPECT_EQ(top_window(), main_);
  EXPECT_TRUE(ui_is_enabled(main_));
}

TEST_F(PopupTest, ClickOnAButton) {
  ui_driver_click_caption("Dos");
  // The quotes around the item are not part of its caption: the driver looks for Dos without them,
  // and the item still counts as the second.
  EXPECT_EQ(choose("Uno,\"Dos\",Tres", 1), 2);
  close_choice_window();
}

TEST_F(PopupTest, CloseBoxCancels) {
  ui_driver_close_active();
  // Closing by the window's own close box gives the same 0 as Esc, and no close_choice_window is
  // needed afterwards.
  EXPECT_EQ(choose("Uno,Dos", 1), 0);
  EXPECT_EQ(ui_find_window("Elija"), 0);
}

TEST_F(PopupTest, ListBoxDoubleClickOnTheSecondRow) {
  // The driver counts rows from 0 and choose_item counts items from 1, so row 1 comes back as 2.
  ui_driver_double_click_row(kChoiceListId, 1);
  EXPECT_EQ(choose("Ana,Luis,Marta", 1 | 2), 2);
  EXPECT_STREQ(ui_driver_failure(), "");
  close_choice_window();
}

TEST_F(PopupTest, ListBoxEnterTakesTheCurrentRow) {
  // The list box begins without a current row: the first Down lands on Ana and the second on Luis,
  // which gives 2. Buttons behave differently, since two Downs there give 1.
  ui_driver_key(vk::down, 0);
  ui_driver_key(vk::down, 0);
  ui_driver_key(vk::enter, 0);
  EXPECT_EQ(choose("Ana,Luis,Marta", 1 | 2), 2);
  close_choice_window();
  // A second pop-up in the same test shows that the list box cancels with Esc and that the earlier
  // close left nothing in the way.
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(choose("Ana,Luis,Marta", 1 | 2), 0);
}

TEST_F(PopupTest, FlagFourMakesTheFocusedWindowTheOwner) {
  WindowHandle other = create_app_window(2, 0, sv("Otra"), 0, 30, 10, standard_window_procedure);
  ASSERT_NE(other, 0);
  set_show_mode(-1);
  // The newer window is on top of the stack, so moving the focus back to main_ makes the focused
  // window and the top window differ. Without this both flag values would give the same owner.
  ui_set_focus(main_);
  ASSERT_EQ(ui_get_focus(), main_);
  ASSERT_EQ(top_window(), other);
  struct Seen {
    WindowHandle owner;
  } seen{0};
  // The owner can be read just while the pop-up exists, so this runs as a driver step. The lambda
  // captures nothing and reaches the result through its context pointer.
  auto read_owner = [](void* s) { static_cast<Seen*>(s)->owner = ui_get_owner(ui_find_window("Elija")); };
  for (std::uint16_t flags : {1 | 4, 1}) {
    // Cleared in each round so that the owner seen in the round before cannot pass for this one.
    seen.owner = 0;
    ui_driver_wait_top("Elija");
    ui_driver_call(read_owner, &seen);
    ui_driver_key(vk::escape, 0);
    EXPECT_EQ(choose("Uno,Dos", flags), 0) << flags;
    EXPECT_STREQ(ui_driver_failure(), "") << flags;
    ui_driver_reset();
    EXPECT_EQ(seen.owner, flags & 4 ? main_ : other) << flags;
    // Opening a pop-up can move the focus, so the starting condition is set up again for the next
    // flag value.
    ui_set_focus(main_);
  }
}

TEST_F(PopupTest, ListBoxRowsAreTheItemsWithoutTheirQuotesNeverPictureNames) {
  // With picture captions switched on, a file named like an item does not change the row.
  std::string picture = folder_ + "/Luis.bmp";
  // The file is left empty: the test needs a file with this name, not a picture that can be
  // loaded.
  FILE* file = std::fopen(picture.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  char saved[1024];
  // The working directory is shared by the whole process, so it is saved here and put back before
  // the results are checked.
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  // Item names are tried with the flag on while the working directory holds Luis.bmp, the one
  // situation in which the second row could be taken for a picture.
  state_word_flag(sysvar::sys_compat, 0x20, true);
  struct Rows {
    std::string text[3];
    LResult item_height = 0;
    bool focused = false;
  } rows;
  ui_driver_wait_top("Elija");
  ui_driver_call(
      [](void* r) {
        WindowHandle box = ui_get_item(ui_find_window("Elija"), kChoiceListId);
        for (int row = 0; row < 3; ++row) {
          char text[64] = {};
          // The message that copies the text is given no buffer size, so the length is asked for
          // first. A row of 60 characters or more leaves the text empty and fails the comparison
          // below.
          if (ui_send_message(box, lb::get_text_len, row, 0) < 60) ui_send_message(box, lb::get_text, row, reinterpret_cast<LParam>(text));
          static_cast<Rows*>(r)->text[row] = text;
        }
        static_cast<Rows*>(r)->item_height = ui_send_message(box, lb::get_item_height, 0, 0);
        // Without the test against 0, a missing list box and a missing focus would both be 0 and
        // compare as equal.
        static_cast<Rows*>(r)->focused = box != 0 && ui_get_focus() == box;
      },
      &rows);
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(choose("Ana,\"Luis\",Marta", 1 | 2), 0);
  state_word_flag(sysvar::sys_compat, 0x20, false);
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(rows.text[0], "Ana");
  EXPECT_EQ(rows.text[1], "Luis");
  EXPECT_EQ(rows.text[2], "Marta");
  EXPECT_EQ(rows.item_height, 19 - 3) << "a row is the font's height less 3 pixels";
  EXPECT_TRUE(rows.focused) << "the list box has the keyboard";
}

TEST_F(PopupTest, EmptyCaptionShowsNothing) {
  // A pop-up that was never shown answers 0xFFFF, which callers can tell from the 0 of a cancelled
  // one. The one window counted afterwards is main_.
  EXPECT_EQ(choose_item(sv(""), sv("a,b"), 1), 0xFFFF);
  EXPECT_EQ(ui_window_count(), 1);
}

TEST_F(PopupTest, ManyItemsSpreadOverColumnsThatFitTheScreen) {
  std::string items;
  for (int i = 1; i <= 40; ++i) items += (i > 1 ? "," : "") + std::string("Item ") + std::to_string(i);
  ui_driver_wait_top("Elija");
  struct Check {
    GfxRect rect{};
  } check;
  // The size has to be read before the Esc step, because a cancelled pop-up no longer exists when
  // choose returns.
  ui_driver_call([](void* c) { static_cast<Check*>(c)->rect = ui_get_window_rect(ui_find_window("Elija")); }, &check);
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(choose(items.c_str(), 1), 0);
  EXPECT_LE(check.rect.bottom - check.rect.top, kScreenHeight);
  // The longest items have 7 characters, so a button is 7 + 5 = 12 cells or 120 pixels wide. A
  // width above 240 shows that more than two columns were made.
  EXPECT_GT(check.rect.right - check.rect.left, 2 * (12 * 10));
}

TEST_F(PopupTest, ButtonsAreTheLongestItemPlusFiveCellsWideAndColumnsDoubleToFit) {
  struct Seen {
    GfxRect first, second, fourth, fifth;
    WindowHandle popup;
  } seen{};
  auto read = [](void* s) {
    Seen* out = static_cast<Seen*>(s);
    out->popup = ui_find_window("Elija");
    // Buttons have consecutive ids from kFirstChoiceButton. With three items there is no fourth or
    // fifth button, so the first round checks neither of those two rectangles.
    auto rect = [&](std::uint16_t id) { return ui_get_window_rect(ui_get_item(out->popup, id)); };
    out->first = rect(kFirstChoiceButton);
    out->second = rect(kFirstChoiceButton + 1);
    out->fourth = rect(kFirstChoiceButton + 3);
    out->fifth = rect(kFirstChoiceButton + 4);
  };
  ui_driver_wait_top("Elija");
  ui_driver_call(read, &seen);
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(choose("Uno,Dos,Tres", 1), 0);
  // The longest item, Tres, has 4 characters: 4 + 5 = 9 cells of 10 pixels, or 90.
  EXPECT_EQ(seen.first.right - seen.first.left, (4 + 5) * 10);
  EXPECT_EQ(seen.second.left, seen.first.left) << "one column";
  EXPECT_GT(seen.second.top, seen.first.top);

  // Forty items of seven characters: 40, 20 and 10 rows of 44 pixels; 10 rows fit in 768.
  std::string items;
  // Numbers below 10 get a second space, so that each item has exactly 7 characters and the width
  // below is 12 cells, or 120 pixels.
  for (int i = 1; i <= 40; ++i) items += (i > 1 ? "," : "") + std::string(i < 10 ? "Item  " : "Item ") + std::to_string(i);
  ui_driver_reset();
  ui_driver_wait_top("Elija");
  ui_driver_call(read, &seen);
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(choose(items.c_str(), 1), 0);
  EXPECT_EQ(seen.first.right - seen.first.left, (7 + 5) * 10);
  // One column would need 40 * 44 = 1760 pixels and two would need 880, both above 768, while four
  // need 440. Items run along the rows, so the fourth ends the first row and the fifth starts the
  // second.
  EXPECT_EQ(seen.fourth.top, seen.first.top) << "four columns";
  EXPECT_GT(seen.fourth.left, seen.first.left);
  EXPECT_EQ(seen.fifth.left, seen.first.left);
  EXPECT_GT(seen.fifth.top, seen.first.top);
}

// On a till's screen every button a finger must hit is at least 44 pixels high: those of the
// message boxes, of the choice pop-up (two 19-pixel cells would give 38) and the OK button of forms.
TEST_F(PopupTest, ButtonsAreHighEnoughForAFinger) {
  struct Seen {
    std::int32_t yes = 0, no = 0, choice = 0;
  } seen;
  auto height = [](WindowHandle w) { return ui_get_window_rect(w).bottom - ui_get_window_rect(w).top; };
  ui_driver_wait_top("Caja");
  ui_driver_call(
      [](void* s) {
        WindowHandle box = ui_get_active();
        // The callback needs its own copy of the height helper, because a lambda without captures
        // cannot use the one outside.
        auto h = [](WindowHandle w) { return ui_get_window_rect(w).bottom - ui_get_window_rect(w).top; };
        static_cast<Seen*>(s)->yes = h(ui_get_item(box, answer::yes));
        static_cast<Seen*>(s)->no = h(ui_get_item(box, answer::no));
      },
      &seen);
  // Enter just ends the box here. Its answer does not matter to this test, so the result of
  // message_box is dropped.
  ui_driver_key(vk::enter, 0);
  message_box(sv("Texto"), sv("Caja"), box_kind::yes_no);
  ui_driver_wait_top("Elija");
  ui_driver_call(
      [](void* s) {
        GfxRect r = ui_get_window_rect(ui_get_item(ui_find_window("Elija"), kFirstChoiceButton));
        static_cast<Seen*>(s)->choice = r.bottom - r.top;
      },
      &seen);
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(choose("Uno,Dos,Tres", 1), 0);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(ui_system_metric(metric::cy_touch_button), 44);
  EXPECT_GE(seen.yes, 44);
  EXPECT_GE(seen.no, 44);
  EXPECT_GE(seen.choice, 44);
  // This call does not block, so the button can be measured directly without driver steps.
  WindowHandle ok = ensure_ok_button(main_);
  EXPECT_GE(height(ok), 44);
  // The rule forms use: a taller wish stays, a smaller one is raised.
  EXPECT_EQ(touch_button_height(19), 44);
  EXPECT_EQ(touch_button_height(60), 60);
}

struct BoxCase {
  std::uint16_t kind;
  const char* button;  // caption of the button pressed; null: Esc
  std::int32_t pressed;
};

TEST_F(PopupTest, MessageBoxAnswers) {
  // The main window for message boxes is kept outside the fixture's members, so the test sets it
  // back to 0 at the end and leaves no handle of main_ behind.
  message_box_set_main_window(main_);
  // Whatever the calls below put on the work stack is released through this mark, since the
  // fixture checks that the stack is left clean.
  StackMark mark = work_stack_mark();
  std::uint16_t yes = message_box_answer(answer::yes), no = message_box_answer(answer::no);
  // If yes were 0 or equal to no, the table below could not tell one answer from the other.
  ASSERT_NE(yes, 0);
  ASSERT_NE(yes, no);
  // The captions of the buttons are those the window system shows for each answer.
  struct Case {
    std::uint16_t kind;
    std::int32_t button;
    std::uint16_t expected;
  } cases[] = {
      {box_kind::information, answer::ok, message_box_answer(answer::ok)},
      {box_kind::yes_no, answer::yes, yes},
      {box_kind::yes_no, answer::no, no},
      {box_kind::yes_no_cancel, answer::cancel, kBoxAnswerCancel},
      {box_kind::retry_cancel, answer::retry, message_box_answer(answer::retry)},
      {box_kind::ok_cancel, answer::cancel, kBoxAnswerCancel},
  };
  for (const Case& c : cases) {
    struct Press {
      std::int32_t button;
    } press{c.button};
    // The callback takes the active window for the box, so it must not run before the box is on
    // top.
    ui_driver_wait_top("Pregunta");
    ui_driver_call(
        [](void* p) {
          // Press the button of that answer: the box's child with the answer as its id.
          WindowHandle box = ui_get_active();
          WindowHandle button = ui_get_item(box, static_cast<std::uint16_t>(static_cast<Press*>(p)->button));
          if (button) ui_send_message(button, bm::click, 0, 0);
        },
        &press);
    EXPECT_EQ(message_box(sv("Seguro?"), sv("Pregunta"), c.kind), c.expected) << "kind " << c.kind;
    EXPECT_STREQ(ui_driver_failure(), "") << "kind " << c.kind;
    ui_driver_reset();
  }
  // Esc counts as Cancel in a box that offers it, although no button is pressed.
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(message_box(sv("Seguro?"), sv("Pregunta"), box_kind::yes_no_cancel), kBoxAnswerCancel);
  work_stack_release(mark);
  message_box_set_main_window(0);
}

TEST_F(PopupTest, MessagePopupSizeAndReuse) {
  EXPECT_EQ(show_message_popup(sv("Linea uno\r\nLinea dos")), 0);
  WindowHandle popup = message_popup_window();
  ASSERT_NE(popup, 0);
  GfxRect r = ui_get_window_rect(popup);
  EXPECT_EQ(r.bottom - r.top, 5 * 19) << "two lines and three more";
  // Both lines have 9 characters, and the width is exactly that many cells with nothing added.
  EXPECT_EQ(r.right - r.left, 9 * 10);
  std::int32_t full_width = ui_system_metric(metric::cx_full_screen);
  EXPECT_EQ(r.left, (full_width - 90) / 2);
  // A second message does not replace the first: the call answers 0xFFFF and the same window stays
  // up.
  EXPECT_EQ(show_message_popup(sv("Otra")), 0xFFFF);
  EXPECT_EQ(message_popup_window(), popup);
  close_message_popup();
  EXPECT_EQ(message_popup_window(), 0);
  EXPECT_FALSE(ui_is_window(popup));
  // Closing when no message pop-up is open must do nothing.
  close_message_popup();

  std::string wide(200, 'W');
  // 200 characters would take 2000 pixels, so the width is cut to 10 pixels less than the
  // full-screen width.
  EXPECT_EQ(show_message_popup(sv(wide)), 0);
  r = ui_get_window_rect(message_popup_window());
  EXPECT_EQ(r.right - r.left, full_width - 10);
  close_message_popup();
}

TEST_F(PopupTest, MessagePopupPaintsWhiteTextOnGrey) {
  ASSERT_EQ(show_message_popup(sv("MMMMMMMM\r\nMMMMMMMM")), 0);
  WindowHandle popup = message_popup_window();
  // Pending painting has to reach the screen before its pixels are read.
  ui_flush_screen();
  GfxRect client = ui_get_client_rect(popup);
  GfxPoint origin = ui_client_to_screen(popup, GfxPoint{0, 0});
  // A point just inside the corner lies above the centred text, so it shows the background.
  EXPECT_EQ(ui_screen_pixel(origin.x + 1, origin.y + 1), gfx_brush_colour(gfx_stock_brush(stock::gray_brush)));
  int white = 0;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x) white += ui_screen_pixel(origin.x + x, origin.y + y) == gfx_rgb(255, 255, 255);
  // A low threshold proves that text was drawn without depending on the exact shapes of the font.
  EXPECT_GT(white, 20);
  ui_screenshot(screenshot_path("message_popup.png").c_str());
  close_message_popup();
}

TEST_F(PopupTest, MessagePopupCentresItsLinesVertically) {
  ASSERT_EQ(show_message_popup(sv("MMMM\r\nMMMM")), 0);
  WindowHandle popup = message_popup_window();
  ui_flush_screen();
  GfxRect client = ui_get_client_rect(popup);
  GfxPoint origin = ui_client_to_screen(popup, GfxPoint{0, 0});
  // These become the first and last pixel rows that hold white. A value of -1 means that no text
  // was found.
  int first = -1, last = -1;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x)
      if (ui_screen_pixel(origin.x + x, origin.y + y) == gfx_rgb(255, 255, 255)) {
        if (first < 0) first = y;
        last = y;
      }
  EXPECT_TRUE(ui_is_class(popup, "STATIC"));
  EXPECT_NE(ui_get_ex_style(popup) & ws_ex::topmost, 0u);
  EXPECT_EQ(ui_get_owner(popup), 0);
  // The message is painted and not stored as the window's text, so reading the text gives nothing.
  EXPECT_EQ(text_of(popup), "");
  EXPECT_TRUE(ui_is_visible(popup));
  EXPECT_EQ(ui_get_active(), main_) << "the operation keeps the keyboard";
  close_message_popup();
  // Two lines of 19 pixels: the first starts one line above the middle, the second ends one below.
  const int top = client.bottom / 2 - 19;
  ASSERT_GE(first, 0);
  EXPECT_GE(first, top);
  EXPECT_LT(first, client.bottom / 2);
  EXPECT_GE(last, client.bottom / 2);
  EXPECT_LT(last, top + 2 * 19);
}

// The high half is x and the low half is y, so the menu is asked for at x 200, y 300.
std::uint32_t menu_position() { return (200u << 16) | 300u; }

TEST_F(PopupTest, PopupMenuChoiceAndDismissal) {
  // No entry is marked when the menu opens, so three Downs reach the third one.
  ui_driver_key(vk::down, 0);
  ui_driver_key(vk::down, 0);
  ui_driver_key(vk::down, 0);
  ui_driver_key(vk::enter, 0);
  EXPECT_EQ(popup_menu(main_, sv("Uno,Dos,Tres,Cuatro"), menu_position), 3);
  EXPECT_STREQ(ui_driver_failure(), "");
  ui_driver_key(vk::escape, 0);
  // Without an owner the menu needs a temporary one, and the count below shows that just main_ is
  // left.
  EXPECT_EQ(popup_menu(0, sv("Uno,Dos"), menu_position), 0);
  EXPECT_EQ(ui_window_count(), 1) << "the temporary owner is gone";
  ui_driver_click_at(5, 5, false);
  // The position function may be null.
  EXPECT_EQ(popup_menu(main_, sv("Uno,Dos"), nullptr), 0) << "a click outside dismisses it";
}

TEST_F(PopupTest, ProgressHooks) {
  progress_step();
  // Another error is recorded first, so that the 148 read below can come just from
  // progress_cancelled.
  record_error(2, 0, 0, 0);
  EXPECT_EQ(progress_cancelled(), 148);
  // The error number is in the low 16 bits, so the rest is masked off before comparing.
  EXPECT_EQ(last_error() & 0xFFFF, 148u);
  EXPECT_EQ(str(error_detail_text()), "ProgressPopUpCancel");
}

}  // namespace

namespace {

TEST_F(PopupTest, WithoutANewWindowTheCurrentWindowShowsTheButtons) {
  // The call puts its own procedure on main_ while it waits for the choice, so the earlier one is
  // kept here for comparison.
  WindowProcedure before = ui_get_procedure(main_);
  ui_driver_click_caption("Dos");
  EXPECT_EQ(choose("Uno,Dos,Tres", 0), 2);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(ui_get_procedure(main_), before) << "the window keeps its own procedure afterwards";
  // The buttons stay in main_ after the choice: this is the second one, Dos.
  EXPECT_NE(ui_get_item(main_, kFirstChoiceButton + 1), 0);
  EXPECT_TRUE(ui_is_window(main_));
}

}  // namespace
