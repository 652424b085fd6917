// Screen fonts, colour switches, pad layout and building, control colours and the OK button.
#include <unistd.h>

#include <cstring>

#include "runtime/screens/control_colour.h"
#include "runtime/screens/form_table.h"
#include "runtime/win/button_pad.h"
#include "runtime/win/controls.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_procedures.h"
#include "runtime/win/window_stack.h"
#include "tests/win/win_fixture.h"

namespace {

// Each test builds controls in a fresh 80 by 30 cell window, or lays out a pad as plain numbers,
// and checks what comes back. The fixture pushes a screen font, creates the window and attaches a
// form whose screen record holds the control colours. Pad tests pass a caption list to
// build_button_pad, then find the buttons by consecutive ids and read position, text and style
// from the window itself. Layout tests fill a PadLayout and call layout_button_pad, which needs no
// window. The remaining tests change the font stack, the margins or the form the fixture set up,
// so their expected sizes derive from its 19 by 10 cell.
class PadTest : public WinTest {
 protected:
  // The order matters: the font sets the cell of 19 by 10 pixels that later expectations count in,
  // and the form needs the window handle. The 64 is the number of control colours the screen
  // record can hold, far more than the pads here use.
  void SetUp() override {
    WinTest::SetUp();
    ASSERT_EQ(push_screen_font(19, 10, 400, sv("Courier New")), 0);
    window_ = create_app_window(2, 0, sv("Pads"), 0, 80, 30, standard_window_procedure);
    ASSERT_NE(window_, 0);
    form_ = form_create(screen_record_create(64, 0), window_);
    ASSERT_NE(form_, kNoForm);
  }
  // Masks the style down to the button type, so tests can compare for equality with one type
  // whatever other style bits are set. It looks only in window_.
  std::uint32_t button_kind(std::uint16_t id) const {
    return ui_get_style(ui_get_item(window_, id)) & bs::type_mask;
  }
  // Only the top left corner is converted to client coordinates; width and height are then added
  // to it, so the size is the same as on the screen.
  GfxRect rect_of(std::uint16_t id) const {
    WindowHandle control = ui_get_item(window_, id);
    GfxRect r = ui_get_window_rect(control);
    GfxPoint origin = ui_screen_to_client(window_, GfxPoint{r.left, r.top});
    return GfxRect{origin.x, origin.y, origin.x + r.right - r.left, origin.y + r.bottom - r.top};
  }
  WindowHandle window_ = 0;
  // Holds kNoForm whenever no form is open; tests that swap or close the form must keep it up to
  // date.
  std::uint16_t form_ = kNoForm;
};

// parse_colour_switch returns the colour, or -1 for none, and cuts the switch out of the string it
// is given. A switch in front goes together with its comma, while the blank after that comma
// stays: "/#8, <<" leaves " <<". A switch at the end is cut from its slash on. Text after a slash
// without the # form is left untouched, and a slash inside quotes does not start a switch.
TEST_F(PadTest, ColourSwitches) {
  struct Case {
    const char* list;
    int colour;
    const char* rest;
  } cases[] = {
      {"/#9,7,8,9,4,5,6,1,2,3,0,<<,C", 9, "7,8,9,4,5,6,1,2,3,0,<<,C"},
      {"/#8, <<, >>,nul", 8, " <<, >>,nul"},
      {"Agua/#6", 6, "Agua"},
      {"Agua", -1, "Agua"},
      {"Agua/x", -1, "Agua/x"},
      {"", -1, ""},
      {"7,8,9", -1, "7,8,9"},
      {"/x,7", -1, "/x,7"},
      {"\"A/B\"/#4", 4, "\"A/B\""},
  };
  // The list is a fresh string for each case because the call modifies it.
  for (const Case& c : cases) {
    StringValue list = sv(c.list);
    EXPECT_EQ(parse_colour_switch(&list), c.colour) << c.list;
    EXPECT_EQ(str(list), c.rest) << c.list;
  }
}

// One list switch colours all nine keys, and a coloured key is an owner-drawn button. Ids follow
// the captions from 3000, so nine captions end at 3008.
TEST_F(PadTest, FunctionPadWithThreeColumnsAndExplicitKeys) {
  ASSERT_EQ(build_button_pad(window_, 3, 90, 40, sv("/#8, <<, >>,nul,pg-,pg+,OFF,adm,prn,cta"), 3000, 3), 0);
  for (std::uint16_t id = 3000; id < 3009; ++id) {
    ASSERT_NE(ui_get_item(window_, id), 0) << id;
    EXPECT_EQ(button_kind(id), bs::owner_draw) << id;
    // Passing -1 as the colour reads back what the build registered for this id.
    EXPECT_EQ(register_control_colour(window_, id, -1), 8) << id;
  }
  // No button is made beyond the last caption.
  EXPECT_EQ(ui_get_item(window_, 3009), 0);
  EXPECT_EQ(text_of(ui_get_item(window_, 3000)), " <<");
  EXPECT_EQ(text_of(ui_get_item(window_, 3008)), "cta");
  // Row order: 3001 beside 3000, 3003 below it, three rows.
  EXPECT_EQ(rect_of(3001).top, rect_of(3000).top);
  // With three columns, id 3000 + n stands in row n / 3 and column n % 3: 3003 opens the second
  // row and 3006 the third.
  EXPECT_GT(rect_of(3001).left, rect_of(3000).left);
  EXPECT_EQ(rect_of(3003).left, rect_of(3000).left);
  EXPECT_GT(rect_of(3003).top, rect_of(3000).top);
  EXPECT_GT(rect_of(3006).top, rect_of(3003).top);
  EXPECT_EQ(rect_of(3000).right - rect_of(3000).left, 90);
  EXPECT_EQ(rect_of(3000).bottom - rect_of(3000).top, 40);
}

// Keys keep the requested size as long as they fit without counting gaps: 3 x 80 is exactly the
// width of 240. Height is left over, 400 - 4 x 80 = 80, and spread_rows shares it among the four
// rows as gaps of 20.
TEST_F(PadTest, GivenDimensionsDoNotShrinkAndRowsSpreadOverTheHeight) {
  PadLayout pad{};
  pad.area_width = 240;
  pad.area_height = 400;
  pad.item_count = 12;
  pad.requested_columns = 3;
  pad.requested_rows = 4;
  pad.requested_key_width = 80;
  pad.requested_key_height = 80;
  pad.flags = pad_flag::spread_rows;
  layout_button_pad(&pad);
  EXPECT_EQ(pad.columns, 3);
  EXPECT_EQ(pad.rows, 4);
  EXPECT_EQ(pad.key_width, 80);
  EXPECT_EQ(pad.key_height, 80);
  EXPECT_EQ(pad.gap_x, 6);
  EXPECT_EQ(pad.gap_y, (400 - 320) / 4);
  // The first key starts half a gap in: 6 / 2 = 3 across and 20 / 2 = 10 down.
  EXPECT_EQ(pad.origin_x, 3);
  EXPECT_EQ(pad.origin_y, 10);
}

// Here the keys alone exceed the area, 240 against 200 across and 160 against 100 down, so both
// sizes shrink although they were requested. A part of the area is set aside first: (200 - 12) / 3
// = 62 wide and (100 - 1) / 2 = 49 high, in integer division.
TEST_F(PadTest, GivenColumnsNarrowerThanTheAreaShrinkTheKeys) {
  PadLayout pad{};
  pad.area_width = 200;
  pad.area_height = 100;
  pad.item_count = 6;
  pad.requested_columns = 3;
  pad.requested_rows = 2;
  pad.requested_key_width = 80;
  pad.requested_key_height = 80;
  layout_button_pad(&pad);
  EXPECT_EQ(pad.key_width, (200 - 200 / 16) / 3);
  EXPECT_EQ(pad.key_height, (100 - 100 / 64) / 2);
}

// With all four requests automatic, the key size falls by a tenth per step until columns times
// rows reaches the item count.
TEST_F(PadTest, AutomaticPadShrinksUntilEveryCaptionHasAPlace) {
  PadLayout pad{};
  pad.area_width = 1000;
  pad.area_height = 310;
  pad.item_count = 30;
  pad.requested_columns = kPadAutomatic;
  pad.requested_rows = kPadAutomatic;
  pad.requested_key_width = kPadAutomatic;
  pad.requested_key_height = kPadAutomatic;
  layout_button_pad(&pad);
  EXPECT_GE(pad.columns * pad.rows, 30);
  // The bounds are the size after two steps, 162 x 40, so at least a third step must have
  // happened. With gaps of a quarter key, 162 x 40 still gives only 4 x 6 = 24 places, while 145 x
  // 36 gives 5 x 6 = 30.
  EXPECT_LT(pad.key_width, 200 * 90 / 100 * 90 / 100);
  EXPECT_LT(pad.key_height, 50 * 90 / 100 * 90 / 100);
  EXPECT_GT(pad.key_width, 100);
  // 200 x 50 -> 180 x 45 -> 162 x 40 -> 145 x 36, where 5 columns of 6 rows hold the 30.
  EXPECT_EQ(pad.columns, 5);
  EXPECT_EQ(pad.rows, 6);
  EXPECT_EQ(pad.key_width, 145);
  EXPECT_EQ(pad.key_height, 36);
  // Without shrinking the area holds 4 x 5 keys.
  EXPECT_EQ(1000 / (200 + 50), 4);
  EXPECT_EQ(310 / (50 + 12), 5);
}

// The area has room for more than three columns and one row of 100 x 50 keys. The spread flags cut
// the grid down to what three items occupy before sharing the free space: 700 / 3 = 233 between
// columns and all 550 for the single row.
TEST_F(PadTest, SpreadFlagsDropEmptyRowsAndColumns) {
  PadLayout pad{};
  pad.area_width = 1000;
  pad.area_height = 600;
  pad.item_count = 3;
  pad.requested_columns = kPadAutomatic;
  pad.requested_rows = kPadAutomatic;
  pad.requested_key_width = 100;
  pad.requested_key_height = 50;
  pad.flags = pad_flag::spread_rows | pad_flag::spread_columns;
  layout_button_pad(&pad);
  EXPECT_EQ(pad.columns, 3);
  EXPECT_EQ(pad.rows, 1);
  EXPECT_EQ(pad.gap_x, (1000 - 300) / 3);
  EXPECT_EQ(pad.gap_y, 600 - 50);
}

// The margins are added to the half gap of 3 that every first key has. The second key follows one
// key width and one full gap later, at 3 + 20 + 50 + 6 = 79.
TEST_F(PadTest, GridMarginsMoveTheFirstKey) {
  set_grid_margins(20, 10, 5, -1);
  ASSERT_EQ(build_button_pad(window_, 2, 50, 30, sv("a,b"), 3600, 0), 0);
  EXPECT_EQ(rect_of(3600).left, 3 + 20);
  EXPECT_EQ(rect_of(3600).top, 3 + 10);
  EXPECT_EQ(rect_of(3601).left, 3 + 20 + 50 + 6);
  // A second pad with its own id range, so that rect_of does not find the first pad's buttons.
  ASSERT_EQ(build_button_pad(window_, 2, 50, 30, sv("a,b"), 3610, pad_flag::no_left_margin), 0);
  EXPECT_EQ(rect_of(3610).left, 3) << "flag 4 leaves the left margin out";
  EXPECT_EQ(rect_of(3610).top, 3 + 10);
}

// Without a colour the keys are ordinary push buttons, and reading the colour gives -1.
TEST_F(PadTest, ListWithoutSwitchMakesPlainButtons) {
  ASSERT_EQ(build_button_pad(window_, 3, kPadAutomatic, kPadAutomatic, sv("7,8,9"), 3600, 1), 0);
  for (std::uint16_t id = 3600; id < 3603; ++id) EXPECT_EQ(button_kind(id), bs::push_button);
  EXPECT_EQ(register_control_colour(window_, 3600, -1), -1);
  // Automatic key width: the longest caption plus five cells.
  EXPECT_EQ(rect_of(3600).right - rect_of(3600).left, 60);
  // The automatic height comes to two cells of 19.
  EXPECT_EQ(rect_of(3600).bottom - rect_of(3600).top, 38);
}

// The list switch is the default for captions without their own, so 3651 gets colour 3 while 3650
// keeps its 6. Neither the switch nor the quotes may show up in the button text.
TEST_F(PadTest, CaptionSwitchWinsOverTheListSwitch) {
  ASSERT_EQ(build_button_pad(window_, 0xFFFF, 100, 100, sv("/#3,Agua/#6,\"Pan\""), 3650, 1), 0);
  EXPECT_EQ(register_control_colour(window_, 3650, -1), 6);
  EXPECT_EQ(text_of(ui_get_item(window_, 3650)), "Agua");
  EXPECT_EQ(register_control_colour(window_, 3651, -1), 3);
  EXPECT_EQ(text_of(ui_get_item(window_, 3651)), "Pan") << "quotes are removed";
}

// The record has room for two colours. The third key cannot register its colour and becomes a
// plain button, but the build still returns 0.
TEST_F(PadTest, FullColourTableGivesPlainButtons) {
  close_form(static_cast<std::int16_t>(form_));
  form_ = form_create(screen_record_create(2, 0), window_);
  ASSERT_EQ(build_button_pad(window_, 3, 50, 30, sv("/#5,a,b,c"), 3600, 0), 0);
  EXPECT_EQ(button_kind(3600), bs::owner_draw);
  EXPECT_EQ(button_kind(3601), bs::owner_draw);
  EXPECT_EQ(button_kind(3602), bs::push_button);
  close_form(static_cast<std::int16_t>(form_));
  // A record without room refuses even the first colour, and the result is -1, the same as for a
  // control without one.
  form_ = form_create(screen_record_create(0, 0), window_);
  EXPECT_EQ(register_control_colour(window_, 10, 4), -1) << "MAX_IDS_ATTR% 0";
}

TEST_F(PadTest, AWindowWithoutAFormGivesPlainButtons) {
  // An untagged window is taken as built for the current form; with none there is no colour table.
  close_form(static_cast<std::int16_t>(form_));
  // The fixture's form is closed, so its number must not stay behind in form_.
  form_ = kNoForm;
  // The test means nothing if another form is still current, hence the assertion before the window
  // is made.
  ASSERT_EQ(current_form(), kNoForm);
  WindowHandle bare = create_app_window(2, 0, sv("Bare"), 0, 40, 10, standard_window_procedure);
  ASSERT_NE(bare, 0);
  EXPECT_EQ(register_control_colour(bare, 3600, 4), -1) << "no screen record to hold the colour";
  ASSERT_EQ(build_button_pad(bare, 2, 50, 30, sv("/#5,a,b"), 3600, 0), 0);
  // Read directly, because button_kind would search window_ instead of this one.
  EXPECT_EQ(ui_get_style(ui_get_item(bare, 3600)) & bs::type_mask, bs::push_button);
  EXPECT_EQ(text_of(ui_get_item(bare, 3601)), "b");
}

// With the bit set, a caption whose name plus .bmp is a file in the current folder becomes a
// picture button. The test creates such a file for Agua and none for Leche, and runs the same
// captions through both the resolver and the pad.
TEST_F(PadTest, PictureCaptionWithSysCompat0x20) {
  // A small PNG saved under a .bmp name: pictures are read by their content.
  GfxDc dc = gfx_create_memory_dc(8, 8);
  gfx_fill_rect(dc, GfxRect{0, 0, 8, 8}, gfx_rgb(0, 128, 255));
  std::string picture = folder_ + "/Agua.bmp";
  ASSERT_TRUE(gfx_write_png(dc, picture.c_str()));
  gfx_delete_dc(dc);
  // The current folder belongs to the whole process, so it is saved here and restored once the pad
  // is built.
  char saved[1024];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  state_word_flag(sysvar::sys_compat, 0x20, true);
  bool is_picture = false;
  // The mark is released only after the resolved names have been compared.
  StackMark mark = work_stack_mark();
  EXPECT_EQ(str(resolve_button_picture(sv("\"Agua\""), &is_picture)), "Agua.bmp");
  EXPECT_TRUE(is_picture);
  EXPECT_EQ(str(resolve_button_picture(sv("Leche"), &is_picture)), "Leche");
  EXPECT_FALSE(is_picture);
  work_stack_release(mark);
  // Built while the bit is set and the picture folder is current; both are put back before the
  // checks, which look only at the finished buttons.
  ASSERT_EQ(build_button_pad(window_, 2, 60, 60, sv("Agua,Leche"), 3650, 1), 0);
  state_word_flag(sysvar::sys_compat, 0x20, false);
  ASSERT_EQ(chdir(saved), 0);
  WindowHandle button = ui_get_item(window_, 3650);
  EXPECT_NE(ui_get_style(button) & bs::bitmap, 0u);
  // The style bit alone would not prove that the picture was loaded, so the button is asked for
  // its image too.
  EXPECT_NE(ui_send_message(button, bm::get_image, 0, 0), 0);
  EXPECT_EQ(ui_get_style(ui_get_item(window_, 3651)) & bs::bitmap, 0u);
  mark = work_stack_mark();
  EXPECT_EQ(str(resolve_button_picture(sv("\"Agua\""), &is_picture)), "Agua") << "without the bit, no picture";
  EXPECT_FALSE(is_picture);
  work_stack_release(mark);
}

// The same builder stacks the choices downwards by default and places them side by side with
// one_row.
TEST_F(PadTest, ChoiceButtonsInOneColumnOrOneRow) {
  ASSERT_EQ(build_choice_buttons(window_, sv("Uno,Dos,Tres"), 1500, 0), 0);
  EXPECT_EQ(rect_of(1501).left, rect_of(1500).left);
  EXPECT_GT(rect_of(1501).top, rect_of(1500).top);
  ASSERT_EQ(build_choice_buttons(window_, sv("A,B,C"), 1600, pad_flag::one_row), 0);
  EXPECT_EQ(rect_of(1601).top, rect_of(1600).top);
  EXPECT_GT(rect_of(1601).left, rect_of(1600).left);
}

// The button is made on the first call and found again afterwards: the last line expects the same
// handle, not a second button.
TEST_F(PadTest, OkButtonAtTheBottomRight) {
  WindowHandle ok = ensure_ok_button(window_);
  ASSERT_NE(ok, 0);
  EXPECT_EQ(ui_get_id(ok), 3100);
  EXPECT_EQ(text_of(ok), "Ok");
  EXPECT_EQ(rect_of(3100).left, column_from_right_to_x(14));
  // One cell (19 pixels) high would be too small for a finger: the button is 44 high, its bottom edge
  // where a one-cell button's would be.
  EXPECT_EQ(rect_of(3100).bottom, row_from_bottom_to_y(0) - 19 / 2 + 19);
  // Only the top moves up to gain the height: the bottom stays at 19 - 9 = 10 pixels below the row
  // position, so the top lies 34 above it.
  EXPECT_EQ(rect_of(3100).bottom - rect_of(3100).top, 44);
  EXPECT_EQ(rect_of(3100).right - rect_of(3100).left, 120);
  EXPECT_EQ(ensure_ok_button(window_), ok);
}

// Each input flag is checked by the style it leaves on the control, and the text and font calls by
// their return codes.
TEST_F(PadTest, InputControls) {
  WindowHandle edit = create_input_control(window_, 5, 5, 100, 20, 2001, input_flag::digits_right);
  ASSERT_NE(edit, 0);
  EXPECT_NE(ui_get_style(edit) & es::number, 0u);
  EXPECT_NE(ui_get_style(edit) & es::right, 0u);
  EXPECT_NE(ui_get_ex_style(edit) & ws_ex::client_edge, 0u);
  WindowHandle multi = create_input_control(window_, 5, 30, 100, 60, 2002, input_flag::multi_line | input_flag::disabled);
  EXPECT_NE(ui_get_style(multi) & es::multiline, 0u);
  EXPECT_FALSE(ui_is_enabled(multi));
  WindowHandle box = create_input_control(window_, 5, 100, 40, 20, 2003, input_flag::check_box);
  EXPECT_TRUE(ui_is_class(box, "BUTTON"));
  StackMark mark = work_stack_mark();
  EXPECT_EQ(set_control_text(window_, 2001, sv("42")), 0);
  EXPECT_EQ(str(get_control_text(window_, 2001, -1)), "42");
  // No control has id 2999. Setting its text returns 179, whereas reading it reports error 163
  // through the string result.
  EXPECT_EQ(set_control_text(window_, 2999, sv("42")), 179);
  EXPECT_EQ(str(get_control_text(window_, 2999, -1)), "<error 163>");
  work_stack_release(mark);
  // Modes 0 and 2 are accepted; 1 is refused with 163.
  EXPECT_EQ(apply_control_font(edit, 1), 163);
  EXPECT_EQ(apply_control_font(edit, 0), 0);
  EXPECT_EQ(apply_control_font(edit, 2), 0);
}

// Mode 0 selects the stock system font and mode 2 a font made from the current screen font. The
// control is created with no_font, and each font is read back from the control.
TEST_F(PadTest, ControlFontModes) {
  WindowHandle edit = create_input_control(window_, 5, 5, 100, 20, 2001, input_flag::no_font);
  ASSERT_NE(edit, 0);
  EXPECT_EQ(apply_control_font(edit, 0), 0);
  EXPECT_EQ(static_cast<GfxFont>(ui_send_message(edit, msg::get_font, 0, 0)), gfx_stock_font(stock::system_font));
  EXPECT_EQ(apply_control_font(edit, 2), 0);
  GfxFont own = static_cast<GfxFont>(ui_send_message(edit, msg::get_font, 0, 0));
  EXPECT_NE(own, gfx_stock_font(stock::system_font));
  // The font is three pixels lower than the 19 pixel cell it has to fit.
  EXPECT_EQ(gfx_font_metrics(own).height, 19 - 3) << "made from the current screen font";
  EXPECT_EQ(apply_control_font(edit, 3), 163);
  EXPECT_EQ(static_cast<GfxFont>(ui_send_message(edit, msg::get_font, 0, 0)), own) << "another mode changes nothing";
  while (screen_font_depth() > 0) pop_screen_font(19, 10);
  // With the font stack emptied, mode 2 still succeeds but has no screen font to copy.
  EXPECT_EQ(apply_control_font(edit, 2), 0);
  EXPECT_EQ(static_cast<GfxFont>(ui_send_message(edit, msg::get_font, 0, 0)), gfx_stock_font(stock::oem_fixed_font))
      << "no screen font: the fixed OEM font";
}

// The stack starts at depth 1 because SetUp pushed a font.
TEST_F(PadTest, FontStack) {
  EXPECT_EQ(screen_font_depth(), 1);
  // Six more pushes, with heights 22 to 27, fill the stack to seven.
  for (int i = 2; i <= 7; ++i) ASSERT_EQ(push_screen_font(static_cast<std::int16_t>(20 + i), 11, 0, sv("Arial")), 0);
  // 0xFFFF reports the refusal; depth and cell size stay those of the seventh font.
  EXPECT_EQ(push_screen_font(40, 20, 0, sv("Arial")), 0xFFFF) << "an eighth font is ignored";
  EXPECT_EQ(screen_font_depth(), 7);
  EXPECT_EQ(get_cell_size().height, 27);
  EXPECT_EQ(get_cell_size().width, 11);
  // A pop restores the cell size the caller saved.
  EXPECT_EQ(pop_screen_font(26, 11), 0);
  // The height is the 26 passed to the pop, which is why a caller must save the cell size before
  // pushing.
  EXPECT_EQ(get_cell_size().height, 26);
  while (screen_font_depth() > 0) pop_screen_font(19, 10);
  // Popping an empty stack is refused with the same value as pushing onto a full one.
  EXPECT_EQ(pop_screen_font(19, 10), 0xFFFF);
}

// Weights 0 and 1 are shorthand for 400 and 700, while 600 passes through as given. Sizes of -1
// take the default cell.
TEST_F(PadTest, FontSpecs) {
  FontSpec spec = font_spec_make(20, 9, 0, sv("Courier New"));
  EXPECT_EQ(spec.weight, 400);
  EXPECT_STREQ(spec.face, "Courier New");
  EXPECT_EQ(font_spec_make(20, 9, 1, sv("")).weight, 700);
  EXPECT_EQ(font_spec_make(20, 9, 600, sv("")).weight, 600);
  std::string long_face(32, 'x');
  // A face name of 32 characters is dropped entirely, not cut short.
  EXPECT_STREQ(font_spec_make(20, 9, 0, sv(long_face)).face, "");
  CellSize cell = default_font_cell();
  EXPECT_EQ(font_spec_make(-1, -1, 0, sv("")).height, cell.height);
  EXPECT_EQ(font_spec_make(-1, -1, 0, sv("")).width, cell.width);
  GfxFont font = create_gdi_font(font_spec_make(23, 12, 400, sv("Courier New")));
  ASSERT_NE(font, 0);
  // Again three pixels below the cell: 23 - 3 = 20.
  EXPECT_EQ(gfx_font_metrics(font).height, 20);
  char family[64];
  gfx_font_family(font, family, sizeof family);
  // The requested Courier New is served by Liberation Mono, so the test depends on that font being
  // available.
  EXPECT_STREQ(family, "Liberation Mono");
  gfx_delete_font(font);
}

// Sizes of -1 derive the cell from the screen, 26 rows by 80 columns.
TEST_F(PadTest, SelectScreenFontForTheScreen) {
  ASSERT_EQ(select_screen_font(0, -1, -1, 400, sv("Courier New")), 0);
  EXPECT_EQ(get_cell_size().height, kScreenHeight / 26);
  EXPECT_EQ(get_cell_size().width, kScreenWidth / 80);
  // The 50 counts as a percentage added to the screen height: the rows share 100 / 150 of it, so
  // cells become about a third lower.
  set_grid_margins(-1, -1, -1, 50);
  ASSERT_EQ(select_screen_font(0, -1, -1, 400, sv("")), 0);
  EXPECT_EQ(get_cell_size().height, (kScreenHeight * 100 / 150) / 26);
  // An explicit size is used as it is, even with that margin still set.
  ASSERT_EQ(select_screen_font(0, 30, 14, 400, sv("")), 0);
  EXPECT_EQ(get_cell_size().height, 30);
}

}  // namespace
