/*
 * Checks SORT$ both as a single call that sorts a comma list and as a list kept between calls
 * through a handle, a text of 24 characters. The tests store what ADD and MOVE return back into H$
 * before the next step, so the steps of a test depend on their order.
 */
#include "tests/expr/format_fixture.h"

namespace {

using BuiltinSort = FormatTest;

TEST_F(BuiltinSort, OneStep) {
  EXPECT_EQ(eval("SORT$('pear,apple,fig')"), "T apple,fig  ,pear ");
  EXPECT_EQ(eval("SORT$('pear,apple,fig';128)"), "T apple,fig,pear");
  // The flags add to 128, which drops the padding: 129 also removes repeated items and 130 sorts
  // downwards.
  EXPECT_EQ(eval("SORT$('b,a,b,c';129)"), "T a,b,c");
  EXPECT_EQ(eval("SORT$('b,a,c';130)"), "T c,b,a");
  EXPECT_EQ(eval("SORT$('')"), "T ");
}

TEST_F(BuiltinSort, HandleLifeCycle) {
  EXPECT_EQ(eval("H$=SORT$('NEW';10;3);FN#SLEN(H$)"), "N 2400");
  EXPECT_EQ(eval("H$=SORT$('ADD';H$;'bbb-1')").substr(0, 3), "I2 ");  // appended at the end
  EXPECT_EQ(eval("FN#SLEN(H$)"), "N 2400");
  EXPECT_EQ(eval("H$=SORT$('ADD';H$;'aaa-2');_IER"), "N 0");
  // Records are 10 wide, so five characters come back with five blanks. The key is the first 3,
  // which makes bbb-1 and bbb-3 equal.
  EXPECT_EQ(eval("H$=SORT$('ADD';H$;'bbb-3');SORT$('GET';H$)"), "T aaa-2     ");
  EXPECT_EQ(eval("H$=SORT$('MOVE';H$;'NXT');SORT$('GET';H$)"), "T bbb-1     ");
  EXPECT_EQ(eval("H$=SORT$('MOVE';H$;'NXT');SORT$('GET';H$)"), "T bbb-3     ");  // after the equal key
  EXPECT_EQ(eval("H$=SORT$('MOVE';H$;'NXT');_IER"), "N 200");  // beyond the end: last record
  EXPECT_EQ(eval("SORT$('GET';H$)"), "T bbb-3     ");
  EXPECT_EQ(eval("H$=SORT$('MOVE';H$;'TOP');H$=SORT$('MOVE';H$;'PRV');_IER"), "N 200");
  EXPECT_EQ(eval("SORT$('ADD';H$;'far too long for it')"), "E 163");
  EXPECT_EQ(eval("SORT$('GET';'short')"), "E 147");
  EXPECT_EQ(eval("SORT$('KILL';H$)"), "T ");
  EXPECT_EQ(eval("SORT$('GET';H$)"), "E 163");  // a handle of a freed list is refused
}

TEST_F(BuiltinSort, GrowsAndRefusesDuplicates) {
  EXPECT_EQ(eval("H$=SORT$('NEW';1;1;1);FN#SLEN(H$)"), "N 2400");
  for (int i = 0; i < 300; ++i) {
    char item[8];
    std::snprintf(item, sizeof item, "%c", 'A' + (i * 7) % 26);
    // The closing 0 hides the code of ADD. 7 and 26 share no factor, so rounds 0 to 25 add each
    // letter once and the later ones meet duplicates.
    std::string result = eval(std::string("H$=SORT$('ADD';H$;'") + item + "');0");
    ASSERT_EQ(result, "N 0") << i;
  }
  EXPECT_EQ(eval("SORT$('GET';H$)"), "T A");
  EXPECT_EQ(eval("H$=SORT$('MOVE';H$;'BOT');SORT$('GET';H$)"), "T Z");
  EXPECT_EQ(eval("SORT$('ADD';H$;'Q')").substr(0, 3), "I5 ");  // refused as a duplicate
  EXPECT_EQ(eval("SORT$('KILL';H$)"), "T ");
  // A made-up handle pointing anywhere is refused.
  EXPECT_EQ(eval("SORT$('GET';'123456789012345678901234')"), "E 163");
}

}  // namespace
