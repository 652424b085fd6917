// Input as SDL delivers it: a finger on the touch screen, and UTF-8 text typed on the keyboard.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/display/display.h"
#include "platform/ui/ui.h"

namespace {
// Pushes raw SDL events into SDL's own queue and checks what the controls make of them. Each test
// opens the UI itself, queues its input, then starts a 200 ms timer whose message makes the shared
// window procedure destroy the window and so end the loop. The click counter carries the result
// from the procedure to the finger test.
int g_clicks = 0;

LResult counting_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  // A button tells its parent of a click by a command message: the low word is the control's id, 7
  // for the button made below, and the high word is the notification.
  if (message == msg::command && low_word(wparam) == 7 && high_word(wparam) == bn::clicked) ++g_clicks;
  if (message == msg::timer) ui_destroy_window(window);
  return ui_default_procedure(window, message, wparam, lparam);
}

// SDL gives finger positions as fractions of the window, from 0 to 1, not as pixels. A failed push
// ends only this helper, while the test goes on with its failure recorded.
void push_finger(Uint32 type, float x, float y) {
  SDL_Event event{};
  event.type = type;
  event.tfinger.touchId = 1;
  event.tfinger.fingerId = 1;
  event.tfinger.x = x;
  event.tfinger.y = y;
  event.tfinger.pressure = 1.0f;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST(UiSdlInput, FingerPressAndReleaseClicksTheButtonUnderIt) {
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
  // The middle of the key, scaled to the window: for a key from 100 to 180 across and 100 to 160
  // down, 140 / 640 is about 0.219 and 130 / 480 about 0.271.
  float x = (static_cast<float>(r.left + r.right) / 2.0f) / 640.0f;
  float y = (static_cast<float>(r.top + r.bottom) / 2.0f) / 480.0f;
  g_clicks = 0;
  push_finger(SDL_FINGERDOWN, x, y);
  push_finger(SDL_FINGERUP, x, y);
  // A finger far from the key clicks nothing.
  push_finger(SDL_FINGERDOWN, 0.9f, 0.9f);
  push_finger(SDL_FINGERUP, 0.9f, 0.9f);
  ui_set_timer(w, 1, 200);
  Message m;
  while (ui_is_window(w) && ui_get_message(&m, 0)) {
    ui_translate_message(m);
    ui_dispatch_message(m);
  }
  EXPECT_EQ(g_clicks, 1);
  ui_shutdown();
  unsetenv("SDL_VIDEODRIVER");
}
TEST(UiSdlInput, TypedUtf8TextReachesAnEditFieldAsWindows1252) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  UiConfig config{};
  config.display = DisplayKind::sdl;
  config.width = 640;
  config.height = 480;
  ASSERT_TRUE(ui_init(config));
  ASSERT_TRUE(ui_register_class(WindowClass{"Typed", 0, counting_procedure, ui_system_brush(syscolour::button_face)}));
  WindowHandle w = ui_create_window(0, "Typed", "Typing", ws::popup | ws::visible, 0, 0, 640, 480, 0, 0, nullptr);
  WindowHandle field = ui_create_window(0, "EDIT", "", ws::child | ws::visible, 20, 20, 200, 28, w, 2000, nullptr);
  ASSERT_NE(field, 0);
  // No click comes first in this test, so the field is given the focus by hand to receive the
  // text.
  ui_set_focus(field);
  // "1ñ€" then a character outside Windows-1252, which is dropped.
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // One, two, three and three bytes for the four characters, nine in all, and the closing zero.
  std::strcpy(event.text.text, "1\xC3\xB1\xE2\x82\xAC\xE4\xB8\xAD");
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  ui_set_timer(w, 1, 200);
  char typed[16] = {};
  Message m;
  while (ui_is_window(w) && ui_get_message(&m, 0)) {
    ui_translate_message(m);
    ui_dispatch_message(m);
    // Read while the field exists, since the timer message destroys it together with its parent.
    if (ui_is_window(field)) ui_get_text(field, typed, sizeof typed);
  }
  EXPECT_STREQ(typed, "1\xF1\x80");
  ui_shutdown();
  unsetenv("SDL_VIDEODRIVER");
}
}  // namespace
