/*
 * Checks a grid of fixed-width text cells in three layers: the bare grid, a grid built from screen
 * fields and extra column items, and a list view that formats the cells for display. The later
 * fixtures derive from the first and share its single grid. They put a fake form behind a table of
 * callbacks, so that values pass from its texts through a grid line into the record of file 1 and
 * back. The form is one global, reset in their SetUp. Cells can be written only once all planned
 * columns are pushed, and line inserts and deletes work from the current line, so tests set that
 * first.
 */
#include "runtime/data/line_grid.h"

#include <string>
#include <vector>

#include "runtime/data/data_file.h"
#include "runtime/data/grid_screen.h"
#include "runtime/data/grid_view.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/mant/option_stack.h"
#include "runtime/startup/environment_store.h"
#include "tests/data/data_fixture.h"

namespace {

class LineGridTest : public DataTest {
 protected:
  void TearDown() override {
    // Runs after every test, also when the grid was never created, its build failed or the test
    // freed it already. The grid therefore starts zeroed, and grid_free must accept both an empty
    // and an already freed grid.
    grid_free(&grid_);
    grid_set_screen_access(nullptr);
    DataTest::TearDown();
  }
  void CloseAll() override { data_files_close_all(); }
  // A grid of two columns, widths 4 and 3.
  void Make(std::uint16_t capacity = 10) {
    // Two columns are planned here, so both pushes below are needed: the cell block is allocated
    // only with the last planned one.
    ASSERT_EQ(grid_create(&grid_, 2, capacity, 0), 0);
    ASSERT_EQ(grid_push_column(&grid_, 4, 0), 0);
    ASSERT_EQ(grid_push_column(&grid_, 3, 0), 0);
  }
  void Lines(std::initializer_list<const char*> lines) {
    // Lines count from 1, and only column 1 is written. A failed ASSERT leaves this helper but not
    // the calling test.
    std::int16_t n = 1;
    for (const char* line : lines) ASSERT_EQ(grid_set_cell(&grid_, n++, 1, sv(line)), 0);
  }
  // The first column of every line, trimmed, joined by ",".
  std::string Shown() {
    std::string out;
    for (std::uint16_t line = 1; line <= grid_.line_count; ++line) {
      std::string cell = str(grid_cell(&grid_, static_cast<std::int16_t>(line), 1));
      // Cells come back padded with blanks. For "A   " the last other character is at 0, so the
      // erase starts at 1. In a blank cell the search gives npos, and npos + 1 wraps to 0, which
      // clears it all.
      cell.erase(cell.find_last_not_of(' ') + 1);
      // The comma depends on the line number and not on the text so far, so blank lines stay
      // visible: "A,,B,C" has an empty second line.
      out += (line > 1 ? "," : "") + cell;
    }
    return out;
  }
  LineGrid grid_{};
};

TEST_F(LineGridTest, ColumnsAndCellBlock) {
  std::uint16_t blocks = pool_live_blocks();
  ASSERT_EQ(grid_create(&grid_, 2, 0, 0), 0);
  EXPECT_EQ(grid_.capacity, kGridDefaultCapacity);
  EXPECT_EQ(grid_.mode, grid_mode::document);
  ASSERT_EQ(grid_push_column(&grid_, 4, 7), 0);
  EXPECT_EQ(grid_.rows, nullptr);  // allocated with the last planned column
  ASSERT_EQ(grid_push_column(&grid_, 3, 0), 0);
  ASSERT_NE(grid_.rows, nullptr);
  // The second column starts where the first ends, at 4, and a row takes 4 + 3 = 7 characters.
  EXPECT_EQ(grid_.offsets[1], 4);
  EXPECT_EQ(grid_.links[0], 7);
  EXPECT_EQ(grid_.row_width, 7);
  // A third column is refused because two were planned. The code is also kept in the grid, and the
  // column count stays as it was.
  EXPECT_EQ(grid_push_column(&grid_, 2, 0), rc::data_out_of_bounds);
  EXPECT_EQ(grid_.error, rc::data_out_of_bounds);
  EXPECT_EQ(grid_.column_count, 2);
  // Counted against the number at the start, so blocks held by the fixture do not matter. The
  // refused push has added none.
  EXPECT_EQ(pool_live_blocks(), blocks + 2);
  grid_free(&grid_);
  EXPECT_EQ(pool_live_blocks(), blocks);
}

TEST_F(LineGridTest, WritingLineFiveAddsBlankLines) {
  Make();
  ASSERT_EQ(grid_set_cell(&grid_, 5, 2, sv("xyz")), 0);
  EXPECT_EQ(grid_.line_count, 5);
  // The line count is mirrored in this system variable, so it has to follow each change of the
  // grid's own count.
  EXPECT_EQ(state_word_get(sysvar::llst), 5);
  for (std::int16_t line = 1; line <= 4; ++line) EXPECT_TRUE(grid_line_is_blank(&grid_, line)) << line;
  EXPECT_EQ(str(grid_cell(&grid_, 5, 2)), "xyz");
  EXPECT_TRUE(state_word_test(sysvar::scr_stat, kGridChangedBit));
  EXPECT_EQ(grid_.redraw, 3);
}

TEST_F(LineGridTest, CellsAreCutAndPadded) {
  Make();
  ASSERT_EQ(grid_set_cell(&grid_, 1, 1, sv("ABCDEF")), 0);
  EXPECT_EQ(str(grid_cell(&grid_, 1, 1)), "ABCD");
  // The shorter text must overwrite the rest of the cell too, or "CD" would remain from the write
  // before.
  ASSERT_EQ(grid_set_cell(&grid_, 1, 1, sv("AB")), 0);
  EXPECT_EQ(str(grid_cell(&grid_, 1, 1)), "AB  ");
  EXPECT_EQ(str(grid_cell(&grid_, 1, 2)), "   ");
}

TEST_F(LineGridTest, CellsOutsideTheGrid) {
  Make(3);
  Lines({"A"});
  const struct {
    std::int16_t line;
    std::uint16_t column;
  } cases[] = {{0, 1}, {-1, 1}, {4, 1}, {1, 0}, {1, 3}};  // -1 with no current line
  for (const auto& c : cases) {
    EXPECT_EQ(grid_set_cell(&grid_, c.line, c.column, sv("X")), rc::data_out_of_bounds) << c.line << "," << c.column;
    EXPECT_EQ(str(grid_cell(&grid_, c.line, c.column)), "") << c.line << "," << c.column;
  }
  EXPECT_EQ(grid_.line_count, 1);
  EXPECT_EQ(Shown(), "A");
  EXPECT_EQ(str(grid_cell(&grid_, 2, 1)), "");  // beyond the line count
  // From here on -1 stands for the current line; the same number was refused above while none was
  // set.
  ASSERT_EQ(grid_set_current_line(&grid_, 1), 0);
  EXPECT_EQ(state_word_get(sysvar::lnum), 1);
  EXPECT_EQ(str(grid_cell(&grid_, -1, 1)), "A   ");
  // The current line may be at most one past the last. With one line, 2 would still do, but 3 is
  // too far.
  EXPECT_EQ(grid_set_current_line(&grid_, 3), rc::data_out_of_bounds);
}

TEST_F(LineGridTest, DeleteAndInsertAtTheCurrentLine) {
  Make();
  Lines({"A", "B", "C"});
  ASSERT_EQ(grid_set_current_line(&grid_, 2), 0);
  ASSERT_EQ(grid_delete_lines(&grid_, -1), 0);
  EXPECT_EQ(Shown(), "A,C");
  EXPECT_EQ(state_word_get(sysvar::llst), 2);
  EXPECT_TRUE(grid_line_is_blank(&grid_, 3));

  // A reset drops the lines but keeps the columns, so the grid can be filled again without another
  // Make.
  grid_reset(&grid_);
  Lines({"A", "B", "C"});
  ASSERT_EQ(grid_set_current_line(&grid_, 2), 0);
  ASSERT_EQ(grid_insert_lines(&grid_, 1), 0);
  EXPECT_EQ(Shown(), "A,,B,C");
  EXPECT_EQ(state_word_get(sysvar::llst), 4);

  ASSERT_EQ(grid_set_current_line(&grid_, 1), 0);
  // The sign picks the action: -2 deletes two lines from the current one on, here "A" and the
  // blank line.
  ASSERT_EQ(grid_change_lines(&grid_, -2), 0);
  EXPECT_EQ(Shown(), "B,C");
}

TEST_F(LineGridTest, LineCountLimits) {
  Make(4);
  Lines({"A", "B", "C"});
  ASSERT_EQ(grid_set_current_line(&grid_, 4), 0);  // a new line after the last
  ASSERT_EQ(grid_insert_lines(&grid_, 1), 0);
  EXPECT_EQ(Shown(), "A,B,C,");
  EXPECT_EQ(grid_insert_lines(&grid_, 1), rc::data_error);  // beyond the capacity
  ASSERT_EQ(grid_set_current_line(&grid_, 3), 0);
  EXPECT_EQ(grid_delete_lines(&grid_, -3), rc::data_error);  // more lines than remain from here
  EXPECT_EQ(grid_delete_lines(&grid_, -5), rc::data_error);  // below zero lines
  // Refused changes are all or nothing: neither the insert nor the two deletes touched a line.
  EXPECT_EQ(Shown(), "A,B,C,");
  // Zero is accepted and means no current line. A delete then fails with the out-of-bounds code
  // and not with the one for a wrong count.
  ASSERT_EQ(grid_set_current_line(&grid_, 0), 0);
  EXPECT_EQ(grid_delete_lines(&grid_, -1), rc::data_out_of_bounds);
}

TEST_F(LineGridTest, ConditionalLines) {
  Make();
  Lines({"A", "B"});
  ASSERT_EQ(grid_set_current_line(&grid_, 1), 0);
  // The text holds a condition and then an assignment. When the condition is 0, neither the line
  // change nor the assignment is carried out, yet the call still succeeds, so X% stays 0.
  EXPECT_EQ(grid_conditional_lines(-1, &grid_, sv("0,X%=6")), 0);
  EXPECT_EQ(Shown(), "A,B");
  EXPECT_EQ(expression_integer(sv("X%")), 0);
  EXPECT_EQ(grid_conditional_lines(-1, &grid_, sv("1,X%=5")), 0);
  EXPECT_EQ(Shown(), "B");
  EXPECT_EQ(expression_integer(sv("X%")), 5);
}

TEST_F(LineGridTest, TrimAndReset) {
  Make();
  Lines({"A", "", ""});
  grid_trim(&grid_);
  EXPECT_EQ(grid_.line_count, 1);
  EXPECT_EQ(grid_.current_line, 1);
  EXPECT_EQ(state_word_get(sysvar::lnum), 1);
  grid_reset(&grid_);
  Lines({"", "", ""});
  grid_trim(&grid_);
  EXPECT_EQ(grid_.line_count, 1);  // one line always stays
  grid_reset(&grid_);
  EXPECT_EQ(grid_.line_count, 0);
  EXPECT_EQ(grid_.current_line, 0);
  EXPECT_EQ(state_word_get(sysvar::lnum), 0);
  EXPECT_EQ(state_word_get(sysvar::llst), 0);
  EXPECT_FALSE(state_word_test(sysvar::scr_stat, kGridChangedBit));
  // The rule that one line stays does not create one: an empty grid remains at 0 lines.
  grid_trim(&grid_);
  EXPECT_EQ(grid_.line_count, 0);
}

TEST_F(LineGridTest, Modes) {
  EXPECT_EQ(grid_mode_of(sv("ALONE")), grid_mode::alone);
  EXPECT_EQ(grid_mode_of(sv("DOCUMENT")), grid_mode::document);
  EXPECT_EQ(grid_mode_of(sv("NAVIGATION")), grid_mode::navigation);
  // An empty or unknown name is no error but falls back to the document mode.
  EXPECT_EQ(grid_mode_of(sv("")), grid_mode::document);
  EXPECT_EQ(grid_mode_of(sv("OTHER")), grid_mode::document);
}

// A form of three screen fields: PRICE$ (width 5, bound to field 3 of the current file), QTY$ (3) and
// NOTE$ (6, unbound).
struct FakeScreen {
  // The vectors run in parallel: screen field n, counted from 1, is entry n - 1 in each of them,
  // so a test that replaces one must supply three entries.
  std::vector<std::string> names{"PRICE$", "QTY$", "NOTE$"};
  std::vector<std::uint16_t> widths{5, 3, 6};
  std::vector<std::string> texts{"", "", ""};
  std::vector<char> types{'A', 'A', 'A'};
  std::vector<std::uint16_t> bound{3, 0, 0};  // the field of file 1 each screen field is bound to
};
// The callbacks below get no context argument, so the form they serve has to be a global.
FakeScreen g_screen;

// The entries are matched by position, so their order must follow the struct. Width, binding and
// type answer 0 for a field outside 1 to 3, while the two text callbacks index directly and need a
// valid field.
GridScreenAccess kAccess{
    [](std::uint16_t field) -> std::uint16_t { return field >= 1 && field <= 3 ? g_screen.widths[field - 1] : 0; },
    [](std::uint16_t field, std::uint16_t* file, std::uint16_t* file_field) {
      *file_field = field >= 1 && field <= 3 ? g_screen.bound[field - 1] : 0;
      *file = *file_field ? 1 : 0;
    },
    [](StringValue name) -> std::uint16_t {
      for (std::uint16_t i = 0; i < 3; ++i)
        if (sv_view(name) == g_screen.names[i]) return static_cast<std::uint16_t>(i + 1);
      return 0;
    },
    [](std::uint16_t field) { return sv(g_screen.texts[field - 1]); },
    [](std::uint16_t field, StringValue text) -> ResultCode {
      // Built from pointer and length, which keeps the padding: "9.99 " arrives with all five
      // characters.
      g_screen.texts[field - 1] = std::string(text.pointer, text.length);
      return 0;
    },
    [](std::uint16_t field) -> char { return field >= 1 && field <= 3 ? g_screen.types[field - 1] : '\0'; },
};

class GridBuildTest : public LineGridTest {
 protected:
  void SetUp() override {
    LineGridTest::SetUp();
    ASSERT_EQ(Line(FileLine(1, "LINES")), 0);
    // The order of these lines numbers the fields: PRICE becomes 3 and CODE 4, the numbers that
    // bindings and links use.
    ASSERT_EQ(Line(FieldLine(4, 'A', "DOC")), 0);
    ASSERT_EQ(Line(FieldLine(3, 'N', "N_LINE")), 0);
    ASSERT_EQ(Line(FieldLine(5, 'A', "PRICE")), 0);
    ASSERT_EQ(Line(FieldLine(8, 'A', "CODE")), 0);
    dictionary_complete_keys();
    ASSERT_EQ(data_file_open(1, open_flag::make_current), data_status::end);  // empty
    g_screen = FakeScreen{};
    grid_set_screen_access(&kAccess);
  }
};

TEST_F(GridBuildTest, ColumnsFromScreenFieldsAndExtras) {
  // The mode reaches grid_build through the option block, so it must be pushed before the build
  // and dropped after it.
  ASSERT_EQ(push_option_text(sv("MODE$='NAVIGATION'")), 0);
  std::uint16_t total = 0;
  // Fields 1 and 2 give the first two columns. Each extra item then adds one: a screen field found
  // by name, a file field linked as number 4, and an expression whose result "abc" sets the width
  // 3.
  ASSERT_EQ(grid_build(&grid_, 1, 2, sv(""), sv("NOTE$,CODE{LINES},'ab'+'c'"), 20, 0, &total), 0);
  drop_parameter_block();
  ASSERT_EQ(grid_.column_count, 5);
  const std::uint16_t widths[] = {5, 3, 6, 8, 3};
  const std::uint16_t links[] = {3, 0, 0, 4, 0};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(grid_.widths[c], widths[c]) << c;
    EXPECT_EQ(grid_.links[c], links[c]) << c;
  }
  // The widths add up to 5 + 3 + 6 + 8 + 3 = 25, and one more is counted for each of the five
  // columns.
  EXPECT_EQ(total, 25 + 5);
  EXPECT_EQ(grid_.mode, grid_mode::navigation);
  EXPECT_EQ(grid_.capacity, 20);
  EXPECT_EQ(grid_column_by_name(&grid_, sv("QTY$")), 2);
  EXPECT_EQ(grid_column_by_name(&grid_, sv("NOTE$")), 3);
  // A column without a screen field answers to _GRID and its number. There is no ninth column, so
  // _GRID9 gives 0.
  EXPECT_EQ(grid_column_by_name(&grid_, sv("_GRID4")), 4);
  EXPECT_EQ(grid_column_by_name(&grid_, sv("_GRID9")), 0);
  EXPECT_EQ(grid_column_by_name(&grid_, sv("OTHER$")), 0);
}

TEST_F(GridBuildTest, LinesGoBetweenScreenGridAndRecord) {
  // Assignment items go by position: the leading comma leaves field 1 without one, and QTY$+'!'
  // belongs to column 2.
  ASSERT_EQ(grid_build(&grid_, 1, 3, sv(",QTY$+'!'"), sv("CODE{LINES},'x'"), 0, 0, nullptr), 0);
  ASSERT_EQ(write_field(1, 4, sv("ART1")), 0);
  g_screen.texts = {"12.50", "2", "note"};
  ASSERT_EQ(expression_execute(sv("QTY$=\"2\"")), 0);  // the screen variable of field 2
  ASSERT_EQ(grid_set_current_line(&grid_, 1), 0);  // a new line
  ASSERT_EQ(screen_to_grid_line(&grid_), 0);
  EXPECT_EQ(grid_.line_count, 1);
  EXPECT_EQ(str(grid_cell(&grid_, 1, 1)), "12.50");
  EXPECT_EQ(str(grid_cell(&grid_, 1, 2)), "2! ");  // its assignment item gives the value
  EXPECT_EQ(str(grid_cell(&grid_, 1, 3)), "note  ");
  EXPECT_EQ(str(grid_cell(&grid_, 1, 4)), "ART1    ");
  EXPECT_EQ(str(grid_cell(&grid_, 1, 5)), "x");
  EXPECT_EQ(str(read_field(1, 3, 1)), "12.50");  // the linked column wrote its field
  work_stack_release(0);

  // The form is cleared so that whatever shows up in it afterwards can only have come from the
  // grid line.
  g_screen.texts = {"", "", ""};
  ASSERT_EQ(grid_set_cell(&grid_, 1, 1, sv("9.99")), 0);
  ASSERT_EQ(grid_line_to_screen(&grid_), 0);
  EXPECT_EQ(g_screen.texts[0], "9.99 ");
  EXPECT_EQ(g_screen.texts[2], "note  ");
  EXPECT_EQ(str(read_field(1, 3, 1)), "9.99 ");
  work_stack_release(0);
}

TEST_F(GridBuildTest, ABadExtraItemFailsTheBuild) {
  std::uint16_t blocks = pool_live_blocks();
  // The build must undo its own work when it fails, as the block count is checked with no
  // grid_free in between.
  EXPECT_NE(grid_build(&grid_, 1, 1, sv(""), sv("NOSUCH{LINES}"), 0, 0, nullptr), 0);
  EXPECT_EQ(grid_.rows, nullptr);
  EXPECT_EQ(pool_live_blocks(), blocks);
}

// The list view of a grid: each cell as its column's type shows it, the columns as wide as their widest
// shown cell, numbers right-aligned. The data file keeps PRICE as a number with two decimals.
class GridViewTest : public LineGridTest {
 protected:
  void SetUp() override {
    LineGridTest::SetUp();
    ASSERT_EQ(Line(FileLine(1, "LINES")), 0);
    ASSERT_EQ(Line(FieldLine(4, 'A', "DOC")), 0);
    ASSERT_EQ(Line(FieldLine(3, 'N', "N_LINE")), 0);
    ASSERT_EQ(Line(FieldLine(5, '2', "PRICE")), 0);
    ASSERT_EQ(Line(FieldLine(4, 'A', "CODE")), 0);
    ASSERT_EQ(Line(FieldLine(3, 'N', "QTY")), 0);
    dictionary_complete_keys();
    ASSERT_EQ(data_file_open(1, open_flag::make_current), data_status::end);
    g_screen = FakeScreen{};
    grid_set_screen_access(&kAccess);
    // The value contains a zero byte, so it is joined as a std::string and passed with its full
    // size; a plain C string would end at that byte.
    const std::string spanish = std::string(",.'0123456789,-D',' NS','  ,NO,SI'") + '\0' + "'Enero'";
    ASSERT_EQ(env_write(env::settings, env::locale, StringValue{spanish.data(), static_cast<std::uint16_t>(spanish.size())}), 0);
  }
  // Rows of the lines (cells of columns 1 to 4 per line) as grid_view_row gives them.
  std::vector<std::string> Rows(const std::vector<std::vector<const char*>>& lines, std::uint16_t flags) {
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    for (std::size_t l = 0; l < lines.size(); ++l)
      for (std::uint16_t c = 1; c <= 4; ++c)
        EXPECT_EQ(grid_set_cell(&grid_, static_cast<std::int16_t>(l + 1), c, sv(lines[l][c - 1])), 0);
    std::vector<std::uint16_t> widths(grid_.column_count);
    grid_view_widths(&grid_, flags, widths.data());
    std::vector<std::string> rows;
    for (std::uint16_t line = 1; line <= grid_.line_count; ++line) {
      // Each row is copied into the list before the work stack goes back to its mark, so no line's
      // text piles up on the next.
      StackMark mark = work_stack_mark();
      rows.push_back(str(grid_view_row(&grid_, line, widths.data())));
      work_stack_release(mark);
    }
    return rows;
  }
};

TEST_F(GridViewTest, CellsShowAsTheirTypesWithAlignedColumns) {
  // Field 1 is text bound to PRICE (type 2), field 2 a number field of its own, field 3 text bound to
  // QTY (a plain number: shown as stored, right-aligned), then the linked extra column CODE.
  g_screen.types = {'A', 'N', 'A'};
  g_screen.bound = {3, 0, 5};
  ASSERT_EQ(grid_build(&grid_, 1, 3, sv(""), sv("CODE{LINES}"), 0, 0, nullptr), 0);
  // The bound file field decides here, although the screen field says 'A'. Column 2 is unbound and
  // takes its screen field's type, and column 3 stays 'A' although QTY is 'N'.
  EXPECT_EQ(grid_column_type(&grid_, 1), '2');
  EXPECT_EQ(grid_column_type(&grid_, 2), 'N');
  EXPECT_EQ(grid_column_type(&grid_, 3), 'A');
  EXPECT_EQ(grid_column_type(&grid_, 4), 'A');
  const std::vector<std::vector<const char*>> lines = {
      {"1.1", "1", "0.5", "0101"}, {"12.5", "3", "", "07"}, {"-1", "10", "12", "X"}, {"", "", "", ""}};
  // The widest shown cells are 5, 2, 3 and 4 characters, with two blanks between columns. "1.1"
  // shows as "1,10" and is moved right by one to match "12,50". Blanks at the end of a row are
  // cut, so the empty line gives "".
  EXPECT_EQ(Rows(lines, 0), (std::vector<std::string>{" 1,10   1  0.5  0101", "12,50   3       07",
                                                      "-1,00  10   12  X", ""}));
  EXPECT_EQ(str(grid_cell(&grid_, 1, 1)), "1.1  ") << "the cell keeps the stored value";
  // Column 2 has no link, so it disappears together with its gap.
  EXPECT_EQ(Rows(lines, grid_view::linked_only),
            (std::vector<std::string>{" 1,10  0.5  0101", "12,50       07", "-1,00   12  X", ""}));
  // A number too wide for the type's mask is shown as the cell holds it.
  ASSERT_EQ(grid_set_cell(&grid_, 1, 1, sv("12345")), 0);
  StackMark mark = work_stack_mark();
  EXPECT_EQ(str(grid_display_cell(&grid_, 1, 1)), "12345");
  EXPECT_EQ(str(grid_display_cell(&grid_, 1, 9)), "") << "no such column";
  work_stack_release(mark);
}

}  // namespace
