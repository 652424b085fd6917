// Compiled statement programs, seen through the statement cache's counters: which statements run
// by program, and that a program which does not fit the work stack leaves the statement to the
// scan with the scan's result.
#include <string>
#include <vector>

#include "runtime/data/dictionary.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/statement_cache.h"
#include "runtime/expr/variable_arrays.h"
#include "tests/expr/expr_fixture.h"
#include "tests/expr/stack_room.h"

namespace {

class StatementProgramTest : public ExprTest {
 protected:
  void TearDown() override {
    statement_cache_set_enabled(true);
    ExprTest::TearDown();
  }
};

std::uint64_t runs() { return statement_cache_stats().program_runs; }
std::uint64_t declines() { return statement_cache_stats().program_declines; }

TEST_F(StatementProgramTest, TillStatementsRunByProgram) {
  ASSERT_EQ(eval("PRICE#=12.5;QTY%=3;NAME$='  caf\xE9 con leche  '"), "T   caf\xE9 con leche  ");
  const std::string till = "TOTAL#=PRICE#*QTY%;DESC$=FN$TRIM(NAME$;'FIT');T$=FN$MASK('#,###.##';TOTAL#)";
  ASSERT_EQ(eval(till), "T    37.50");
  ASSERT_EQ(eval("QTY%=4;NAME$=' t\xE9 '"), "T  t\xE9 ");
  const std::uint64_t runs_before = runs(), declines_before = declines();
  EXPECT_EQ(eval(till), "T    50.00");
  EXPECT_EQ(runs() - runs_before, 3u);
  EXPECT_EQ(declines() - declines_before, 0u);
  EXPECT_EQ(eval("TOTAL#"), "N 5000");
  EXPECT_EQ(eval("DESC$"), "T T\xE9");
}

// Statements a program does not take run as the scan, every time. The lists inside them
// (parentheses, array subscripts, arguments) are statements of their own and may run by program:
// inner counts those per evaluation, so any more would be the statement itself.
TEST_F(StatementProgramTest, StatementsTheProgramDoesNotTake) {
  const std::int32_t bounds[] = {3, 3};
  ASSERT_EQ(array_create(sv("M#("), bounds, 2, 0), 0);
  dictionary_reset();
  define_file(1, sv("articulos"), sv(""));
  define_field(sv("PRICE"), 8, 'N');
  record_buffer_reset(1);
  ASSERT_EQ(eval("A#=1;B$='b';M#(1;2)=7;_AUXSTAT=0;PRICE{1}=2.5"), "N 250");
  const struct {
    const char* text;
    const char* value;
    std::uint64_t inner;
  } cases[] = {
      {"PRICE{1}*2+A#", "N 600", 0},        // a field
      {"P#=PRICE{articulos}", "N 250", 0},  // ... read for an assignment
      {"_AUXSTAT+A#", "N 100", 0},          // a "_" name
      {"X#=_PRECIS*A#", "N 200", 0},        // ... read for an assignment
      {"A=C=5", "N 500", 0},                // a chained assignment
      {"(D#=2)+A#", "N 300", 1},            // an assignment inside parentheses ("D#=2" runs by program)
      {"M#(1;2)+A#", "N 800", 2},           // an array element (its subscripts run by program)
      {"M#(1;2)=A#+1", "N 200", 2},         // ... assigned
      {"M#(A#;3)=M#(1;2)+1;M#(1;3)", "N 300", 6},
      {"C$=.tab$+B$", "T \tb", 0},          // a constant
      {"FN#VALN('2.5')+A#", "N 350", 1},    // a built-in that is not a direct call (its argument is a list)
      {"B$+FN$TRIM(_$(30;0))", "T b", 2},   // a "_" name inside an argument ("30" and "0" run by program)
  };
  for (const auto& c : cases) {
    statement_cache_set_enabled(false);
    const std::string fresh = eval(c.text);
    statement_cache_set_enabled(true);
    const std::uint64_t before = runs();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(eval(c.text), fresh) << c.text;
    EXPECT_EQ(runs() - before, 2 * c.inner) << c.text;
    EXPECT_EQ(fresh, c.value) << c.text;
  }
  dictionary_reset();
}

// A sum of literals and a trimmed text at every room from none to more than the scan needs: the
// cached run gives the scan's result each time, declining exactly where the room is too short for
// the scan (and running by program where it is not).
TEST_F(StatementProgramTest, EveryRoomGivesTheScansResult) {
  const std::string statement = "S$=FN$TRIM(' ab '+B$;'FIT')+'x';S#=1+2+3+4+5+6+7+8+9+10";
  ASSERT_EQ(eval("B$='" + std::string(40, 'b') + "'"), "T " + std::string(40, 'b'));
  std::uint64_t ran = 0, declined = 0;
  for (std::uint32_t room = 0; room <= 200; room += 4) {
    std::string results[2];
    for (const bool cached : {false, true}) {
      statement_cache_set_enabled(cached);
      if (cached) eval(statement);  // compiled on a stack with room
      ASSERT_EQ(eval("S$='';S#=0"), "N 0");
      const std::uint64_t runs_before = runs(), declines_before = declines();
      const StackMark mark = work_stack_mark();
      fill_work_stack(room);
      results[cached] = eval(statement);
      work_stack_release(mark);
      results[cached] += " " + eval("S$") + " " + eval("S#");
      if (cached) {
        ran += runs() - runs_before;
        declined += declines() - declines_before;
      }
    }
    EXPECT_EQ(results[1], results[0]) << "room " << room;
  }
  EXPECT_GT(ran, 0u);
  EXPECT_GT(declined, 0u);
}

}  // namespace
