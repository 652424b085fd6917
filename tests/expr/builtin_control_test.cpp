/*
 * Checks the built-ins that steer evaluation, namely a conditional, a summing loop, a shared
 * number array and nested levels, by comparing the shown result of short expressions. Numbers
 * appear times 100, so 5 shows as N 500. Variables and array elements keep their values from one
 * eval to the next within a test, so the lines of a test must stay in order. The last test feeds
 * unusual arguments to many built-ins and checks that the stacks are level again.
 */
#include "runtime/expr/builtin_dispatch.h"
#include "tests/expr/format_fixture.h"

namespace {

using BuiltinControl = FormatTest;

TEST_F(BuiltinControl, Conditions) {
  EXPECT_EQ(eval("CHK#(1;5;X%=9)"), "N 500");
  EXPECT_EQ(eval("X%"), "N 0");  // the third argument was never evaluated
  EXPECT_EQ(eval("CHK#(0;5)"), "N 0");
  EXPECT_EQ(eval("CHK#(0;5;X%=9)"), "N 900");
  EXPECT_EQ(eval("X%"), "N 900");
  EXPECT_EQ(eval("CHK#(1;'a')"), "I125 ");  // a text where a number was wanted: emptied
  EXPECT_EQ(eval("CHK$(1;'yes';'no')"), "T yes");
  EXPECT_EQ(eval("CHK$(0;'yes';'no')"), "T no");
  EXPECT_EQ(eval("CHK$(0;'yes')"), "T ");
  EXPECT_EQ(eval("CHK$('x';1)"), "E 128");
  EXPECT_EQ(eval("CHK$(1;2)+'a'"), "E 128");
}

TEST_F(BuiltinControl, Accumulate) {
  // I% runs from 1 to 4 and the first argument is added each time: 1+2+3+4 = 10. The next line
  // gives 2+4+6 = 12 for 1 to 3.
  EXPECT_EQ(eval("FN#ACUM(I%;I%;1;4)"), "N 1000");
  EXPECT_EQ(eval("FN#ACUM((I%*2);(I%);(1);(3))"), "N 1200");
  EXPECT_EQ(eval("FN#ACUM(I%;X#;1;4)"), "E 147");  // the counter must be an integer variable
  EXPECT_EQ(eval("N%=0;FN#ACUM(N%=N%+1;N%<3)"), "N 600");  // 1 + 2 + 3
  EXPECT_EQ(eval("N%=0;FN#ACUM('2';N%<2;(N%=N%+1)<2)"), "N 400");
  EXPECT_EQ(eval("FN#ACUM(1;1)"), "E 129");  // a loop that never ends
}

TEST_F(BuiltinControl, GlobalArray) {
  EXPECT_EQ(eval("_#(3)=7.5;_#(3)"), "N 750");
  EXPECT_EQ(eval("_#(1;2)"), "N 750");
  EXPECT_EQ(eval("_#(256)"), "E 168");
  // The names in _ACUMX$ count from 0, so TAX is element 1 and reads the 21 stored there.
  EXPECT_EQ(eval("_ACUMX$='NET,TAX,TOT';_#(1)=21;_#('TAX')"), "N 2100");
  EXPECT_EQ(eval("_#('NONE')"), "N 0");
  EXPECT_EQ(eval("_#(0)=4;_#('DIM')"), "N 400");
  // Given a range, 'CLS' leaves element 3 alone; without one, three lines below, it clears that
  // too.
  EXPECT_EQ(eval("_#('CLS';1;2)"), "N 0");
  EXPECT_EQ(eval("_#(2)"), "N 0");
  EXPECT_EQ(eval("_#(3)"), "N 750");
  EXPECT_EQ(eval("_#('CLS')"), "N 0");
  EXPECT_EQ(eval("_#(3)"), "N 0");
}

TEST_F(BuiltinControl, NestedLevels) {
  // A change to _IER inside the level is undone on leaving it: 4 comes back, not 9.
  EXPECT_EQ(eval("_IER=4;_CURROW=3;SQLCHILD(_IER=9;C%=_CURROW)"), "N 0");
  EXPECT_EQ(eval("C%"), "N 0");  // _CURROW is 0 inside
  EXPECT_EQ(eval("_IER"), "N 400");
  EXPECT_EQ(eval("_CURROW"), "N 300");
  EXPECT_EQ(eval("_SQLSTK"), "N 0");
  // Seven levels fit and the eighth gives 159; _SQLSTK must be 0 again even after the refusal.
  EXPECT_EQ(eval("SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(1)))))))"), "N 0");
  EXPECT_EQ(eval("SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(1))))))))"), "E 159");
  EXPECT_EQ(eval("_SQLSTK"), "N 0");
}

}  // namespace

namespace {

// Odd calls give a result or a code; none crashes, and the argument group is always cut back.
TEST_F(BuiltinControl, OddCallsAreSafe) {
  const char* calls[] = {"FN$MIDS('';-30000;30000)", "FN$CHRS('ab';40000)", "SORT$('NEW';0)", "SORT$('NEW';70000)",
                         "FN$PARM('a';-1)",          "_#(-1)",              "_$(-1)",         "FN#VALN('';'D';'x')",
                         "READ$(-1)",                "READ$(39)",           "WRITE(-1;0;'x')", "FILESEL(-1)",
                         "FN$TRIM()",                "EXP$()",              "SQLCHILD()",     "ENVRON$('';-1)",
                         "TIME$('';255)",            "FN$DATE(-5)",         "FN$MASK('';'')", "FN$CHNG('';'FILTER')",
                         "CHK#()",                   "FN#ACUM()",           "MACRO$('[')",    "FN$FLDS()",
                         "SORT$('ADD')",             "SORT$('MOVE';'x';'y')", "FN#PARM()",    "_#('CLS';-4;-9)",
                         "FN$CHRS(-1;-1)",           "FN$DATE('';-1)",      "ENVELOP$('';0)", "FN$PARM('a;b';1;-1)"};
  // Taken once before the loop, so each call is held to the same starting count.
  std::uint16_t before = env_count(35);
  for (const char* call : calls) {
    StackMark mark = work_stack_mark();
    std::string result = eval(call);
    EXPECT_FALSE(result.empty()) << call;
    EXPECT_EQ(work_stack_mark(), mark) << call;
    EXPECT_EQ(env_count(35), before) << call;
  }
}

}  // namespace
