// A finger on the touch screen: press and release on a button is a click, as SDL delivers it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/display/display.h"
#include "platform/ui/ui.h"

namespace {
// Drives one button by touch: two finger taps are queued in SDL, one on the button and one far
// away, and the window procedure counts the click notifications. The timer is started after the
// taps are queued, and its message destroys the window to end the loop.
int g_clicks = 0;

LResult counting_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  // Only a clicked notification from control 7 counts, so other commands leave the result alone.
  if (message == msg::command && low_word(wparam) == 7 && high_word(wparam) == bn::clicked) ++g_clicks;
  if (message == msg::timer) ui_destroy_window(window);
  return ui_default_procedure(window, message, wparam, lparam);
}

void push_finger(Uint32 type, float x, float y) {
  SDL_Event event{};
  event.type = type;
  event.tfinger.touchId = 1;
  event.tfinger.fingerId = 1;
  // A fraction of the window's width, so the test divides pixels by 640 before calling.
  event.tfinger.x = x;
  event.tfinger.y = y;
  event.tfinger.pressure = 1.0f;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST(UiTouch, FingerPressAndReleaseClicksTheButtonUnderIt) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  UiConfig config{};
  config.display = DisplayKind::sdl;
  config.width = 640;
  config.height = 480;
  ASSERT_TRUE(ui_init(config));
  ASSERT_TRUE(ui_register_class(WindowClass{"Touched", 0, counting_procedure, ui_system_brush(syscolour::button_face)}));
  WindowHandle w = ui_create_window(0, "Touched", "Touch", ws::popup | ws::visible, 0, 0, 640, 480, 0, 0, nullptr);
  ASSERT_NE(w, 0);
  WindowHandle key = ui_create_window(0, "BUTTON", "7", ws::child | ws::visible, 100, 100, 80, 60, w, 7, nullptr);
  ASSERT_NE(key, 0);
  GfxRect r = ui_get_window_rect(key);
  float x = (static_cast<float>(r.left + r.right) / 2.0f) / 640.0f;
  float y = (static_cast<float>(r.top + r.bottom) / 2.0f) / 480.0f;
  // The count is global, so it starts from zero before the first tap is queued.
  g_clicks = 0;
  push_finger(SDL_FINGERDOWN, x, y);
  push_finger(SDL_FINGERUP, x, y);
  // A finger far from the key clicks nothing.
  push_finger(SDL_FINGERDOWN, 0.9f, 0.9f);
  push_finger(SDL_FINGERUP, 0.9f, 0.9f);
  ui_set_timer(w, 1, 200);
  Message m;
  // The window is tested first, so that no further message is waited for once the timer has
  // destroyed it.
  while (ui_is_window(w) && ui_get_message(&m, 0)) {
    ui_translate_message(m);
    ui_dispatch_message(m);
  }
  EXPECT_EQ(g_clicks, 1);
  ui_shutdown();
  unsetenv("SDL_VIDEODRIVER");
}
}  // namespace
