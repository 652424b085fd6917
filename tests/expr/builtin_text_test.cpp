/*
 * Checks the text built-ins: name lookup, a table of expressions with their shown results, macro
 * texts and the stored list of names. The table is evaluated in one environment, but its
 * expressions store no variable, so its entries do not depend on each other. Numbers are shown
 * times 100.
 */
#include "runtime/expr/builtin_dispatch.h"
#include "runtime/expr/builtin_table.h"
#include "tests/expr/format_fixture.h"

namespace {

using BuiltinText = FormatTest;

struct Case {
  const char* expression;
  const char* expected;
};

TEST_F(BuiltinText, Lookup) {
  // The index does not depend on letter case, and 0 means no such name.
  EXPECT_EQ(builtin_lookup(sv("_#")), 1);
  EXPECT_EQ(builtin_lookup(sv("FN$MIDS")), 17);
  EXPECT_EQ(builtin_lookup(sv("fn$mids")), 17);
  EXPECT_EQ(builtin_lookup(sv("SQLCHILD")), 33);
  EXPECT_EQ(builtin_lookup(sv("FN$NOPE")), 0);
}

TEST_F(BuiltinText, TextFunctions) {
  // FN$CHNG leaves quoted parts alone unless a fourth argument 1 is given. FN#PARM returns a place
  // counted from 1, or the value at that place in a third list: B is second, so 20. With 0 as
  // third argument the items are ranges, and 7 falls into the second, 6-10.
  const Case cases[] = {
      {"FN$MIDS('ABCDEF';2;3)", "T BCD"},
      {"FN$MIDS('ABCDEF';-2)", "T EF"},
      {"FN$MIDS('ABCDEF';-2;1)", "T EF"},  // a negative start takes the rest, whatever the count
      {"FN$MIDS('ABCDEF';5;10)", "T EF"},
      {"FN$MIDS('ABCDEF';9)", "T "},
      {"FN$MIDS('x')", "E 147"},
      {"FN#SLEN('abcd')", "N 400"},
      {"FN#SLEN(5)", "E 128"},
      {"FN$CHNG('a-b-c';'-';'+')", "T a+b+c"},
      {"FN$CHNG('abc';'UCASE')", "T ABC"},
      {"FN$CHNG('AbC';'LCASE')", "T abc"},
      {"FN$CHNG('a   b  c';'CLEAN')", "T a b c"},
      {"FN$CHNG('a1b2c3';'FILTER';'123')", "T 123"},
      {"FN$CHNG('x&lt;y';'FILTER';'&lt;';'<')", "T x<y"},
      {"FN$CHNG('a\"b\"b';'b';'x')", "T a\"b\"x"},
      {"FN$CHNG('a\"b\"b';'b';'x';1)", "T a\"x\"x"},
      {"FN$CHNG('abab';'b')", "T aa"},
      {"FN$CHRS('ab';3)", "T ababab"},
      {"FN$CHRS(65)", "T A"},
      {"FN$CHRS('-';0)", "T "},
      {"FN$PARM('a;b;c';2;59)", "T b"},
      {"FN$PARM('a,b,c';3)", "T c"},
      {"FN$PARM('a,b';5)", "T "},
      {"FN$PARM('/QTY:3 /NAME:ana';'QTY')", "T 3"},
      {"FN$TRIM(' x ';'LEFTTRIM')", "T x "},
      {"FN$TRIM(' x ';'RIGHTRIM')", "T  x"},
      {"FN$TRIM(' x ')", "T x"},
      {"FN$TRIM(' abc ';'FIT')", "T ABC"},
      {"FN$TRIM(12.5)", "T 12.5"},
      {"FN$TRIM('x';'MIDDLE')", "E 147"},
      {"ENVELOP$('x')", "T 'x'"},
      {"ENVELOP$('x';91)", "T [x]"},
      {"EXP$('SUM($1_,$2_)';A#;B#)", "T SUM(A#,B#)"},
      {"FN#PARM('A,B,C';'B')", "N 200"},
      {"FN#PARM('A,B,C')", "N 300"},
      {"FN#PARM('A,B,C';'B';'10,20,30')", "N 2000"},
      {"FN#PARM('A,B,C';'Z')", "N 0"},
      {"FN#PARM('1,2.5,3';2.5)", "N 200"},
      {"FN#PARM('1-5,6-10,11-20';7;0)", "N 200"},
      {"FN#PARM('1-5,6-10';30;0)", "N 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
}

TEST_F(BuiltinText, Macro) {
  EXPECT_EQ(eval("T#=12.5;MACRO$('Total: [T#]';1)"), "T Total: 12.5");
  EXPECT_EQ(eval("MACRO$('[USER]';4;'/USER:ana')"), "T ANA");
  // 12 is 8 + 4: flag 4 takes N from the third argument, and 2+3 is then evaluated to 5.
  EXPECT_EQ(eval("MACRO$('2+[N]';12;'/N:3')"), "N 500");  // flag 8 evaluates the expanded text
  EXPECT_EQ(eval("MACRO$('x[1/]')"), "E 147");
}

TEST_F(BuiltinText, ArgumentStackIsCutBack) {
  std::uint16_t before = env_count(35);
  EXPECT_EQ(eval("FN$TRIM(FN$MIDS(FN$CHNG(' abc ';'b';'B');1;4))"), "T aBc");
  EXPECT_EQ(env_count(35), before);
  // FN$CHRS has already given its result when the second argument fails, and that must be cut back
  // as well.
  EXPECT_EQ(eval("FN$MIDS(FN$CHRS('x';2);FN#SLEN(5))"), "E 128");
  EXPECT_EQ(env_count(35), before);
}

}  // namespace

namespace {

TEST_F(BuiltinText, FunctionListEntry) {
  ASSERT_EQ(builtin_list_store(), 0);
  StringValue list = env_read(env::settings, env::funclist);
  ASSERT_GT(list.length, 2);
  // The explicit length is needed because a zero byte parts the names and would end a plain C
  // string after _#.
  EXPECT_EQ(std::string(list.pointer, 8), std::string("_#\0FN#FL", 8));
  EXPECT_EQ(std::string(list.pointer + list.length - 8, 8), "SQLCHILD");
}

}  // namespace
