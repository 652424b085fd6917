// Screenshots of a painted pad, a message box, both choice pop-ups and the pop-up menu, written into
// the build folder's "screenshots" folder. They are checked for what does not depend on font
// versions: window sizes, a button's area painted in its colour, text drawn inside its button.
#include <filesystem>

#include "runtime/screens/control_colour.h"
#include "runtime/screens/form_table.h"
#include "runtime/startup/message_box.h"
#include "runtime/win/button_pad.h"
#include "runtime/win/choice_popup.h"
#include "runtime/win/owner_button_paint.h"
#include "runtime/win/popup_menu.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_procedures.h"
#include "runtime/win/window_stack.h"
#include "tests/win/win_fixture.h"

namespace {

// Saves pictures of windows while they are open and checks the figures read from them. For windows
// that block, a test queues steps that record the rectangle and save the screen, then a key that
// ends the call, and checks both results once the call has returned. The pad does not block, so
// its pixels are read straight from the screen. Its buttons are painted by painting_procedure,
// which gives this colour to controls registered with colour 9.
constexpr GfxColour kKeyColour = gfx_rgb(0xFF, 0xE0, 0xE0);

LResult painting_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  if (message == msg::draw_item) {
    const auto* item = reinterpret_cast<const DrawItem*>(lparam);
    // The pad below is built with the prefix /#9 and its buttons are expected to take the first
    // branch. Other buttons get kNoButtonColour.
    paint_owner_button(*item, register_control_colour(window, item->control_id, -1) == 9 ? kKeyColour : kNoButtonColour);
    // A result of 1 tells the window system that the item has been drawn.
    return 1;
  }
  return standard_window_procedure(window, message, wparam, lparam);
}

// Each channel must be below 110, so black text and its darker edges count as ink while the key
// colour, with 224 as its lowest channel, does not.
bool dark(GfxColour c) { return gfx_red(c) < 110 && gfx_green(c) < 110 && gfx_blue(c) < 110; }

// Size of a PNG file as read back.
GfxSize png_size(const std::string& path) {
  GfxBitmap bitmap = gfx_load_bitmap(path.c_str());
  // A file that is missing or cannot be read gives 0 by 0, which then fails the caller's size
  // check.
  if (!bitmap) return GfxSize{0, 0};
  GfxSize size = gfx_bitmap_size(bitmap);
  // The bitmap must be freed, because the fixture checks that no gfx objects are left over.
  gfx_delete_bitmap(bitmap);
  return size;
}

struct Shot {
  std::string path;
  GfxRect rect{};
};

void record_active(void* context) { static_cast<Shot*>(context)->rect = ui_get_window_rect(ui_get_active()); }

// The menu's window is found through its own call, not through the active window as in
// record_active.
void record_menu(void* context) { static_cast<Shot*>(context)->rect = ui_get_window_rect(ui_tracked_menu_window()); }

class ScreenshotTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    ASSERT_EQ(push_screen_font(19, 10, 400, sv("Courier New")), 0);
    main_ = create_app_window(2, 0, sv("Main"), 0, 60, 20, painting_procedure);
    ASSERT_NE(main_, 0);
    form_create(screen_record_create(32, 0), main_);
    set_show_mode(-1);
  }
  // Both steps run later, inside the blocking call, so the Shot must stay alive until that call
  // returns.
  void shoot(Shot* shot) {
    ui_driver_call(record_active, shot);
    ui_driver_screenshot(shot->path.c_str());
  }
  WindowHandle main_ = 0;
};

TEST_F(ScreenshotTest, PadButtonsArePaintedInTheirColourWithTheirCaption) {
  // The prefix is not a button: twelve captions follow it and take the ids 3600 to 3611, in three
  // columns of buttons 80 by 60 pixels.
  ASSERT_EQ(build_button_pad(main_, 3, 80, 60, sv("/#9,7,8,9,4,5,6,1,2,3,0,<<,C"), 3600, 1), 0);
  ui_invalidate(main_, nullptr, true);
  std::string path = screenshot_path("pad.png");
  ASSERT_TRUE(ui_screenshot(path.c_str()));
  GfxSize size = png_size(path);
  EXPECT_EQ(size.width, kScreenWidth);
  EXPECT_EQ(size.height, kScreenHeight);
  for (std::uint16_t id = 3600; id < 3612; ++id) {
    GfxRect r = ui_get_window_rect(ui_get_item(main_, id));
    EXPECT_EQ(r.right - r.left, 80);
    EXPECT_EQ(ui_screen_pixel(r.left + 6, r.top + 6), kKeyColour) << id;
    // The right and bottom edges lie one past the last pixel, so 7 here is the same inset as 6 at
    // the top left.
    EXPECT_EQ(ui_screen_pixel(r.right - 7, r.bottom - 7), kKeyColour) << id;
    // Counts dark pixels inside the button but leaves out a narrow border, so that a dark frame is
    // not taken for the caption.
    int ink = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left + 2; x < r.right - 2; ++x) ink += dark(ui_screen_pixel(x, y)) && y > r.top + 2 && y < r.bottom - 2;
    EXPECT_GT(ink, 10) << "caption of " << id;
  }
}

TEST_F(ScreenshotTest, LongCaptionShrinksItsFontToFit) {
  std::int32_t height = 0, width = 0;
  const char caption[] = "Una descripcion muy larga";
  // The 25 characters need 250 pixels at the full width of 10, far more than the 120 given, so a
  // smaller font must come back.
  fit_caption_font(caption, sizeof caption - 1, 120, &height, &width);
  EXPECT_LT(width, 10);
  // The height gives up two pixels for each pixel of width: a width of 8 goes with a height of 15.
  EXPECT_EQ(19 - height, 2 * (10 - width));
  fit_caption_font("7", 1, 120, &height, &width);
  EXPECT_EQ(width, 10) << "a button wider than its text keeps the font";
  EXPECT_EQ(height, 19);
}

TEST_F(ScreenshotTest, MessageBox) {
  message_box_set_main_window(main_);
  Shot shot{screenshot_path("message_box.png")};
  ui_driver_wait_top("Aviso");
  // Queued after the wait, so that the active window recorded is the message box and not main_.
  shoot(&shot);
  ui_driver_key(vk::enter, 0);
  EXPECT_NE(message_box(sv("El ticket se ha impreso."), sv("Aviso"), box_kind::information), 0);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(png_size(shot.path).width, kScreenWidth);
  // Loose limits, since the exact size of the box depends on the font.
  EXPECT_GT(shot.rect.right - shot.rect.left, 100);
  EXPECT_LE(shot.rect.right, kScreenWidth);
  EXPECT_LE(shot.rect.bottom, kScreenHeight);
  message_box_set_main_window(0);
}

TEST_F(ScreenshotTest, ChoiceWithButtons) {
  Shot shot{screenshot_path("choice_buttons.png")};
  ui_driver_wait_top("Vendedor");
  shoot(&shot);
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(choose_item(sv("Vendedor"), sv("Ana,Luis,Marta"), 1), 0);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(png_size(shot.path).height, kScreenHeight);
  // Three buttons of the longest item plus five cells, two cells high.
  EXPECT_GE(shot.rect.right - shot.rect.left, 10 * 10);
  // Compares with two cells a button, 3 * 38 = 114 pixels, which is a lower limit.
  EXPECT_GE(shot.rect.bottom - shot.rect.top, 3 * 38);
}

TEST_F(ScreenshotTest, ChoiceWithAListBox) {
  Shot shot{screenshot_path("choice_list.png")};
  ui_driver_wait_top("Vendedor");
  shoot(&shot);
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(choose_item(sv("Vendedor"), sv("Ana,Luis,Marta,Pedro"), 1 | 2), 0);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(png_size(shot.path).width, kScreenWidth);
  // Four rows of 16 pixels, the font's 19 less 3.
  EXPECT_GE(shot.rect.bottom - shot.rect.top, 4 * 16);
  EXPECT_GE(shot.rect.right - shot.rect.left, 10 * 10);
}

// The high half is x and the low half is y: 400 must come back as the menu's left edge and 500 as
// its bottom.
std::uint32_t at_middle() { return (400u << 16) | 500u; }

TEST_F(ScreenshotTest, PopupMenu) {
  Shot shot{screenshot_path("popup_menu.png")};
  ui_driver_call(record_menu, &shot);
  ui_driver_screenshot(shot.path.c_str());
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(popup_menu(main_, sv("Copiar,Pegar,Borrar"), at_middle), 0);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(png_size(shot.path).width, kScreenWidth);
  EXPECT_EQ(shot.rect.bottom, 500) << "bottom-aligned at the position";
  EXPECT_EQ(shot.rect.left, 400);
}

}  // namespace
