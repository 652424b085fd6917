// The text grid, its pixel conversions, the screen size and window sizes for a client size.
#include "runtime/win/screen_font.h"
#include "runtime/win/screen_size.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_kind.h"
#include "tests/win/win_fixture.h"

namespace {

// Checks the arithmetic between character cells and pixels, and the window sizes, styles and class
// names that go with it. SetUp pushes a font of known cell size, so expected values can be written
// as plain products such as 25 * 19. Grid, margins, font stack and fixed screen size are shared
// state that the setters change and the conversions read, so the order of calls inside a test
// matters.
class GridTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    // A known cell of 10 x 19 pixels.
    ASSERT_EQ(push_screen_font(19, 10, 400, sv("Courier New")), 0);
  }
};

// The argument -1 asks for the whole extent of the grid: 80 columns of 10 pixels are 800.
TEST_F(GridTest, StartsAt80By25WithoutMargins) {
  TextGrid g = get_text_grid();
  EXPECT_EQ(g.columns, 80);
  EXPECT_EQ(g.rows, 25);
  EXPECT_EQ(g.left_margin, 0);
  EXPECT_EQ(g.top_margin, 0);
  EXPECT_EQ(g.bottom_margin, 0);
  EXPECT_EQ(g.line_spacing, 0);
  EXPECT_EQ(columns_to_pixels(-1), 800);
  EXPECT_EQ(rows_to_pixels(-1), 25 * 19);
}

// A margin of -1 leaves that value alone. The override grid starts with the base margins 2, 1, 2;
// its left margin then becomes 5, and switching it off with 0 by 0 brings back 80 by 25 with the
// left margin 2.
TEST_F(GridTest, OverrideGridCarriesBaseMarginsAndSwitchesOff) {
  set_grid_margins(2, 1, 2, -1);
  TextGrid g = set_text_grid(12, 8, false);
  EXPECT_EQ(g.columns, 12);
  EXPECT_EQ(g.rows, 8);
  EXPECT_EQ(g.left_margin, 2);
  EXPECT_EQ(g.top_margin, 1);
  EXPECT_EQ(g.bottom_margin, 2);
  // Margins now go to the override grid; the base keeps its own.
  TextGrid base = set_grid_margins(5, -1, -1, -1);
  EXPECT_EQ(base.left_margin, 2);
  EXPECT_EQ(get_text_grid().left_margin, 5);
  g = set_text_grid(0, 0, false);
  EXPECT_EQ(g.columns, 80);
  EXPECT_EQ(g.rows, 25);
  EXPECT_EQ(g.left_margin, 2);
}

// With true as third argument the size goes to the base grid itself instead of an override laid
// over it.
TEST_F(GridTest, BaseGridTakesColumnsAndRows) {
  TextGrid g = set_text_grid(100, 30, true);
  EXPECT_EQ(g.columns, 100);
  EXPECT_EQ(g.rows, 30);
}

// Spacing is a percentage added to the row height: 19 * 1.5 is 28.5, rounded to 29. Rounding is
// done on the total and not per row, so two rows give 57 and not 58.
TEST_F(GridTest, LineSpacingRoundsToTheNearestPixel) {
  set_grid_margins(-1, -1, -1, 50);
  EXPECT_EQ(rows_to_pixels(1), 29);  // 28.5
  EXPECT_EQ(rows_to_pixels(2), 57);
}

// Positions start one pixel in, after the margin: column 1 is at 2 * 10 + 1 = 21. Whole extents
// include the margins, 80 + 2 columns and 25 + 1 + 3 rows.
TEST_F(GridTest, ColumnAndRowPositions) {
  set_grid_margins(2, 1, 3, -1);
  EXPECT_EQ(column_to_x(1), 2 * 10 + 1);
  EXPECT_EQ(column_to_x(-1), 80 * 10 + 1);
  EXPECT_EQ(row_to_y(1), 19 + 1);
  EXPECT_EQ(row_to_y(-1), 25 * 19 + 1);
  EXPECT_EQ(columns_to_pixels(-1), 82 * 10);
  EXPECT_EQ(rows_to_pixels(-1), 29 * 19);
  // Counting from the right is 80 - 14 = 66; 200 would go below zero and stops at column 0. From
  // the bottom the margin counts as well, so 0 is row 25 + 3 = 28.
  EXPECT_EQ(column_from_right_to_x(14), column_to_x(66));
  EXPECT_EQ(column_from_right_to_x(200), column_to_x(0));
  EXPECT_EQ(row_from_bottom_to_y(0), row_to_y(28));
}

TEST_F(GridTest, CellSizeFollowsTheFontStack) {
  EXPECT_EQ(get_cell_size().width, 10);
  EXPECT_EQ(get_cell_size().height, 19);
  ASSERT_EQ(pop_screen_font(0, 0), 0);
  CellSize fallback = default_font_cell();
  EXPECT_EQ(get_cell_size().width, fallback.width);
  EXPECT_EQ(get_cell_size().height, fallback.height);
  // Without this, a default cell of height zero would pass the two comparisons above.
  EXPECT_GT(fallback.height, 3);
}

TEST_F(GridTest, ScreenSizeIsTheWorkAreaOrTheFixedSize) {
  PixelSize screen = get_screen_size(0);
  EXPECT_EQ(screen.width, kScreenWidth);
  EXPECT_EQ(screen.height, kScreenHeight);
  set_fixed_screen_size(800, 600);
  screen = get_screen_size(0);
  EXPECT_EQ(screen.width, 800);
  EXPECT_EQ(screen.height, 600);
  // With a fixed size only a cell and the dialog frame are added.
  PixelSize outer = window_size_for_client(PixelSize{400, 300}, 2, false);
  // Width grows by one cell, 400 + 10; height grows by one cell of 19 and the frame metric.
  EXPECT_EQ(outer.width, 410);
  EXPECT_EQ(outer.height, 300 + 19 + ui_system_metric(metric::cx_dlg_frame));
}

TEST_F(GridTest, WindowSizeForClientUsesTheKindsFrame) {
  PixelSize client{400, 300};
  PixelSize a = window_size_for_client(client, 2, false);
  // The rectangle is given from 0, 0 and may come back with a negative left and top, so sizes are
  // taken as differences.
  GfxRect expected = ui_window_rect_for_client(GfxRect{0, 0, 400, 300}, window_style::program, ws_ex::dlg_modal_frame,
                                               false);
  EXPECT_EQ(a.width, expected.right - expected.left);
  EXPECT_EQ(a.height, expected.bottom - expected.top);
  EXPECT_GT(a.height, 300);
  PixelSize with_menu = window_size_for_client(client, 2, true);
  EXPECT_GT(with_menu.height, a.height);
}

TEST_F(GridTest, KindStylesAndClassNames) {
  EXPECT_EQ(window_kind_style(0), window_style::program);
  EXPECT_EQ(window_kind_style(3), window_style::dialog);
  EXPECT_EQ(window_kind_style(5) & ws::modal_frame, ws::modal_frame);
  EXPECT_EQ(window_kind_style(8), window_style::program);
  EXPECT_EQ(window_kind_style(11), ws::overlapped);
  // Kind 12 is past the last one; all bits set marks it as having no style.
  EXPECT_EQ(window_kind_style(12), 0xFFFFFFFFu);
  StackMark mark = work_stack_mark();
  EXPECT_EQ(str(window_class_name(5, sv("Title"))), "DialogxTP");
  EXPECT_EQ(str(window_class_name(11, sv("Title"))), "TP");
  // Changing the setting turns the class name for kind 11 from "TP" into the window's title, so it
  // is looked up at the call.
  env_write(env::settings, env::apname, sv(""));
  EXPECT_EQ(str(window_class_name(11, sv("Title"))), "Title");
  EXPECT_EQ(str(window_class_name(11, sv(""))), "<error 163>");
  EXPECT_EQ(str(window_class_name(12, sv("Title"))), "<error 163>");
  work_stack_release(mark);
}

}  // namespace
