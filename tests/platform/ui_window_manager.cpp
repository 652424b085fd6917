// The window manager: z-order and activation, owned windows above their
// owner, the owner of a modal box disabled, clicks on a disabled owner,
// close boxes, focus given back, maximising, frames, scroll bars, screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/ui_internal.h"
#include "tests/platform/ui_fixture.h"

namespace {

// Exercises the window manager through windows of one small class and checks z-order, activation,
// focus, modal boxes, geometry, painting and scrolling. plain_procedure appends a few chosen
// messages to this shared list and hands every message on to the default procedure; SetUp empties
// the list before each test. Scripted input is queued first and takes effect while run_script or
// the message box's own loop handles messages, so steps must be queued before the call that runs
// them. The results are then read from the list, the window queries or pixels of the headless
// screen.
std::vector<std::pair<WindowHandle, std::uint32_t>> events;

// Records before handing on, so a close stands in the list ahead of the destroy that the default
// procedure brings about. Recording just these five messages keeps the list short enough for tests
// to compare its size or check that it is empty; adding another message here can break those
// checks.
LResult plain_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  if (message == msg::left_down || message == msg::close || message == msg::destroy || message == msg::vscroll ||
      message == msg::command)
    events.push_back({window, message});
  // The scroll code in wparam is not looked at, so any vertical scroll message adds 10, including
  // the one that merely ends a scroll.
  if (message == msg::vscroll) ui_set_scroll_pos(window, sb::vert, ui_get_scroll_pos(window, sb::vert) + 10, true);
  return ui_default_procedure(window, message, wparam, lparam);
}

class UiWindowManager : public UiTest {
 protected:
  // The base SetUp comes first because a class can be registered only once the window system is
  // up. The list is global and outlives a test, so handles recorded by the previous one must be
  // dropped.
  void SetUp() override {
    UiTest::SetUp();
    events.clear();
    ASSERT_TRUE(ui_register_class(WindowClass{"Plain", cs::dbl_clks, plain_procedure, ui_system_brush(syscolour::button_face)}));
  }
  // Created visible, so the new window also becomes the active one, which the tests rely on.
  // Windows are 300 wide: with the default x they cover each other, so a test that clicks on or
  // samples a lower window passes an x that keeps them apart, such as 20 and 400.
  WindowHandle top(const char* title, WindowHandle owner = 0, std::int32_t x = 50) {
    return ui_create_window(0, "Plain", title, ws::overlapped | ws::sys_menu | ws::visible, x, 50, 300, 200, owner, 0, nullptr);
  }
  // Bottom window first, so back() is the topmost. The array has room for 16 handles.
  std::vector<WindowHandle> zorder() {
    WindowHandle w[16];
    std::int32_t n = ui_get_top_levels(w, 16);
    return std::vector<WindowHandle>(w, w + n);
  }
};

}  // namespace

TEST_F(UiWindowManager, ShowingActivatesAndRaisesOwnedWindowsStayAbove) {
  WindowHandle a = top("A"), b = top("B"), c = top("C");
  EXPECT_EQ(zorder(), (std::vector<WindowHandle>{a, b, c}));
  EXPECT_EQ(ui_get_active(), c);
  EXPECT_EQ(ui_top_window(), c);
  WindowHandle d = top("D", a);
  EXPECT_EQ(ui_get_owner(d), a);
  ui_set_active(a);
  // From a, b, c, d, activating a lifts it over b and c, and its owned window d is carried along
  // to stay above it.
  EXPECT_EQ(zorder(), (std::vector<WindowHandle>{b, c, a, d}));
  EXPECT_EQ(ui_get_active(), a);
  ui_bring_to_top(b);
  EXPECT_EQ(zorder().back(), b);
  EXPECT_EQ(ui_find_window("C"), c);
  // A top-most window stays above the others.
  ui_set_window_pos(c, swp::topmost, 0, 0, 0, 0, swp::no_move | swp::no_size | swp::no_activate);
  // Activation raises a only within the ordinary windows, so c remains last in the list although a
  // is now active.
  ui_set_active(a);
  EXPECT_EQ(zorder().back(), c);
  // Destroying the owner takes its owned window with it.
  ui_destroy_window(a);
  EXPECT_FALSE(ui_is_window(d));
}

TEST_F(UiWindowManager, ClickActivatesAWindowBehindAndReachesItsClient) {
  WindowHandle a = top("A", 0, 20), b = top("B", 0, 400);
  EXPECT_EQ(ui_get_active(), b);
  // Window a spans x 20 to 320 and b starts at 400, so this point is not covered by b.
  GfxPoint inside = ui_client_to_screen(a, GfxPoint{20, 20});
  ui_driver_click_at(inside.x, inside.y, false);
  run_script();
  EXPECT_EQ(ui_get_active(), a);
  EXPECT_EQ(zorder().back(), a);
  ASSERT_FALSE(events.empty());
  // The click that activates the window is also delivered to it, not used up by the activation.
  EXPECT_EQ(events.back(), (std::pair<WindowHandle, std::uint32_t>{a, msg::left_down}));
  (void)b;
}

TEST_F(UiWindowManager, ModalBoxDisablesItsOwnerAndClicksOnTheOwnerDoNotReachIt) {
  WindowHandle main = top("Main", 0, 10);
  // Carries what the callback sees out of the script: the owner is disabled only while the box is
  // open, when the test itself is still inside ui_message_box.
  struct Check {
    WindowHandle main;
    bool owner_disabled = false;
    WindowHandle active = 0;
  } check{main};
  GfxPoint owner_point = ui_client_to_screen(main, GfxPoint{5, 5});
  ui_driver_wait_top("Question");
  ui_driver_call([](void* c) {
    Check* k = static_cast<Check*>(c);
    k->owner_disabled = !ui_is_enabled(k->main);
    k->active = ui_get_active();
  }, &check);
  ui_driver_click_at(owner_point.x, owner_point.y, false);  // behind the box: ignored
  // Waiting for the box a second time shows that the click on the owner neither closed it nor
  // brought the owner above it.
  ui_driver_wait_top("Question");
  ui_driver_click_caption("Cancel");
  // Returns only when the box is answered, so the whole script, Cancel included, has to be queued
  // by now.
  std::int32_t answer = ui_message_box(main, "Sure?", "Question", mb::ok_cancel | mb::icon_question);
  EXPECT_EQ(answer, answer::cancel);
  EXPECT_TRUE(check.owner_disabled);
  EXPECT_NE(check.active, main);
  EXPECT_TRUE(ui_is_enabled(main));
  EXPECT_EQ(ui_get_active(), main);
  for (const auto& e : events) EXPECT_NE(e.second, msg::left_down);
  EXPECT_STREQ(ui_driver_failure(), "");
}

TEST_F(UiWindowManager, CloseBoxClosesAndFocusGoesBackToTheOwnersControl) {
  WindowHandle main = top("Main");
  WindowHandle field = ui_create_window(0, "EDIT", "", ws::child | ws::visible, 10, 10, 100, 24, main, 2000, nullptr);
  ui_set_focus(field);
  WindowHandle dialog = top("Dialog", main, 100);
  EXPECT_EQ(ui_get_active(), dialog);
  EXPECT_EQ(ui_get_focus(), dialog);
  ui_driver_wait_top("Dialog");
  ui_driver_close_active();
  run_script();
  EXPECT_FALSE(ui_is_window(dialog));
  bool closed = false;
  // Searched for instead of compared with the last entry, because the destroy message is recorded
  // after the close.
  for (const auto& e : events) closed = closed || e == std::pair<WindowHandle, std::uint32_t>{dialog, msg::close};
  EXPECT_TRUE(closed);
  EXPECT_EQ(ui_get_active(), main);
  EXPECT_EQ(ui_get_focus(), field);
  EXPECT_STREQ(ui_driver_failure(), "");
}

TEST_F(UiWindowManager, DestroyOrderAndGoneHandles) {
  WindowHandle main = top("Main");
  WindowHandle child = ui_create_window(0, "Plain", "", ws::child | ws::visible, 0, 0, 10, 10, main, 1, nullptr);
  ui_destroy_window(main);
  // Exactly two entries: destroying a window directly sends no close, and the parent hears of its
  // destruction before the child does.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (std::pair<WindowHandle, std::uint32_t>{main, msg::destroy}));
  EXPECT_EQ(events[1], (std::pair<WindowHandle, std::uint32_t>{child, msg::destroy}));
  EXPECT_FALSE(ui_is_window(child));
  EXPECT_EQ(ui_window_count(), 0);
  EXPECT_FALSE(ui_destroy_window(main));
}

TEST_F(UiWindowManager, MaximisedWindowFillsTheWorkAreaAndFramesHaveTheirSizes) {
  WindowHandle main = ui_create_window(0, "Plain", "Till", ws::overlapped, use_default, use_default, use_default, use_default, 0, 0, nullptr);
  ui_show_window(main, show::maximised);
  GfxRect work = ui_work_area();
  GfxRect r = ui_get_window_rect(main);
  EXPECT_EQ(r.left, work.left);
  EXPECT_EQ(r.right, work.right);
  EXPECT_EQ(r.bottom, work.bottom);
  EXPECT_TRUE(ui_is_maximised(main));
  GfxRect client = ui_get_client_rect(main);
  // A client rectangle starts at 0, so right is its width: a maximised window loses nothing to
  // side borders.
  EXPECT_EQ(client.right, work.right - work.left);
  EXPECT_EQ(client.bottom, ui_system_metric(metric::cy_full_screen));
  ui_show_window(main, show::normal);
  EXPECT_FALSE(ui_is_maximised(main));
  GfxRect outer = ui_window_rect_for_client(GfxRect{0, 0, 200, 100}, ws::caption | ws::sys_menu, 0, false);
  EXPECT_EQ(outer.right - outer.left, 200 + 2 * ui_system_metric(metric::cx_dlg_frame));
  EXPECT_EQ(outer.bottom - outer.top, 100 + 2 * ui_system_metric(metric::cy_dlg_frame) + ui_system_metric(metric::cy_caption));
  GfxRect popup = ui_window_rect_for_client(GfxRect{0, 0, 200, 100}, ws::popup, 0, false);
  EXPECT_EQ(popup.right - popup.left, 200);
}

TEST_F(UiWindowManager, CaptionIsPaintedInTheActiveColourAndScreenshotsAreWritten) {
  WindowHandle a = top("Active");
  GfxRect r = ui_get_window_rect(a);
  // Three samples: 5 pixels inside the corner lies in the caption, (150, 100) is the middle of the
  // 300 x 200 window, and 5 pixels past the far corner is bare desktop.
  EXPECT_EQ(ui_screen_pixel(r.left + 5, r.top + 5), ui_system_colour(syscolour::active_caption));
  EXPECT_EQ(ui_screen_pixel(r.left + 150, r.top + 100), ui_system_colour(syscolour::button_face));
  EXPECT_EQ(ui_screen_pixel(r.right + 5, r.bottom + 5), ui_system_colour(syscolour::desktop));
  // At x 500 it leaves the first window, which ends at 350, uncovered, so the same caption pixel
  // can be read again after deactivation.
  top("Other", 0, 500);
  EXPECT_EQ(ui_screen_pixel(r.left + 5, r.top + 5), ui_system_colour(syscolour::inactive_caption));
  std::string path = os("screen.png");
  ASSERT_TRUE(ui_screenshot(path.c_str()));
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  std::string window_path = os("window.png");
  ASSERT_TRUE(ui_window_screenshot(a, window_path.c_str()));
  GfxBitmap shot = gfx_load_bitmap(window_path.c_str());
  ASSERT_NE(shot, 0);
  EXPECT_EQ(gfx_bitmap_size(shot).width, r.right - r.left);
  gfx_delete_bitmap(shot);
}

TEST_F(UiWindowManager, ScrollBarArrowSendsScrollMessagesAndContentScrolls) {
  WindowHandle w = ui_create_window(0, "Plain", "Long", ws::overlapped | ws::visible | ws::vscroll, 10, 10, 300, 200, 0, 0, nullptr);
  WindowHandle child = ui_create_window(0, "STATIC", "row", ws::child | ws::visible, 10, 100, 50, 20, w, 4000, nullptr);
  ui_set_scroll_range(w, sb::vert, 0, 300, true);
  // The setter returns the previous position, 0, while the 500 asked for is clamped to the range's
  // end, 300.
  EXPECT_EQ(ui_set_scroll_pos(w, sb::vert, 500, true), 0);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::vert), 300);
  ui_set_scroll_pos(w, sb::vert, 0, true);
  GfxRect outer = ui_get_window_rect(w);
  GfxRect client = ui_get_client_rect(w);
  EXPECT_EQ(client.right, 300 - 2 * 3 - ui_system_metric(metric::cx_vscroll));
  ui_driver_click_at(outer.right - 3 - 8, outer.bottom - 3 - 8, false);  // the lower arrow
  run_script();
  bool scrolled = false;
  for (const auto& e : events) scrolled = scrolled || e.second == msg::vscroll;
  EXPECT_TRUE(scrolled);
  EXPECT_EQ(ui_get_scroll_pos(w, sb::vert), 20);  // line down and end of scroll, each moved by 10 here
  ui_scroll_window(w, 0, -40);
  GfxPoint p = ui_client_to_screen(child, GfxPoint{0, 0});
  GfxPoint base = ui_client_to_screen(w, GfxPoint{0, 0});
  // The child was created at y 100, and scrolling by -40 moves it to 60; the scroll position plays
  // no part in this.
  EXPECT_EQ(p.y - base.y, 60);
}

TEST_F(UiWindowManager, ActiveDialogReceivesTheKeyboard) {
  WindowHandle main = top("Main");
  WindowHandle field = ui_create_window(0, "EDIT", "", ws::child | ws::visible, 10, 10, 100, 24, main, 2000, nullptr);
  ui_set_focus(field);
  ui_enable_window(main, false);
  ui_driver_type("1");
  run_script();
  char text[8];
  ui_get_text(field, text, sizeof text);
  EXPECT_STREQ(text, "");  // a disabled window takes no keys
  ui_enable_window(main, true);
  ui_set_focus(field);
  ui_driver_type("2");
  run_script();
  ui_get_text(field, text, sizeof text);
  // "2" and not "12": the key typed while the window was disabled is lost, not held back until it
  // is enabled.
  EXPECT_STREQ(text, "2");
}

TEST_F(UiWindowManager, CaptionDragMovesTheWindow) {
  WindowHandle w = top("Drag", 0, 100);
  GfxRect before = ui_get_window_rect(w);
  // One event is reused for press, move and release, so the button stays set and the release
  // happens where the move ended. The press is 10 pixels below the top edge, in the caption.
  DisplayEvent e{};
  e.button = 1;
  e.kind = display_event::mouse_down;
  e.x = before.left + 40;
  e.y = before.top + 10;
  display_inject_event(e);
  e.kind = display_event::mouse_move;
  e.x += 30;
  e.y += 20;
  display_inject_event(e);
  e.kind = display_event::mouse_up;
  display_inject_event(e);
  pump();
  GfxRect after = ui_get_window_rect(w);
  EXPECT_EQ(after.left, before.left + 30);
  EXPECT_EQ(after.top, before.top + 20);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_TRUE(events.empty());  // the window's client saw nothing of it
}

// Where a window paints in its top-level image: the client origin and the client area its ancestors
// leave visible, found in one walk up, are those of the window's outer rectangle and frame and of its
// ancestors' client areas one by one (borders, captions, edges, scroll bars, a child hanging out).
TEST_F(UiWindowManager, ClientInTheTopLevelImageInOneWalk) {
  struct Case {
    std::uint32_t style, ex_style;
    std::int32_t x, y, width, height;
  };
  const Case cases[] = {
      {ws::child | ws::visible | ws::border | ws::vscroll, 0, 10, 8, 200, 120},
      {ws::child | ws::visible, ws_ex::client_edge, 30, 20, 300, 50},              // out past its parent
      {ws::child | ws::visible | ws::hscroll, ws_ex::static_edge, -5, 4, 60, 40},  // out at the left
  };
  WindowHandle main = ui_create_window(0, "Plain", "Main", ws::overlapped | ws::sys_menu | ws::visible, 40, 30, 400,
                                       300, 0, 0, nullptr);
  WindowHandle parent = main;
  for (const Case& c : cases) {
    WindowHandle window = ui_create_window(c.ex_style, "Plain", "", c.style, c.x, c.y, c.width, c.height, parent, 1, nullptr);
    ASSERT_NE(window, 0);
    // The main window is checked again in each round, so a newly added child must not change its
    // own result.
    for (WindowHandle w : {main, window}) {
      // Starting values of -1 make a call that returns true without filling its results show up in
      // the comparisons.
      GfxPoint origin{-1, -1};
      GfxRect visible{-1, -1, -1, -1};
      ASSERT_TRUE(ui_client_in_top_level(w, &origin, &visible));
      GfxRect outer = ui_rect_in_top_level(w);
      FrameLayout f = ui_frame_layout(ui_record(w));
      EXPECT_EQ(origin.x, outer.left + f.client.left);
      EXPECT_EQ(origin.y, outer.top + f.client.top);
      GfxRect expected = ui_visible_client_in_top_level(w);
      EXPECT_EQ(visible.left, expected.left);
      EXPECT_EQ(visible.top, expected.top);
      EXPECT_EQ(visible.right, expected.right);
      EXPECT_EQ(visible.bottom, expected.bottom);
    }
    // Each case becomes the parent of the next, so the last window is clipped by three ancestors,
    // each with its own frame.
    parent = window;
  }
  GfxPoint origin;
  GfxRect visible;
  EXPECT_FALSE(ui_client_in_top_level(0, &origin, &visible));
}
