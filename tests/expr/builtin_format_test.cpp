/*
 * Checks masks, FN#VALN, FN$DATE and TIME$ through whole expressions. spanish() changes how the
 * same input is read and shown, so its place within a test matters: from there on the comma is the
 * decimal sign and the day comes first.
 */
#include "runtime/expr/date_time.h"
#include "tests/expr/format_fixture.h"

namespace {

using BuiltinFormat = FormatTest;

TEST_F(BuiltinFormat, Masks) {
  EXPECT_EQ(eval("FN$MASK('#,###.##';1234.5;1)"), "T 1,234.50");
  EXPECT_EQ(eval("FN$MASK('\\\\\\-\\\\\\';'ABCDEF')"), "T ABC-DEF");
  spanish();
  EXPECT_EQ(eval("FN$MASK('#,###.##';1234.5)"), "T 1.234,50");
  EXPECT_EQ(eval("FN$MASK('#,###.##')"), "E 147");
}

TEST_F(BuiltinFormat, Valn) {
  spanish();
  EXPECT_EQ(eval("FN#VALN('12,5')"), "N 1250");
  EXPECT_EQ(eval("FN#VALN('31/12/24';'D')"), "N 3100");
  EXPECT_EQ(eval("FN#VALN('31/12/24';'M')"), "N 1200");
  EXPECT_EQ(eval("FN#VALN('31/12/24';'y')"), "N 202400");
  EXPECT_EQ(eval("FN#VALN('31/12/24';'V')"), "N 2024123100");
  EXPECT_EQ(eval("FN#VALN('01/03/24';'D';'01/02/24')"), "N 2900");
  // A number as third argument is added in the unit of the second: V adds one day, while M adds
  // one month and stops at 29 February, as there is no 31st.
  EXPECT_EQ(eval("FN#VALN('31/01/24';'V';1)"), "N 2024020100");
  EXPECT_EQ(eval("FN#VALN('31/01/24';'M';1)"), "N 2024022900");
  EXPECT_EQ(eval("FN#VALN('31/01/24';'Q')"), "E 147");
  EXPECT_EQ(eval("FN#VALN('01/03/24';'D';'x')"), "N 0");  // an invalid other date
  EXPECT_EQ(eval("FN#VALN(5)"), "E 128");
}

TEST_F(BuiltinFormat, DatesAndTimes) {
  spanish();
  EXPECT_EQ(eval("FN$DATE('20240229';4)"), "T 29 de Febrero de 2024");
  EXPECT_EQ(eval("FN$DATE('29/02/24';2)"), "T 29-02-2024");
  EXPECT_EQ(eval("FN$DATE(20240229;1)"), "T 29-02-24");
  EXPECT_EQ(eval("FN$DATE('31/02/24';1)"), "T         ");  // invalid: blanks, never today
  EXPECT_EQ(eval("FN$DATE('290224';130)"), "T 29-02-2024");  // 0x80: the typed form
  char today[16];
  std::snprintf(today, sizeof today, "%d", static_cast<int>(date_today()));
  EXPECT_EQ(eval("FN$DATE()"), std::string("T ") + today);
  EXPECT_EQ(eval("TIME$('12:30:05';3)"), "T 12:30:05");
  EXPECT_EQ(eval("TIME$('123005';1)"), "T 12:30");
  // 131 is 128 + 3: 45000000 milliseconds are 12.5 hours, shown in form 3.
  EXPECT_EQ(eval("TIME$('45000000';131)"), "T 12:30:00");  // 0x80: milliseconds
  EXPECT_EQ(eval("TIME$(5)"), "E 128");
  EXPECT_EQ(eval("FN#SLEN(TIME$())"), "N 400");
}

}  // namespace
