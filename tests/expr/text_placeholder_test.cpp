/*
 * Checks how bracketed names in a text give way to values, with the bits of a flags word choosing
 * the rules. Each test first assigns its variables through eval, then expands and compares the
 * text, so the order of the calls matters. A failure shows up as the text of an error value.
 */
#include <cstdlib>

#include "runtime/expr/placeholder_expand.h"
#include "runtime/startup/command_line.h"
#include "tests/expr/format_fixture.h"

namespace {

class TextPlaceholder : public FormatTest {
 protected:
  std::string expand(const char* text, std::uint16_t flags, const char* list = "") {
    return str(expand_placeholders(sv(text), flags, sv(list)));
  }
};

// Without 0x02 the blanks around an inserted text are dropped; 0x10 turns a zero into nothing.
// With 0x80, [[N$]] becomes [T#] and then 12.5.
TEST_F(TextPlaceholder, FromExpressions) {
  ASSERT_EQ(eval("T#=12.5;Z#=0;Q#=0.05;N$='T#';S$='  pad  '"), "T   pad  ");
  EXPECT_EQ(expand("Total: [T#]", 1), "Total: 12.5");
  EXPECT_EQ(expand("[[N$]]", 1), "[T#]");       // scanning goes on behind the inserted text
  EXPECT_EQ(expand("[[N$]]", 0x81), "12.5");    // the inserted text is scanned again
  EXPECT_EQ(expand("[Z#]", 1), "0");
  EXPECT_EQ(expand("[Z#]", 0x11), "");
  EXPECT_EQ(expand("[Q#]", 1), ".05");
  EXPECT_EQ(expand("<[S$]>", 1), "<pad>");
  EXPECT_EQ(expand("<[S$]>", 3), "<  pad  >");
  EXPECT_EQ(expand("[T#*2] and [T#+1]", 1), "25 and 13.5");
  EXPECT_EQ(expand("a] b [N$", 1), "a] b [N$");  // no pair: nothing changes
  EXPECT_EQ(expand("[PATH%]", 1), "PATH%");
  EXPECT_EQ(expand("[1+]", 1), "<error 147>");   // a failing value stops the expansion
}

TEST_F(TextPlaceholder, QuotesAndEscapes) {
  ASSERT_EQ(eval("N$=\"it's\""), "T it's");
  EXPECT_EQ(expand("'[N$]' [N$]", 0), "'[N$]' it's");      // quotes hide brackets
  EXPECT_EQ(expand("'[N$]' [N$]", 1), "'it's' it's");      // plain brackets
  EXPECT_EQ(expand("[N$]", 0x21), "\"it's\"");            // quoted, the other quote when needed
  ASSERT_EQ(eval("V$='ab'"), "T ab");
  EXPECT_EQ(expand("[V$]", 0x21), "'ab'");
  EXPECT_EQ(expand("[V$]", 0x61), "\"ab\"");
  EXPECT_EQ(expand("\\{x\\} [V$]", 0x101), "[x] ab");
}

// A name the list lacks is looked up further: MODE comes from the command line, the next name from
// the environment, and X$ is evaluated at last. Values from the list and the command line arrive
// in capitals.
TEST_F(TextPlaceholder, FromListCommandLineAndEnvironment) {
  ASSERT_EQ(command_line_set(kCommandLineText, sv("tallyra.exe /MODE:fast"), nullptr), 0);
  setenv("TALLYRA_PLACEHOLDER_TEST", "from env", 1);
  EXPECT_EQ(expand("[USER]", 0x15, "/USER:ana"), "ANA");
  EXPECT_EQ(expand("[MODE]", 0x15, "/USER:ana"), "FAST");
  EXPECT_EQ(expand("[TALLYRA_PLACEHOLDER_TEST]", 0x15), "from env");
  EXPECT_EQ(expand("[PATH%]", 0x15), "");
  ASSERT_EQ(eval("X$='expr'"), "T expr");
  EXPECT_EQ(expand("[X$]", 0x15), "expr");  // nothing found: evaluated as an expression
  unsetenv("TALLYRA_PLACEHOLDER_TEST");
}

// L$ holds its own placeholder, so each rescan finds it again; the expansion must end with error
// 129 instead of looping.
TEST_F(TextPlaceholder, RescanOfSelfReferenceEnds) {
  ASSERT_EQ(eval("L$='[L$]'"), "T [L$]");
  EXPECT_EQ(expand("[L$]", 0x81), "<error 129>");
}

TEST_F(TextPlaceholder, Dollar) {
  EXPECT_EQ(str(expand_dollar(sv("a[$]b[$]"), sv("x"))), "axbx");
  EXPECT_EQ(str(expand_dollar(sv("'[$]'"), sv("x"))), "'x'");
}

}  // namespace
