// The window stack, window creation and placement, modal loops and scrolling.
#include "runtime/screens/form_table.h"
#include "runtime/startup/message_box.h"
#include "runtime/win/message_loop.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_kind.h"
#include "runtime/win/window_procedures.h"
#include "runtime/win/window_stack.h"
#include "runtime/win/window_text.h"
#include "tests/win/win_fixture.h"

namespace {

// Checks the order of the window stack with bare numbers as handles, and placement, scrolling and
// closing with real windows. Creating a window also registers it on top of the stack, and
// destroying it takes it off and gives control back to the one below. Sizes are asked for in cells
// of 10 by 19 pixels and compared with a screen of 1024 by 768. Nested loops are driven by steps
// queued before the outer loop starts, as run_window_loop returns just when its window is no
// longer on top.
class WindowStackTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    ASSERT_EQ(push_screen_font(19, 10, 400, sv("Courier New")), 0);
  }
  // Columns and rows are cells of the current font. The main window kind, 11, is asked for with -1
  // for both.
  static WindowHandle make(std::uint16_t kind, const char* title, std::int16_t columns, std::int16_t rows) {
    return create_app_window(kind, 0, sv(title), 0, columns, rows, standard_window_procedure);
  }
  // Dispatches what is waiting; whether the quit message was among it.
  static bool has_quit() {
    // Stops at the quit message and takes it off the queue. Messages behind it stay there.
    Message m;
    while (ui_peek_message(&m, 0, pm::remove)) {
      if (m.message == msg::quit) return true;
      ui_dispatch_message(m);
    }
    return false;
  }
};

TEST_F(WindowStackTest, RegisterMovesToTopAndKeepsTheOthersInOrder) {
  EXPECT_EQ(top_window(), 0);
  // The numbers stand for no real windows: the stack is expected to keep any handle but 0 without
  // asking the window system.
  EXPECT_EQ(register_window(101, 7), 101);
  EXPECT_EQ(register_window(102, 8), 102);
  EXPECT_EQ(register_window(103, 9), 103);
  EXPECT_EQ(top_window(), 103);
  // Registering a known handle again moves its entry to the top and replaces its tag, 7 by 3,
  // without adding a second entry.
  EXPECT_EQ(register_window(101, 3), 101);
  EXPECT_EQ(top_window(), 101);
  EXPECT_EQ(window_tag(101), 3);
  EXPECT_EQ(window_tag(555), kNoFormTag);
  // The result is true just when the stack has become empty, so it stays false here and turns true
  // with the removal of 102.
  EXPECT_FALSE(unregister_window(101));
  EXPECT_EQ(top_window(), 103);
  EXPECT_FALSE(unregister_window(103));
  EXPECT_EQ(top_window(), 102);
  EXPECT_FALSE(unregister_window(999)) << "an unknown window leaves the stack alone";
  EXPECT_EQ(window_stack_count(), 1);
  EXPECT_TRUE(unregister_window(102));
  EXPECT_EQ(top_window(), 0);
}

TEST_F(WindowStackTest, UnregisteringAWindowBelowTheTopKeepsTheTop) {
  register_window(101, 1);
  register_window(102, 2);
  register_window(103, 3);
  EXPECT_FALSE(unregister_window(102));
  EXPECT_EQ(top_window(), 103);
  EXPECT_EQ(window_stack_count(), 2);
  // A result of kWindowSlots, one past the last slot, means that the handle was not found.
  EXPECT_EQ(find_window_slot(102), kWindowSlots);
  EXPECT_EQ(window_tag(101), 1);
  EXPECT_FALSE(unregister_window(103));
  EXPECT_EQ(top_window(), 101);
  EXPECT_TRUE(unregister_window(101));
}

TEST_F(WindowStackTest, The33rdWindowStaysUnregistered) {
  // Fills the stack with the handles 101 to 132, one for each of the 32 slots.
  for (WindowHandle w = 1; w <= kWindowSlots; ++w) ASSERT_EQ(register_window(static_cast<WindowHandle>(w + 100), 0), w + 100);
  // Free slots are looked up by the handle 0. This is also why 0 cannot be registered itself, as
  // tried below.
  EXPECT_EQ(find_window_slot(0), kWindowSlots) << "no free slot";
  EXPECT_EQ(register_window(500, 0), 0);
  EXPECT_EQ(find_window_slot(500), kWindowSlots);
  EXPECT_EQ(top_window(), 132);
  EXPECT_EQ(register_window(0, 0), 0);
  // Its loop ends at once: it is not the top window.
  run_window_loop(500);
}

TEST_F(WindowStackTest, WindowWithinOneCellOfTheScreenTakesTheScreenWithoutBars) {
  // The size for an empty client area is exactly what the frame adds, and taking it off the screen
  // leaves the room for cells.
  PixelSize frame = window_size_for_client(PixelSize{0, 0}, 2, false);
  // The division drops the part of a cell left over. With a frame 6 pixels wide, 1018 / 10 gives
  // 101 columns and a window of 1016, which is 8 short of the screen and must still be widened to
  // 1024.
  std::int16_t columns = static_cast<std::int16_t>((kScreenWidth - frame.width) / 10);
  std::int16_t rows = static_cast<std::int16_t>((kScreenHeight - frame.height) / 19);
  WindowHandle w = make(2, "Full", columns, rows);
  ASSERT_NE(w, 0);
  GfxRect r = ui_get_window_rect(w);
  EXPECT_EQ(r.right - r.left, kScreenWidth);
  EXPECT_EQ(r.bottom - r.top, kScreenHeight);
  EXPECT_EQ(ui_get_style(w) & (ws::hscroll | ws::vscroll), 0u);
  EXPECT_EQ(top_window(), w);
  EXPECT_EQ(window_tag(w), kNoFormTag);
}

TEST_F(WindowStackTest, TallFormGetsScreenHeightExtraWidthAndAVerticalBar) {
  // 60 rows of 19 pixels are 1140, more than the 768 of the screen, while 40 columns take 400 and
  // fit.
  WindowHandle w = make(2, "Tall", 40, 60);
  ASSERT_NE(w, 0);
  PixelSize wanted = window_size_for_client(PixelSize{400, 60 * 19}, 2, false);
  GfxRect r = ui_get_window_rect(w);
  EXPECT_EQ(r.bottom - r.top, kScreenHeight);
  // The 24 extra pixels make room for the vertical bar, so that it does not cover the form's
  // columns.
  EXPECT_EQ(r.right - r.left, wanted.width + 24);
  EXPECT_NE(ui_get_style(w) & ws::vscroll, 0u);
  EXPECT_EQ(ui_get_style(w) & ws::hscroll, 0u);
  std::int32_t minimum = -1, maximum = -1;
  ASSERT_TRUE(ui_get_scroll_range(w, sb::vert, &minimum, &maximum));
  EXPECT_EQ(minimum, 0);
  // The range is the part of the window that does not fit, so the last position brings its bottom
  // edge into view.
  EXPECT_EQ(maximum, wanted.height - kScreenHeight);

  // Scrolling: 2 pixels a line, a cell a page, clamped to the range.
  scroll_window(w, msg::vscroll, sb::line_down);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::vert), 2);
  scroll_window(w, msg::vscroll, sb::page_down);
  // One line and one page from the start: 2 + 19 = 21. The line back gives 19.
  EXPECT_EQ(ui_get_scroll_pos(w, sb::vert), 21);
  scroll_window(w, msg::vscroll, sb::line_up);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::vert), 19);
  scroll_window(w, msg::vscroll, sb::bottom);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::vert), maximum);
  scroll_window(w, msg::vscroll, sb::page_down);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::vert), maximum);
  // Dragging sends the position itself along with the code, so the bar goes to 30 whatever it
  // showed before.
  scroll_window(w, msg::vscroll, make_wparam(sb::thumb_track, 30));
  EXPECT_EQ(ui_get_scroll_pos(w, sb::vert), 30);
  // The end of a scroll carries no movement and must not change the position.
  scroll_window(w, msg::vscroll, sb::end_scroll);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::vert), 30);
  scroll_window(w, msg::vscroll, sb::top);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::vert), 0);
  scroll_window(w, msg::vscroll, sb::line_up);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::vert), 0);
  // The message reaches scroll_window through the standard procedure.
  ui_send_message(w, msg::vscroll, sb::page_down, 0);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::vert), 19);
}

TEST_F(WindowStackTest, WideFormGetsScreenWidthExtraHeightAndAHorizontalBar) {
  // 150 columns take 1500 pixels, more than the 1024 of the screen, while 10 rows fit.
  WindowHandle w = make(2, "Wide", 150, 10);
  ASSERT_NE(w, 0);
  PixelSize wanted = window_size_for_client(PixelSize{1500, 10 * 19}, 2, false);
  GfxRect r = ui_get_window_rect(w);
  EXPECT_EQ(r.right - r.left, kScreenWidth);
  EXPECT_EQ(r.bottom - r.top, wanted.height + 24);
  EXPECT_NE(ui_get_style(w) & ws::hscroll, 0u);
  EXPECT_EQ(ui_get_style(w) & ws::vscroll, 0u);
  std::int32_t minimum = -1, maximum = -1;
  ASSERT_TRUE(ui_get_scroll_range(w, sb::horz, &minimum, &maximum));
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, wanted.width - kScreenWidth);
  // A child control at x 900 serves as a marker to measure how far the content moves.
  WindowHandle child = ui_create_window(0, "BUTTON", "x", ws::child | ws::visible, 900, 20, 40, 20, w, 3650, nullptr);
  ASSERT_NE(child, 0);
  // The child's rectangle is in screen coordinates, so it is converted to the client area of w.
  // The 0 for y is a filler, as just x is used.
  auto child_left = [&] { return ui_screen_to_client(w, GfxPoint{ui_get_window_rect(child).left, 0}).x; };
  // A page across is a cell width; the content, child controls included, moves with the bar.
  scroll_window(w, msg::hscroll, sb::page_down);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::horz), 10);
  // The content moves against the bar: 900 - 10 = 890, then 888 at position 12, and 900 again at
  // position 0.
  EXPECT_EQ(child_left(), 890);
  scroll_window(w, msg::hscroll, sb::line_down);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::horz), 12);
  EXPECT_EQ(child_left(), 888);
  scroll_window(w, msg::hscroll, sb::bottom);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::horz), maximum);
  scroll_window(w, msg::hscroll, sb::top);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::horz), 0);
  EXPECT_EQ(child_left(), 900);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::vert), 0) << "the other bar is untouched";
}

TEST_F(WindowStackTest, MainWindowIsMaximisedUnlessAFixedSizeIsSet) {
  WindowHandle w = make(11, "Main", -1, -1);
  ASSERT_NE(w, 0);
  set_show_mode(-1);
  EXPECT_TRUE(ui_is_visible(w));
  EXPECT_TRUE(ui_is_maximised(w));
  ui_destroy_window(w);
  // This also takes the quit message off the queue before the second half creates its window.
  EXPECT_TRUE(has_quit()) << "destroying the last window posts the quit message";

  // With a fixed size set, the same request for a main window must show it without maximising it.
  set_fixed_screen_size(800, 600);
  w = make(11, "Main", -1, -1);
  ASSERT_NE(w, 0);
  set_show_mode(-1);
  EXPECT_TRUE(ui_is_visible(w));
  EXPECT_FALSE(ui_is_maximised(w));
}

TEST_F(WindowStackTest, InvalidKindOrNoClassNameCreatesNothing) {
  // Kind 12 is not a known kind, so creation answers 0.
  EXPECT_EQ(make(12, "X", 10, 10), 0);
  // With the application name blank and no title given, nothing is left to name the window class,
  // so a valid kind fails as well.
  env_write(env::settings, env::apname, sv(""));
  EXPECT_EQ(make(11, "", 10, 10), 0);
  EXPECT_EQ(ui_window_count(), 0);
}

TEST_F(WindowStackTest, ModalWindowDisablesTheWindowBelowAndDestroyingReenablesIt) {
  WindowHandle a = make(2, "A", 20, 5);
  ASSERT_NE(a, 0);
  set_show_mode(-1);
  // Kind 5 is modal: the window on top of the stack becomes its owner and is disabled for as long
  // as the new one lives.
  WindowHandle b = make(5, "B", 20, 5);
  ASSERT_NE(b, 0);
  EXPECT_EQ(ui_get_owner(b), a);
  EXPECT_FALSE(ui_is_enabled(a));
  // Cascaded 100 right and 60 down from the window below.
  EXPECT_EQ(ui_get_window_rect(b).left, ui_get_window_rect(a).left + 100);
  EXPECT_EQ(ui_get_window_rect(b).top, ui_get_window_rect(a).top + 60);
  ui_destroy_window(b);
  EXPECT_TRUE(ui_is_enabled(a));
  EXPECT_EQ(ui_get_focus(), a);
  EXPECT_EQ(top_window(), a);
  // Quit is posted just when the last window goes, and a is still there.
  EXPECT_FALSE(has_quit());
}

TEST_F(WindowStackTest, FirstWindowIsCentredOnTheGrid) {
  WindowHandle a = make(2, "A", 20, 5);
  ASSERT_NE(a, 0);
  GfxRect r = ui_get_window_rect(a);
  // The position comes from a grid of 80 by 25 cells, 800 by 475 pixels, and not from the window's
  // own 20 by 5. This gives left 112 and top 146.
  EXPECT_EQ(r.left, (kScreenWidth - 800) / 2);
  EXPECT_EQ(r.top, (kScreenHeight - 25 * 19) / 2);
}

// Nested modal loops are nested calls: a step of the outer loop opens a window and runs its loop.
struct NestedRun {
  // The steps write into this record while the loops run, and the test reads it after the outer
  // loop has ended.
  WindowHandle outer = 0, inner = 0;
  int inner_depth = 0;
  bool outer_disabled = false, inner_on_top = false, outer_back = false;
};

// Runs as a step inside the outer loop and does not return until the inner window has closed. The
// steps queued behind it are therefore carried out by the inner loop, and outer_back is read after
// that loop ends.
void open_inner(void* context) {
  auto* run = static_cast<NestedRun*>(context);
  run->inner = create_app_window(5, 0, sv("Inner"), 0, 20, 4, standard_window_procedure);
  run_window_loop(run->inner);
  run->outer_back = top_window() == run->outer && ui_is_enabled(run->outer);
}

// Has to run while the inner loop is active, since the depth, the top window and the disabled
// outer window all change back when it ends.
void check_inner(void* context) {
  auto* run = static_cast<NestedRun*>(context);
  run->inner_depth = window_loop_depth();
  run->inner_on_top = top_window() == run->inner;
  run->outer_disabled = !ui_is_enabled(run->outer);
}

TEST_F(WindowStackTest, NestedFormsRunNestedLoops) {
  NestedRun run;
  run.outer = make(2, "Outer", 30, 8);
  ASSERT_NE(run.outer, 0);
  // The order matters: the first step stays inside the inner loop, the next three act on Inner,
  // and the last two wait for Outer to come back and close it, which ends the call below.
  ui_driver_call(open_inner, &run);
  ui_driver_wait_top("Inner");
  ui_driver_call(check_inner, &run);
  ui_driver_close_active();
  ui_driver_wait_top("Outer");
  ui_driver_close_active();
  run_window_loop(run.outer);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(run.inner_depth, 2);
  EXPECT_TRUE(run.inner_on_top);
  EXPECT_TRUE(run.outer_disabled);
  EXPECT_TRUE(run.outer_back);
  EXPECT_EQ(window_loop_depth(), 0);
  EXPECT_EQ(window_stack_count(), 0);
  EXPECT_FALSE(ui_is_window(run.outer));
}

// An answer of 0 to a close request refuses it. Other actions get 1.
ResultCode keep_open(ActionCode code) { return action_of(code) == action::close_request ? 0 : 1; }

TEST_F(WindowStackTest, CloseAnsweredWithZeroKeepsTheWindowOpen) {
  WindowHandle w = make(2, "Keep", 20, 5);
  ASSERT_NE(w, 0);
  std::uint16_t screen = screen_record_create(0, 0);
  std::uint16_t form = form_create(screen, w);
  ASSERT_NE(form, kNoForm);
  ASSERT_EQ(set_form_action_handler(keep_open, nullptr, nullptr), 0);
  // Creation registered the window without a form, so it is registered again with the form as its
  // tag. Close requests can then reach the form's handler.
  register_window(w, form);
  ui_send_message(w, msg::close, 0, 0);
  EXPECT_TRUE(ui_is_window(w));
  // Esc is a close request too.
  ui_send_message(w, msg::key_down, vk::escape, 0);
  EXPECT_TRUE(ui_is_window(w));
  // Once the form is closed its handler no longer has a say, and the same close message destroys
  // the window.
  ASSERT_EQ(close_form(static_cast<std::int16_t>(form)), 0);
  ui_send_message(w, msg::close, 0, 0);
  EXPECT_FALSE(ui_is_window(w));
}

TEST_F(WindowStackTest, WindowAndItemTexts) {
  WindowHandle w = make(2, "Texts", 20, 5);
  ASSERT_NE(w, 0);
  WindowHandle edit = ui_create_window(0, "EDIT", "", ws::child | ws::visible, 1, 1, 100, 20, w, 2001, nullptr);
  ASSERT_NE(edit, 0);
  // The texts read below are kept on the work stack and released together at the end, as the
  // fixture checks that it is left clean.
  StackMark mark = work_stack_mark();
  EXPECT_EQ(set_window_text(w, sv("Caption")), 0);
  EXPECT_EQ(str(get_window_text(w, -1)), "Caption");
  EXPECT_EQ(str(get_window_text(w, 3)), "Cap");
  EXPECT_EQ(set_window_text(w, sv(std::string(500, 'x'))), 0);
  EXPECT_EQ(get_window_text(w, -1).length, 384) << "at most 384 characters by default";
  // A limit given by the caller replaces the default of 384, even when it is larger: 450 of the
  // 500 characters come back.
  EXPECT_EQ(get_window_text(w, 450).length, 450);
  // Window 0 gives an error value in place of a text when reading, and the same number, 163, as
  // the result when writing.
  EXPECT_EQ(str(get_window_text(0, -1)), "<error 163>");
  EXPECT_EQ(set_window_text(0, sv("x")), 163);
  // Just the item's id is given, without a window. It is found in w, the one window on the stack.
  EXPECT_EQ(set_item_text(2001, sv("12,50")), 0);
  EXPECT_EQ(text_of(edit), "12,50");
  work_stack_release(mark);
}

TEST_F(WindowStackTest, FitTopWindowCentresOrKeepsThePosition) {
  WindowHandle w = make(5, "Fit", 20, 5);
  ASSERT_NE(w, 0);
  // A position of 0, 0 asks for centring and does not mean the corner: left becomes 362 and top
  // 284.
  ASSERT_EQ(fit_top_window(0, 0, 300, 200), 0);
  GfxRect r = ui_get_window_rect(w);
  EXPECT_EQ(r.left, (kScreenWidth - 300) / 2);
  EXPECT_EQ(r.top, (kScreenHeight - 200) / 2);
  EXPECT_EQ(r.right - r.left, 300);
  // A position of -1, -1 keeps the window where it is, but from top 284 a height of 700 would end
  // at 984, so it has to move up to stay on the screen.
  ASSERT_EQ(fit_top_window(-1, -1, 500, 700), 0);
  r = ui_get_window_rect(w);
  EXPECT_EQ(r.bottom - r.top, 700);
  EXPECT_LE(r.bottom, kScreenHeight);
  // Any other position, such as this one, is used as given.
  ASSERT_EQ(fit_top_window(10, 20, 300, 200), 0);
  r = ui_get_window_rect(w);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
}

}  // namespace

namespace {

TEST_F(WindowStackTest, MainWindowOwnsTheMessageBoxesWhileItLives) {
  WindowHandle w = create_app_window(11, 0, sv("Main"), 0, -1, -1, standard_window_procedure);
  ASSERT_NE(w, 0);
  EXPECT_EQ(message_box_main_window(), w);
  ui_destroy_window(w);
  // The owner must be cleared with the window, or later message boxes would be given a handle that
  // no longer exists.
  EXPECT_EQ(message_box_main_window(), 0);
}

}  // namespace
