// The sdl display backend opened with SDL's dummy video driver (no display
// needed): a real SDL window as the desktop, input through its queue, a
// message loop that blocks between timer messages instead of spinning.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/platform/ui_fixture.h"

namespace {

// Runs the UI on SDL without a screen and checks both its message loop and how the display kind is
// picked. The fixture puts the driver choice in the environment before the runtime starts and
// removes it after the runtime has stopped. The loop test injects a click and one character, then
// handles messages until its window procedure destroys the window. The counter ties that procedure
// to the test, which resets it before starting the timer.
int ticks = 0;

LResult ticking_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  // The fourth timer message destroys the window, and that ends the test's loop. The message still
  // goes on to the default procedure, by then with the handle of a destroyed window.
  if (message == msg::timer && ++ticks == 4) ui_destroy_window(window);
  return ui_default_procedure(window, message, wparam, lparam);
}

class UiSdl : public RuntimeFixture {
 protected:
  UiSdl() {
    with_pool_ = false;
    ui_display_ = DisplayKind::sdl;
    ui_width_ = 640;
    ui_height_ = 480;
    folder_tag_ = "tallyra-ui";
  }
  void SetUp() override {
    // SDL reads this variable when its video starts, so it is set before the base set-up.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    RuntimeFixture::SetUp();
    // A fatal failure in the base set-up returns only from that function, so it has to be asked
    // for here.
    if (HasFatalFailure()) return;
    ASSERT_EQ(display_kind(), DisplayKind::sdl);
  }
  void TearDown() override {
    RuntimeFixture::TearDown();
    unsetenv("SDL_VIDEODRIVER");
  }
};

}  // namespace

TEST_F(UiSdl, WindowOnTheSdlDesktopTakesInputAndTheLoopWaitsForTimers) {
  EXPECT_EQ(ui_system_metric(metric::cx_screen), 640);
  EXPECT_EQ(ui_system_metric(metric::cy_screen), 480);
  ASSERT_TRUE(ui_register_class(WindowClass{"Ticker", 0, ticking_procedure, ui_system_brush(syscolour::button_face)}));
  WindowHandle w = ui_create_window(0, "Ticker", "SDL", ws::overlapped | ws::visible, 0, 0, 640, 480, 0, 0, nullptr);
  ASSERT_NE(w, 0);
  WindowHandle field = ui_create_window(ws_ex::client_edge, "EDIT", "", ws::child | ws::visible, 20, 20, 200, 28, w, 2000, nullptr);
  // A click on the field and typed text, as SDL would deliver them.
  GfxRect r = ui_get_window_rect(field);
  DisplayEvent e{};
  e.kind = display_event::mouse_down;
  e.button = 1;
  e.x = r.left + 10;
  e.y = r.top + 10;
  display_inject_event(e);
  e.kind = display_event::mouse_up;
  display_inject_event(e);
  DisplayEvent text{};
  text.kind = display_event::text;
  text.text[0] = '5';
  text.text_length = 1;
  display_inject_event(text);
  ticks = 0;
  ui_set_timer(w, 1, 40);
  std::uint32_t waits_before = display_wait_count();
  std::uint32_t start = ui_tick_count();
  Message m;
  char typed[8] = {};
  while (ui_is_window(w)) {
    if (!ui_get_message(&m, 0)) break;
    ui_translate_message(m);
    ui_dispatch_message(m);
    // The field is a child of the window and goes with it, so its text is copied on each round;
    // the last copy is what the test compares.
    if (ui_is_window(field)) ui_get_text(field, typed, sizeof typed);
  }
  EXPECT_STREQ(typed, "5");
  EXPECT_EQ(ticks, 4);
  // Four periods of 40 ms make 160 ms; the bound leaves 10 ms for clock rounding.
  EXPECT_GE(ui_tick_count() - start, 150u);
  // Four timer periods took a handful of blocking waits, not a busy loop.
  EXPECT_LE(display_wait_count() - waits_before, 12u);
  EXPECT_GE(display_wait_count() - waits_before, 3u);
  std::string path = os("sdl.png");
  EXPECT_TRUE(ui_screenshot(path.c_str()));
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(UiDisplayChoice, HeadlessWithoutADisplayOrWhenAsked) {
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = std::getenv(names[i]);
    // Kept apart from the value, so that a variable set to an empty string is put back and an
    // unset one stays unset.
    had[i] = v != nullptr;
    if (v) saved[i] = v;
    unsetenv(names[i]);
  }
  EXPECT_EQ(display_choose(DisplayKind::automatic), DisplayKind::headless);
  EXPECT_EQ(display_choose(DisplayKind::headless), DisplayKind::headless);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  EXPECT_EQ(display_choose(DisplayKind::automatic), DisplayKind::sdl);
  unsetenv("SDL_VIDEODRIVER");
  for (int i = 0; i < 3; ++i)
    if (had[i]) setenv(names[i], saved[i].c_str(), 1);
}
