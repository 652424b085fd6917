// The standard controls driven through real input on the headless display:
// edit keys and styles, push buttons and check boxes, owner-drawn and bitmap
// buttons with their parent's colours, list boxes, static labels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/ui_fixture.h"

namespace {

// One msg::command as the parent received it, with the control's id from the low word of wparam
// and the notification code from the high word.
struct Notice {
  std::uint16_t id, code;
};
// These are globals because the window procedure is a plain function without access to the
// fixture. SetUp clears them so that no test sees what an earlier one left.
std::vector<Notice> notices;
std::vector<DrawItem> drawn;
// The brush handed to buttons and labels that ask for their colours. A test that creates one
// leaves it here, and TearDown deletes it.
GfxBrush parent_brush = 0;

// Plays the owner of the controls under test: it records their notifications and draw requests for
// the test to inspect, answers their colour questions, and leaves the rest to the default
// procedure.
LResult parent_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  switch (message) {
    case msg::command:
      notices.push_back(Notice{low_word(wparam), high_word(wparam)});
      return 0;
    case msg::draw_item: {
      const DrawItem* item = reinterpret_cast<const DrawItem*>(lparam);
      // The item is copied, since the tests read it long after the message that carried the
      // pointer has been handled.
      drawn.push_back(*item);
      // Requests that concern only the focus are recorded but paint nothing, so the caption is not
      // drawn a second time over itself.
      if (item->action & oda::draw_entire) {
        GfxRect box = item->item_rect;
        // Without transparent mode the text would be drawn on a filled box and hide the parent's
        // brush behind it.
        gfx_set_back_mode(item->dc, bk::transparent);
        char text[64];
        std::int32_t n = ui_get_text(item->item_window, text, sizeof text);
        gfx_draw_text(item->dc, text, n, &box, dt::center | dt::vcenter | dt::single_line);
      }
      return 1;
    }
    case msg::ctl_colour_button:
    case msg::ctl_colour_static:
      return parent_brush;
    default:
      return ui_default_procedure(window, message, wparam, lparam);
  }
}

class UiControls : public UiTest {
 protected:
  void SetUp() override {
    // The base class goes first, because registering a class and creating the form need the user
    // interface to be running.
    UiTest::SetUp();
    notices.clear();
    drawn.clear();
    parent_brush = 0;
    ASSERT_TRUE(ui_register_class(WindowClass{"Form", 0, parent_procedure, ui_system_brush(syscolour::button_face)}));
    form_ = ui_create_window(0, "Form", "Controls", ws::overlapped | ws::visible, 0, 0, 600, 400, 0, 0, nullptr);
    ASSERT_NE(form_, 0);
  }
  void TearDown() override {
    // The brush goes before the base teardown. Deleting it here rather than in the tests also
    // covers a test that an ASSERT ends early.
    if (parent_brush) gfx_delete_brush(parent_brush);
    UiTest::TearDown();
  }
  // Takes the focus at once, because typed keys go to the focused window. The id is always 2000,
  // so a test that makes several edits destroys each one before the next.
  WindowHandle edit(std::uint32_t style, const char* text = "") {
    WindowHandle e = ui_create_window(ws_ex::client_edge, "EDIT", text, ws::child | ws::visible | style, 10, 10, 200, 28,
                                      form_, 2000, nullptr);
    ui_set_focus(e);
    return e;
  }
  std::string text_of(WindowHandle w) {
    char buffer[256];
    // The returned length leaves out the final zero. Texts longer than 255 characters would come
    // back cut, so keep test texts shorter.
    std::int32_t n = ui_get_text(w, buffer, sizeof buffer);
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  // Runs the driver's script to its end.
  void drive() {
    run_script();
    // A step the driver could not carry out is reported here, rather than showing up later as a
    // missing notice or a wrong text.
    EXPECT_STREQ(ui_driver_failure(), "");
  }
  WindowHandle form_ = 0;
};

}  // namespace

// Each row types its text first and presses its keys afterwards. In "left then delete" the caret
// goes from 4 to 2 in "abcd", delete takes the "c" after it, and "abd" remains with the caret
// still at 2. In the shift row two steps left select "lo", and a single backspace removes both
// letters, leaving the caret at 3.
TEST_F(UiControls, EditKeysTable) {
  struct Key {
    std::uint16_t key;
    std::uint8_t modifiers;
  };
  struct Case {
    const char* name;
    std::uint32_t style;
    const char* initial;
    const char* typed;
    std::vector<Key> keys;
    const char* expected;
    std::int32_t caret;
  };
  const Case cases[] = {
      {"typing", 0, "", "abc", {}, "abc", 3},
      {"home inserts at start", 0, "", "bc", {{vk::home, 0}}, "bc", 0},
      {"backspace", 0, "", "abcd", {{vk::back, 0}, {vk::back, 0}}, "ab", 2},
      {"left then delete", 0, "", "abcd", {{vk::left, 0}, {vk::left, 0}, {vk::del, 0}}, "abd", 2},
      {"end after home", 0, "", "xyz", {{vk::home, 0}, {vk::end, 0}}, "xyz", 3},
      {"shift selection replaced", 0, "", "hello", {{vk::left, display_mod::shift}, {vk::left, display_mod::shift}, {vk::back, 0}}, "hel", 3},
      {"digits only", es::number, "", "1a2-3", {}, "123", 3},
      {"read only", es::read_only, "fixed", "zz", {{vk::back, 0}, {vk::del, 0}}, "fixed", 0},
      {"upper case", es::uppercase, "", "ab\xE9", {}, "AB\xC9", 3},
      {"right at start", 0, "", "ab", {{vk::home, 0}, {vk::right, 0}}, "ab", 1},
      {"password keeps text", es::password, "", "pw", {}, "pw", 2},
      {"backspace at start", 0, "", "", {{vk::back, 0}, {vk::del, 0}}, "", 0},
  };
  for (const Case& c : cases) {
    WindowHandle e = edit(c.style, c.initial);
    if (c.typed[0]) ui_driver_type(c.typed);
    for (const Key& k : c.keys) ui_driver_key(k.key, k.modifiers);
    drive();
    EXPECT_EQ(text_of(e), c.expected) << c.name;
    EXPECT_EQ(ui_send_message(e, em::get_caret, 0, 0), c.caret) << c.name;
    ui_destroy_window(e);
  }
}

TEST_F(UiControls, EditTextLimitSelectionAndClipboardKeys) {
  WindowHandle e = edit(0);
  // The limit counts characters: of "abcdef" only the first four are taken, and the parent hears
  // of the refused rest through en::max_text.
  ui_send_message(e, em::limit_text, 4, 0);
  ui_driver_type("abcdef");
  drive();
  EXPECT_EQ(text_of(e), "abcd");
  bool max_text = false;
  // Searches the whole list, because the edit may send other notifications before or after this
  // one.
  for (const Notice& n : notices) max_text = max_text || n.code == en::max_text;
  EXPECT_TRUE(max_text);
  // The end is exclusive: 1 to 3 selects "bc" of "abcd". em::get_sel packs the start into the low
  // word and the end into the high word.
  ui_send_message(e, em::set_sel, 1, 3);
  EXPECT_EQ(ui_send_message(e, em::get_sel, 0, 0), 1 | (3 << 16));
  // The letter keys run in alphabetical order from vk::letter_a, so +23 is X and +21 is V. The cut
  // leaves "ad", End moves behind it, and pasting gives "adbc", which just fits the limit of four.
  ui_driver_key(vk::letter_a + 23, display_mod::control);  // Ctrl+X cuts "bc"
  ui_driver_key(vk::end, 0);
  ui_driver_key(vk::letter_a + 21, display_mod::control);  // Ctrl+V pastes it at the end
  drive();
  EXPECT_EQ(text_of(e), "adbc");
  char clip[16];
  ui_clipboard_get(clip, sizeof clip);
  EXPECT_STREQ(clip, "bc");
  // An end of -1 stands for the end of the text, so this selects everything and the replacement
  // leaves only "xy".
  ui_send_message(e, em::set_sel, 0, -1);
  ui_send_message(e, em::replace_sel, 0, reinterpret_cast<LParam>("xy"));
  EXPECT_EQ(text_of(e), "xy");
}

// Up from behind "cd" keeps column 2, so X lands behind "ab". Down from column 3 stops at column
// 2, the end of the shorter line, and backspace there removes the "d".
TEST_F(UiControls, MultiLineEditTakesEnterAndMovesBetweenLines) {
  WindowHandle e = ui_create_window(ws_ex::client_edge, "EDIT", "", ws::child | ws::visible | es::multiline | es::want_return | ws::vscroll,
                                    10, 10, 200, 120, form_, 2001, nullptr);
  ui_set_focus(e);
  ui_driver_type("ab");
  ui_driver_key(vk::enter, 0);
  ui_driver_type("cd");
  ui_driver_key(vk::up, 0);
  ui_driver_type("X");
  ui_driver_key(vk::down, 0);
  ui_driver_key(vk::back, 0);
  drive();
  EXPECT_EQ(text_of(e), "abX\r\nc");
  EXPECT_EQ(ui_send_message(e, em::get_line_count, 0, 0), 2);
  // Backspace at the start of a line joins it with the one before.
  ui_send_message(e, em::set_sel, 5, 5);
  // Position 5 is the start of the second line, since "abX" and the two characters \r\n come
  // before it. Backspace must remove both of them together; taking only one would leave half a
  // line break in the text.
  ui_driver_key(vk::back, 0);
  drive();
  EXPECT_EQ(text_of(e), "abXc");
}

TEST_F(UiControls, EditRightAlignedDrawsItsTextAtTheRight) {
  WindowHandle e = edit(es::right | es::number, "42");
  // The focus is taken away so that no caret is drawn, which would count as ink in the scan below.
  ui_set_focus(0);
  pump();
  // Pixels are read from the screen, so pending painting has to reach it first.
  ui_flush_screen();
  GfxPoint origin = ui_client_to_screen(e, GfxPoint{0, 0});
  GfxRect client = ui_get_client_rect(e);
  // Splits the client area down the middle and counts every pixel that is not white as ink. The
  // border lies outside the client area and so does not disturb the count.
  bool left_ink = false, right_ink = false;
  for (std::int32_t y = 0; y < client.bottom; ++y) {
    for (std::int32_t x = 0; x < client.right / 2; ++x)
      left_ink = left_ink || ui_screen_pixel(origin.x + x, origin.y + y) != gfx_rgb(255, 255, 255);
    for (std::int32_t x = client.right / 2; x < client.right; ++x)
      right_ink = right_ink || ui_screen_pixel(origin.x + x, origin.y + y) != gfx_rgb(255, 255, 255);
  }
  EXPECT_FALSE(left_ink);
  EXPECT_TRUE(right_ink);
}

// Clicks once by id, once by caption and once with the space bar. The space works without
// ui_set_focus because the clicks have already given the button the focus.
TEST_F(UiControls, PushButtonClickAndSpaceNotifyTheParent) {
  WindowHandle b = ui_create_window(0, "BUTTON", "Go", ws::child | ws::visible | bs::push_button, 20, 20, 80, 30, form_, 3100, nullptr);
  ui_driver_click_id(3100);
  ui_driver_click_caption("Go");
  ui_driver_key(vk::space, 0);
  drive();
  ASSERT_EQ(notices.size(), 3u);
  for (const Notice& n : notices) {
    EXPECT_EQ(n.id, 3100);
    EXPECT_EQ(n.code, bn::clicked);
  }
  EXPECT_EQ(ui_get_focus(), b);
  // A disabled button takes no clicks.
  notices.clear();
  // The click is sent to the same place as before, so only the disabled state can explain that no
  // notice arrives.
  ui_enable_window(b, false);
  ui_driver_click_id(3100);
  drive();
  EXPECT_TRUE(notices.empty());
}

// Press and release are injected as separate events so that they can fall in different places;
// positions are in screen coordinates, taken from the window rectangle.
TEST_F(UiControls, ReleaseOutsideIsNoClick) {
  ui_create_window(0, "BUTTON", "Go", ws::child | ws::visible, 20, 20, 80, 30, form_, 7, nullptr);
  GfxRect r = ui_get_window_rect(ui_get_item(form_, 7));
  DisplayEvent down{};
  down.kind = display_event::mouse_down;
  down.button = 1;
  down.x = r.left + 5;
  down.y = r.top + 5;
  DisplayEvent up = down;
  up.kind = display_event::mouse_up;
  up.x = r.right + 50;
  display_inject_event(down);
  display_inject_event(up);
  pump();
  EXPECT_TRUE(notices.empty());
  // The button has to let go of the mouse even when the release brings no click; otherwise it
  // would go on receiving input meant for other windows.
  EXPECT_EQ(ui_get_capture(), 0);
}

// An automatic box flips its own mark when clicked, while a manual one only notifies its parent
// and waits for bm::set_check.
TEST_F(UiControls, CheckBoxes) {
  WindowHandle automatic = ui_create_window(0, "BUTTON", "Auto", ws::child | ws::visible | bs::auto_check_box, 20, 60, 120, 24, form_, 10, nullptr);
  WindowHandle manual = ui_create_window(0, "BUTTON", "Manual", ws::child | ws::visible | bs::check_box, 20, 90, 120, 24, form_, 11, nullptr);
  ui_driver_click_id(10);
  ui_driver_click_id(11);
  drive();
  EXPECT_EQ(ui_send_message(automatic, bm::get_check, 0, 0), 1);
  EXPECT_EQ(ui_send_message(manual, bm::get_check, 0, 0), 0);  // the owner decides
  ASSERT_EQ(notices.size(), 2u);
  ui_send_message(manual, bm::set_check, 1, 0);
  // The state word carries more than the check mark, so only the bits of bm::checked are compared.
  EXPECT_EQ(ui_send_message(manual, bm::get_state, 0, 0) & bm::checked, bm::checked);
  // The space bar clicks the focused check box.
  ui_set_focus(automatic);
  ui_driver_key(vk::space, 0);
  drive();
  EXPECT_EQ(ui_send_message(automatic, bm::get_check, 0, 0), 0);
  // Two clicks and one space make three notices. Setting the manual box through bm::set_check sent
  // none.
  EXPECT_EQ(notices.size(), 3u);
}

TEST_F(UiControls, MultiLineEditShowsItsLinesOnItsScrollBar) {
  WindowHandle e = ui_create_window(ws_ex::client_edge, "EDIT", "", ws::child | ws::visible | es::multiline | ws::vscroll,
                                    10, 10, 200, 60, form_, 2001, nullptr);
  ui_set_focus(e);
  // Nine lines, each followed by Enter, leave the caret on an empty tenth line. Counted from 0 the
  // last line is 9, which is the maximum of the scroll range expected below.
  for (int i = 0; i < 9; ++i) {
    ui_driver_type("line");
    ui_driver_key(vk::enter, 0);
  }
  drive();
  std::int32_t minimum = -1, maximum = -1;
  ui_get_scroll_range(e, sb::vert, &minimum, &maximum);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 9);
  EXPECT_GT(ui_get_scroll_pos(e, sb::vert), 0);  // the caret's line is in view
  // Scrolling moves only the view, so position 0 is reached although the caret stays on the last
  // line.
  ui_send_message(e, msg::vscroll, make_wparam(sb::top, 0), 0);
  EXPECT_EQ(ui_get_scroll_pos(e, sb::vert), 0);
}

TEST_F(UiControls, OwnerDrawnButtonGetsItsParentsColourAndDrawItem) {
  parent_brush = gfx_create_brush(gfx_rgb(0, 0, 255));
  WindowHandle b = ui_create_window(0, "BUTTON", "7", ws::child | ws::visible | bs::owner_draw, 100, 100, 80, 60, form_, 3600, nullptr);
  // Brings the first painting about, which is when the parent gets its draw request.
  ui_flush_screen();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn[0].control_id, 3600);
  EXPECT_EQ(drawn[0].action, oda::draw_entire);
  EXPECT_EQ(drawn[0].control_type, odt::button);
  EXPECT_EQ(drawn[0].item_rect.right, 80);
  GfxPoint o = ui_client_to_screen(b, GfxPoint{0, 0});
  // A point near the corner is clear of the centred caption, so it shows the background painted
  // with the parent's brush.
  EXPECT_EQ(ui_screen_pixel(o.x + 3, o.y + 3), gfx_rgb(0, 0, 255));
  // Text was drawn inside the button: some pixel in its middle is not the brush colour.
  bool ink = false;
  for (std::int32_t y = 20; y < 40 && !ink; ++y)
    for (std::int32_t x = 30; x < 50 && !ink; ++x) ink = ui_screen_pixel(o.x + x, o.y + y) != gfx_rgb(0, 0, 255);
  EXPECT_TRUE(ink);
  // Focus: the parent is asked to draw the focus too.
  drawn.clear();
  ui_set_focus(b);
  ui_flush_screen();
  bool focus_draw = false;
  // The action must be oda::focus alone: a full redraw that happens to include the focus would not
  // match.
  for (const DrawItem& d : drawn) focus_draw = focus_draw || (d.action == oda::focus && d.state == ods::focus);
  EXPECT_TRUE(focus_draw);
}

TEST_F(UiControls, BitmapButtonShowsItsImage) {
  // A 1 x 1 red BMP.
  const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,
                               0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0};
  std::string path = os("Agua.bmp");
  // The stream is a temporary that closes at the end of this statement, so the file is complete on
  // disk before gfx_load_bitmap opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
  GfxBitmap image = gfx_load_bitmap(path.c_str());
  ASSERT_NE(image, 0);
  WindowHandle b = ui_create_window(0, "BUTTON", "Agua.bmp", ws::child | ws::visible | bs::bitmap, 50, 50, 80, 80, form_, 3650, nullptr);
  // The test still owns the image after handing it over. It destroys the button first and the
  // bitmap after, so that no living button refers to a deleted image.
  ui_send_message(b, bm::set_image, 0, image);
  GfxPoint o = ui_client_to_screen(b, GfxPoint{0, 0});
  EXPECT_EQ(ui_screen_pixel(o.x + 40, o.y + 40), gfx_rgb(255, 0, 0));
  ui_destroy_window(b);
  gfx_delete_bitmap(image);
}

// Rows are counted from 0 and -1 means that no row is current. The double click on row 1 first
// makes it current, and its notice is the last to arrive.
TEST_F(UiControls, ListBoxRowsCurrentRowAndDoubleClick) {
  WindowHandle list = ui_create_window(ws_ex::client_edge, "LISTBOX", "", ws::child | ws::visible | ws::vscroll | lbs::notify,
                                       10, 10, 200, 100, form_, 3350, nullptr);
  for (const char* row : {"Ana", "Luis", "Marta", "Pedro", "Rosa", "Sara", "Tomas", "Vera"})
    ui_send_message(list, lb::add_string, 0, reinterpret_cast<LParam>(row));
  ui_send_message(list, lb::set_item_height, 0, 24);
  EXPECT_EQ(ui_send_message(list, lb::get_count, 0, 0), 8);
  EXPECT_EQ(ui_send_message(list, lb::get_item_height, 0, 0), 24);
  EXPECT_EQ(ui_send_message(list, lb::get_cur_sel, 0, 0), -1);
  ui_driver_double_click_row(3350, 1);
  drive();
  EXPECT_EQ(ui_send_message(list, lb::get_cur_sel, 0, 0), 1);
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().code, lbn::dbl_clk);
  EXPECT_EQ(notices.back().id, 3350);
  // Keys move the current row and scroll it into view.
  ui_set_focus(list);
  ui_driver_key(vk::end, 0);
  drive();
  EXPECT_EQ(ui_send_message(list, lb::get_cur_sel, 0, 0), 7);
  // Eight rows of 24 pixels need 192, more than the box of 100 can show, so making row 7 visible
  // has to move the top row. The scroll bar position is that same top row index.
  EXPECT_GT(ui_send_message(list, lb::get_top_index, 0, 0), 0);
  EXPECT_EQ(ui_get_scroll_pos(list, sb::vert), ui_send_message(list, lb::get_top_index, 0, 0));
  ui_driver_key(vk::up, 0);
  drive();
  EXPECT_EQ(ui_send_message(list, lb::get_cur_sel, 0, 0), 6);
  char text[16];
  // The length leaves out the final zero: 5 for "Tomas", so the buffer must hold at least six
  // characters.
  ASSERT_EQ(ui_send_message(list, lb::get_text_len, 6, 0), 5);
  ui_send_message(list, lb::get_text, 6, reinterpret_cast<LParam>(text));
  EXPECT_STREQ(text, "Tomas");
  // Returns the number of rows left. Removing a row above the current one moves the index from 6
  // to 5, so "Tomas" stays the current row.
  EXPECT_EQ(ui_send_message(list, lb::delete_string, 0, 0), 7);
  EXPECT_EQ(ui_send_message(list, lb::get_cur_sel, 0, 0), 5);
  EXPECT_EQ(ui_send_message(list, lb::get_text_len, 9, 0), lb::err);
  ui_send_message(list, lb::reset_content, 0, 0);
  EXPECT_EQ(ui_send_message(list, lb::get_count, 0, 0), 0);
}

// The wheel scrolls the list box under the pointer although the focus is elsewhere, three rows a
// notch; scrolled to its end, the last row ends at the bottom edge (the box keeps whole rows).
TEST_F(UiControls, ListBoxWheelAndEndShowNoBlankRow) {
  // Holds the focus for the whole wheel part, to show that the wheel follows the pointer and not
  // the focus.
  WindowHandle field = edit(0);
  WindowHandle list = ui_create_window(ws_ex::client_edge, "LISTBOX", "", ws::child | ws::visible | ws::vscroll,
                                       10, 60, 200, 100, form_, 3350, nullptr);
  for (const char* row : {"Ana", "Luis", "Marta", "Pedro", "Rosa", "Sara", "Tomas", "Vera", "Yago", "Zoe"})
    ui_send_message(list, lb::add_string, 0, reinterpret_cast<LParam>(row));
  ui_send_message(list, lb::set_item_height, 0, 28);
  std::int32_t h = 28, client = ui_get_client_rect(list).bottom;
  // The box was asked for a height of 100 but shrinks to whole rows: three of 28 pixels, a client
  // height of 84. Setting the row height must trigger this, as it comes after creation.
  EXPECT_EQ(client % h, 0) << client;
  EXPECT_EQ(client / h, 3);
  // Negative notches scroll down. With ten rows and three visible the top row can be at most 7, so
  // from 6 five notches down stop at 7 instead of 21. One notch up gives 4, and four more stop at
  // 0.
  struct Turn {
    std::int32_t notches, top;
  } turns[] = {{-1, 3}, {-1, 6}, {-5, 7}, {1, 4}, {4, 0}};
  for (const Turn& t : turns) {
    ui_driver_wheel(3350, t.notches);
    drive();
    EXPECT_EQ(ui_send_message(list, lb::get_top_index, 0, 0), t.top) << t.notches;
    EXPECT_EQ(ui_get_scroll_pos(list, sb::vert), t.top);
  }
  EXPECT_EQ(ui_get_focus(), field);
  // Scrolling with the wheel changes only the view; no row becomes current.
  EXPECT_EQ(ui_send_message(list, lb::get_cur_sel, 0, 0), -1);
  // Keys to the end: the last row is the bottom one and ends at the edge.
  ui_set_focus(list);
  // Twelve presses are more than the ten rows need, so the last ones must leave row 9 current.
  for (int i = 0; i < 12; ++i) ui_driver_key(vk::down, 0);
  drive();
  std::int32_t top = static_cast<std::int32_t>(ui_send_message(list, lb::get_top_index, 0, 0));
  EXPECT_EQ(ui_send_message(list, lb::get_cur_sel, 0, 0), 9);
  // With the top row at 7, the three rows left take 3 * 28 = 84 pixels, exactly the client height,
  // so no blank strip remains below.
  EXPECT_EQ((10 - top) * h, ui_get_client_rect(list).bottom);
  // With lbs::no_integral_height the box keeps the height it was given.
  WindowHandle free_height = ui_create_window(ws_ex::client_edge, "LISTBOX", "",
                                              ws::child | ws::visible | lbs::no_integral_height, 220, 60, 200, 100,
                                              form_, 3351, nullptr);
  ui_send_message(free_height, lb::set_item_height, 0, 28);
  EXPECT_EQ(ui_get_window_rect(free_height).bottom - ui_get_window_rect(free_height).top, 100);
}

TEST_F(UiControls, StaticLabelPaintsTextInItsColour) {
  parent_brush = gfx_create_brush(gfx_rgb(255, 255, 0));
  WindowHandle label = ui_create_window(0, "STATIC", "Total", ws::child | ws::visible | ss::center, 10, 200, 200, 40, form_, 4000, nullptr);
  GfxPoint o = ui_client_to_screen(label, GfxPoint{0, 0});
  // The label is 200 wide and its text is centred, so a point beside the corner shows only the
  // brush its parent returned.
  EXPECT_EQ(ui_screen_pixel(o.x + 1, o.y + 1), gfx_rgb(255, 255, 0));
  ui_set_text(label, "Changed");
  EXPECT_EQ(text_of(label), "Changed");
  char buffer[4];
  // A buffer of four takes three characters and the final zero: "Changed" is cut to "Cha", and the
  // result counts the characters copied, not the full length.
  EXPECT_EQ(ui_get_item_text(form_, 4000, buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "Cha");
}

// Puts the control kinds side by side in one picture for a person to look at. The checks
// themselves cover only that the file is written, loads again and has the size of the form.
TEST_F(UiControls, ScreenshotOfEveryControlIsWritten) {
  parent_brush = gfx_create_brush(gfx_rgb(0xE0, 0xE0, 0xFF));
  ui_create_window(0, "STATIC", "Etiqueta", ws::child | ws::visible, 10, 10, 150, 24, form_, 4000, nullptr);
  WindowHandle e = ui_create_window(ws_ex::client_edge, "EDIT", "12,50", ws::child | ws::visible | es::right, 170, 10, 150, 28, form_, 2000, nullptr);
  ui_create_window(ws_ex::client_edge, "EDIT", "secreto", ws::child | ws::visible | es::password, 330, 10, 150, 28, form_, 2001, nullptr);
  ui_create_window(0, "BUTTON", "Aceptar", ws::child | ws::visible | bs::def_push_button, 10, 50, 100, 32, form_, 3100, nullptr);
  ui_create_window(0, "BUTTON", "Cancelar", ws::child | ws::visible, 120, 50, 100, 32, form_, 3101, nullptr);
  WindowHandle check = ui_create_window(0, "BUTTON", "Impreso", ws::child | ws::visible | bs::auto_check_box, 230, 54, 120, 24, form_, 2002, nullptr);
  ui_send_message(check, bm::set_check, 1, 0);
  ui_create_window(0, "BUTTON", "pg+", ws::child | ws::visible | bs::owner_draw, 360, 50, 80, 50, form_, 3004, nullptr);
  WindowHandle list = ui_create_window(ws_ex::client_edge, "LISTBOX", "", ws::child | ws::visible | ws::vscroll, 10, 110, 200, 120, form_, 3350, nullptr);
  for (const char* row : {"Vendedor 1", "Vendedor 2", "Vendedor 3", "Vendedor 4", "Vendedor 5", "Vendedor 6", "Vendedor 7"})
    ui_send_message(list, lb::add_string, 0, reinterpret_cast<LParam>(row));
  ui_send_message(list, lb::set_cur_sel, 1, 0);
  ui_create_window(ws_ex::client_edge, "EDIT", "linea uno\r\nlinea dos", ws::child | ws::visible | es::multiline | ws::vscroll, 220, 110, 220, 120, form_, 2003, nullptr);
  // The focus and the selection of "12" are set last, so that the picture also shows a focused
  // edit with selected text.
  ui_set_focus(e);
  ui_send_message(e, em::set_sel, 0, 2);
  std::string folder = std::string(TALLYRA_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(folder);
  std::string path = folder + "/platform_controls.png";
  ASSERT_TRUE(ui_window_screenshot(form_, path.c_str()));
  GfxBitmap shot = gfx_load_bitmap(path.c_str());
  ASSERT_NE(shot, 0);
  EXPECT_EQ(gfx_bitmap_size(shot).width, 600);
  EXPECT_EQ(gfx_bitmap_size(shot).height, 400);
  gfx_delete_bitmap(shot);
}
