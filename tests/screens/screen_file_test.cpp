// Screen files and program screens: field and text lines of a block, the title line, labels at their
// cells, screens reused by key, missing files and broken lines; screen variables read and written by
// name in expressions (hook 0) and a line grid copying its columns to and from the screen fields.
#include <string>

#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/grid_screen.h"
#include "runtime/data/line_grid.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/screen_build.h"
#include "runtime/screens/screen_file.h"
#include "runtime/startup/error_detail.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_procedures.h"
#include "runtime/win/window_stack.h"
#include "tests/screens/screens_fixture.h"

namespace {

// Opens screens from files written into the test folder and follows them to labels, fields,
// variables and a line grid. The .PAN file holds the screen lines and the .PPN file the options,
// both grouped by block number. open_program_screen reads one block into a screen record under a
// key and puts a form on it; the tests then reach the fields by number or, through expressions, by
// variable name. A screen has to be open before fields or grid are used.
class ScreenFileTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // A failed ASSERT in the base set-up leaves only that function, so it has to be asked for here
    // before the folder and window are used.
    if (HasFatalFailure()) return;
    ASSERT_EQ(env_write(env::settings, env::docpath, sv(win_folder())), 0);
    // Block 1: a title, a label and two fields; block 2: a field line that is broken.
    write("CAJA.PAN",
          " 0100101<?>Caja principal.\r\n"
          " 0100305Codigo:.\r\n"
          " 0110315000010A.\r\n"
          " 0100405Cantidad:.\r\n"
          " 0110415000006N.\r\n"
          " 021031500xx10A.\r\n");
    // The leading 01 ties each line to block 1, so block 2 gets neither the field variables nor
    // the bounds.
    write("CAJA.PPN", "01 FD$=\"_COD$,_CANT#\"\r\n01 BOUNDS$=\"_COD$,_CANT#\"\r\n");
    main_ = create_app_window(2, 0, sv("Main"), 0, 60, 20, standard_window_procedure);
    ASSERT_NE(main_, 0);
  }
  std::string eval(const char* expression) {
    StackMark mark = work_stack_mark();
    // The text is copied into a std::string before the work stack is released, so the result stays
    // valid for the caller.
    std::string out = str(expression_text(sv(expression)));
    work_stack_release(mark);
    return out;
  }
  WindowHandle main_ = 0;
};

TEST_F(ScreenFileTest, AFieldLineGivesItsRecord) {
  FieldRecord f{};
  // The line reads as 1, row 03, column 20, file 01, file field 02, width 10 and type A.
  ASSERT_EQ(parse_screen_field_line(sv("10320010210A"), &f), 0);
  EXPECT_EQ(f.row, 3);
  EXPECT_EQ(f.column, 20);
  EXPECT_EQ(f.file, 1);
  EXPECT_EQ(f.file_field, 2);
  EXPECT_EQ(f.display_width, 10);
  EXPECT_EQ(f.length, 10);
  EXPECT_EQ(f.type, 'A');
  EXPECT_TRUE(f.flags & field_flag::bound);
  // The three fail for different reasons: one character short, a letter in the column digits, and
  // a leading 0 where a field line has 1.
  for (const char* bad : {"1032001021", "103x0010210A", "00320010210A"}) EXPECT_EQ(parse_screen_field_line(sv(bad), &f), 177) << bad;
}

TEST_F(ScreenFileTest, AProgramScreenHasItsTitleLabelsAndFields) {
  ASSERT_EQ(open_program_screen(sv("CAJA"), sv("CAJA1"), 1, 0, sv("")), 0);
  std::string title = text_of(main_);
  EXPECT_EQ(title.rfind(" Caja principal  |  ", 0), 0u) << title;
  EXPECT_EQ(title.substr(title.size() - 5), "|    ") << "the maker's address is empty, the two blanks stay";
  // A label's control number is made from its cell: row 3, column 5 gives 4000 + 240 + 5 = 4245.
  WindowHandle label = ui_get_item(main_, 4000 + 3 * 80 + 5);
  ASSERT_NE(label, 0);
  EXPECT_EQ(text_of(label), "Codigo:");
  ASSERT_EQ(screen_field_count(), 2);
  EXPECT_EQ(field_record(1)->row, 3);
  EXPECT_EQ(field_record(1)->column, 15);
  EXPECT_EQ(field_record(2)->type, 'N');
  StackMark mark = work_stack_mark();
  EXPECT_EQ(str(field_variable(2)), "_CANT#");
  work_stack_release(mark);
  ScreenRecord* screen = screen_record_get(current_screen());
  EXPECT_EQ(screen->first_bound, 1);
  EXPECT_EQ(screen->last_bound, 2);
  EXPECT_EQ(env_count(31), 0) << "the parameter block is popped again";
  // The caller gives the fields their controls; the screen as it shows.
  ASSERT_EQ(create_field_controls(1, 2), 0);
  ASSERT_EQ(set_field_value(field_op::typed, 1, sv("PAN")), 0);
  ui_show_window(main_, show::normal);
  pump();
  EXPECT_TRUE(ui_screenshot(screenshot_path("screen_file.png").c_str()));
}

TEST_F(ScreenFileTest, AScreenStillLoadedIsUsedAgain) {
  ASSERT_EQ(open_program_screen(sv("CAJA"), sv("CAJA1"), 1, 0, sv("")), 0);
  std::uint16_t first = current_screen();
  // The label is destroyed first, so finding it again after the second open proves that the texts
  // were drawn anew.
  ui_destroy_window(ui_get_item(main_, 4000 + 3 * 80 + 5));
  ASSERT_EQ(open_program_screen(sv("CAJA"), sv("CAJA1"), 1, 0, sv("ret:1")), 0);
  // The same key gives the same record with a second reference, not a second load; the last
  // argument ends up on stack 34.
  EXPECT_EQ(current_screen(), first);
  EXPECT_EQ(screen_record_get(first)->references, 2);
  EXPECT_NE(ui_get_item(main_, 4000 + 3 * 80 + 5), 0) << "the texts are drawn again";
  EXPECT_EQ(str(env_top(34)), "ret:1");
  // Closing the second form drops one reference and leaves the record alive. Only after switching
  // to form 0 and closing that one too is the record freed.
  EXPECT_EQ(close_form(-1), 0);
  EXPECT_NE(screen_record_get(first), nullptr);
  switch_form(0);
  EXPECT_EQ(close_form(-1), 0);
  EXPECT_EQ(screen_record_get(first), nullptr) << "the record goes with its last form";
}

TEST_F(ScreenFileTest, MissingFilesAndBrokenLines) {
  EXPECT_EQ(open_program_screen(sv("NADA"), sv("NADA1"), 1, 0, sv("")), 164);
  // The error detail names the file that was looked for, so a caller can report more than the code
  // 164.
  EXPECT_NE(str(error_detail_text()).find("NADA.PAN"), std::string::npos) << str(error_detail_text());
  EXPECT_EQ(current_form(), kNoForm);
  // With missing_ok the absent file still yields a form, one without fields, which must be closed
  // or the later check for no current form would fail.
  EXPECT_EQ(open_program_screen(sv("NADA"), sv("NADA1"), 1, screen_load::missing_ok, sv("")), 0);
  EXPECT_EQ(screen_field_count(), 0);
  close_form(-1);
  // Block 2 holds xx where the file field digits belong. The form begun for it must be gone after
  // the error, and its option block popped.
  EXPECT_EQ(open_program_screen(sv("CAJA"), sv("CAJA2"), 2, 0, sv("")), 177);
  EXPECT_NE(str(error_detail_text()).find("1031500xx10A"), std::string::npos) << "the failing line is the detail";
  EXPECT_EQ(current_form(), kNoForm);
  EXPECT_EQ(env_count(31), 0);
}

TEST_F(ScreenFileTest, ScreenVariablesAreReadAndWrittenByNameInExpressions) {
  ASSERT_EQ(open_program_screen(sv("CAJA"), sv("CAJA1"), 1, 0, sv("")), 0);
  EXPECT_EQ(eval("_COD$='A7'"), "A7");
  EXPECT_EQ(eval("_CANT#=4"), "4");
  StackMark mark = work_stack_mark();
  // Reading through field_text shows that the assignments reached the screen's fields and not
  // ordinary variables of the same name.
  EXPECT_EQ(str(field_text(1)), "A7");
  EXPECT_EQ(str(field_text(2)), "4");
  work_stack_release(mark);
  // _CANT# is 4 and _COD$ holds two characters: 4 * 2 + 2 = 10.
  EXPECT_EQ(eval("_CANT#*2+FN#SLEN(_COD$)"), "10");
  EXPECT_EQ(eval("_OTRO$='x'"), "x") << "a name that is no screen variable stays an ordinary variable";
  EXPECT_EQ(var("_OTRO$"), "x");
}

TEST_F(ScreenFileTest, AGridTakesItsColumnsFromTheScreenFields) {
  ASSERT_EQ(open_program_screen(sv("CAJA"), sv("CAJA1"), 1, 0, sv("")), 0);
  LineGrid grid{};
  std::uint16_t width = 0;
  ASSERT_EQ(grid_build(&grid, 1, 2, sv(""), sv(""), 10, 0, &width), 0);
  EXPECT_EQ(grid.column_count, 2);
  // The two field widths, 10 and 6, plus one extra cell for each of the two columns make 18.
  EXPECT_EQ(width, 10 + 6 + 2);
  EXPECT_EQ(eval("_COD$='PAN'"), "PAN");
  EXPECT_EQ(eval("_CANT#=3"), "3");
  // The copy works on the grid's current line, so it is chosen before the call.
  grid.current_line = 1;
  ASSERT_EQ(screen_to_grid_line(&grid), 0);
  // The fields are emptied between the two copies; PAN and 3 can then only have come back from the
  // grid line.
  eval("_COD$=''");
  eval("_CANT#=0");
  EXPECT_EQ(eval("_COD$"), "");
  ASSERT_EQ(grid_line_to_screen(&grid), 0);
  EXPECT_EQ(eval("_COD$"), "PAN");
  EXPECT_EQ(eval("_CANT#"), "3");
  grid_free(&grid);
}

}  // namespace
