// Owner-drawn buttons painted by paint_owner_button: the platform leaves their faces unfilled once the
// owner has declared that it paints every pixel, and the pad looks exactly as it did with the fill.
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/screens/control_colour.h"
#include "runtime/screens/form_table.h"
#include "runtime/win/button_pad.h"
#include "runtime/win/owner_button_paint.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_procedures.h"
#include "runtime/win/window_stack.h"
#include "tests/win/win_fixture.h"

namespace {

GfxBrush g_background = 0;  // the buttons' control colour: differs from their faces, so corners show it

LResult owner_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  if (message == msg::draw_item) {
    const auto* item = reinterpret_cast<const DrawItem*>(lparam);
    bool red = register_control_colour(window, item->control_id, -1) == 9;
    paint_owner_button(*item, red ? gfx_rgb(0xFF, 0xE0, 0xE0) : gfx_rgb(0xE0, 0xFF, 0xE0));
    return 1;
  }
  if (message == msg::ctl_colour_button) return g_background;
  return standard_window_procedure(window, message, wparam, lparam);
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class OwnerPaintTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    g_background = gfx_create_brush(gfx_rgb(0x20, 0x40, 0xC0));
    ASSERT_NE(g_background, 0);
    ASSERT_EQ(push_screen_font(19, 10, 400, sv("Courier New")), 0);
    window_ = create_app_window(2, 0, sv("Owner"), 0, 80, 30, owner_procedure);
    ASSERT_NE(window_, 0);
    ASSERT_NE(form_create(screen_record_create(64, 0), window_), kNoForm);
    set_show_mode(-1);
    ASSERT_TRUE(ui_is_visible(window_));
  }
  void TearDown() override {
    gfx_delete_brush(g_background);
    g_background = 0;
    WinTest::TearDown();
  }
  // Each button's face covered with a colour no painting uses.
  void smear_buttons(std::uint16_t first, std::uint16_t count) {
    for (std::uint16_t id = first; id < first + count; ++id) {
      WindowHandle button = ui_get_item(window_, id);
      ASSERT_NE(button, 0) << id;
      GfxDc dc = ui_get_dc(button);
      ASSERT_NE(dc, 0);
      gfx_fill_rect(dc, ui_get_client_rect(button), gfx_rgb(0xFF, 0x00, 0xFF));
      ui_release_dc(button, dc);
    }
  }
  WindowHandle window_ = 0;
};

// The first paint fills each face before the owner paints; every later one leaves that to the owner.
// A pad repainted over smeared faces must come out byte for byte as the first paint.
TEST_F(OwnerPaintTest, FacesLeftToTheOwnerPaintTheSamePixels) {
  struct Case {
    const char* name;
    const char* captions;
    std::uint16_t count;
  } cases[] = {
      {"owner_pad_automatic.png", "/#9,Agua,Pan,Leche,Cafe con leche,Fruta,7,Aceite de oliva,OFF,prn,cta,8,9", 12},
      {"owner_pad_long_captions.png", "/#8,Aceite de oliva virgen extra,Cafe con leche y tostada,x", 3},
  };
  std::uint16_t first = 3650;
  for (const Case& c : cases) {
    build_button_pad(window_, 10, kPadAutomatic, kPadAutomatic, sv(c.captions), first, 3);
    ASSERT_NE(ui_get_item(window_, first + c.count - 1), 0) << c.name;
    ui_set_focus(ui_get_item(window_, first + 1));
    ui_update_window(window_);
    std::string filled_path = screenshot_path(std::string("filled_") + c.name);
    ASSERT_TRUE(ui_window_screenshot(window_, filled_path.c_str()));
    std::string filled = file_bytes(filled_path);
    ASSERT_FALSE(filled.empty());

    smear_buttons(first, c.count);
    std::string smeared_path = screenshot_path(std::string("smeared_") + c.name);
    ASSERT_TRUE(ui_window_screenshot(window_, smeared_path.c_str()));
    ASSERT_FALSE(file_bytes(smeared_path) == filled) << c.name << ": the smear did not reach the window";

    for (std::uint16_t id = first; id < first + c.count; ++id) ui_invalidate(ui_get_item(window_, id), nullptr, true);
    ui_update_window(window_);
    std::string owner_path = screenshot_path(c.name);
    ASSERT_TRUE(ui_window_screenshot(window_, owner_path.c_str()));
    EXPECT_TRUE(file_bytes(owner_path) == filled) << c.name << ": compare " << owner_path << " with " << filled_path;

    for (std::uint16_t id = first; id < first + c.count; ++id) ui_destroy_window(ui_get_item(window_, id));
    first = static_cast<std::uint16_t>(first + 100);
  }
}

}  // namespace
