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
  EXPECT_EQ(eval("_ACUMX$='NET,TAX,TOT';_#(1)=21;_#('TAX')"), "N 2100");
  EXPECT_EQ(eval("_#('NONE')"), "N 0");
  EXPECT_EQ(eval("_#(0)=4;_#('DIM')"), "N 400");
  EXPECT_EQ(eval("_#('CLS';1;2)"), "N 0");
  EXPECT_EQ(eval("_#(2)"), "N 0");
  EXPECT_EQ(eval("_#(3)"), "N 750");
  EXPECT_EQ(eval("_#('CLS')"), "N 0");
  EXPECT_EQ(eval("_#(3)"), "N 0");
}

TEST_F(BuiltinControl, NestedLevels) {
  EXPECT_EQ(eval("_IER=4;_CURROW=3;SQLCHILD(_IER=9;C%=_CURROW)"), "N 0");
  EXPECT_EQ(eval("C%"), "N 0");  // _CURROW is 0 inside
  EXPECT_EQ(eval("_IER"), "N 400");
  EXPECT_EQ(eval("_CURROW"), "N 300");
  EXPECT_EQ(eval("_SQLSTK"), "N 0");
  EXPECT_EQ(eval("SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(1)))))))"), "N 0");
  EXPECT_EQ(eval("SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(SQLCHILD(1))))))))"), "E 159");
  EXPECT_EQ(eval("_SQLSTK"), "N 0");
}

}  // namespace
