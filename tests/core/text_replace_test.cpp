/*
 * Checks operations that derive a changed text from another: replacing, changing case, filtering,
 * translating and overwriting. The results are left on the work stack, which limits them to 65535
 * bytes and to the room still free. Two tests therefore drive replacement past each of these
 * limits and look at both the returned value and the error record. string_value_write differs from
 * the rest in that it changes the target's own bytes.
 */
#include "runtime/core/text_replace.h"

#include "runtime/core/work_stack.h"
#include "tests/core/core_fixture.h"

namespace {

using TextReplace = CoreTest;

// Unless plain is true, text between single quotes is skipped by the search. The search goes on
// behind each match, so "aaaa" holds two matches of "aa", not three.
TEST_F(TextReplace, ReplaceAllTable) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* replacement;
    bool plain;
    const char* expected;
  } cases[] = {
      {"a'b'b", "b", "x", false, "a'b'x"},   // the quoted b is hidden
      {"a'b'b", "b", "x", true, "a'x'x"},
      {"a-b-c", "-", "+", false, "a+b+c"},
      {"aaaa", "aa", "b", false, "bb"},      // no overlap
      {"abc", "", "x", false, "abc"},        // empty pattern changes nothing
      {"abcabc", "bc", "", false, "aa"},
      {"x", "x", "longer", false, "longer"},
      {"it's", "'", "\"", false, "it\"s"},  // a quote pattern is searched plainly
      {"", "a", "b", false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(str(text_replace_all(sv(c.text), sv(c.pattern), sv(c.replacement), c.plain)), c.expected)
        << c.text << " / " << c.pattern;
}

TEST_F(TextReplace, ReplaceAllFullStackRecords160) {
  std::string big(40000, 'a');
  // Each "a" becomes "aa": 80,000 bytes cannot be a text.
  StringValue result = text_replace_all(sv(big), sv("a"), sv("aa"), true);
  EXPECT_EQ(result.pointer, nullptr);
  EXPECT_EQ(last_error() & 0xFFFF, 160u);
  // The upper half of the record holds the origin, here 3.
  EXPECT_EQ(last_error() >> 16, 3u);
}

TEST_F(TextReplace, ReplaceAllErrorPassesThrough) {
  EXPECT_EQ(text_replace_all(string_value_error(131), sv("a"), sv("b"), false).length, 131);
}

// Only ASCII letters change; the bytes 0xE9 and 0xC9 come back as they were.
TEST_F(TextReplace, ChangeCase) {
  EXPECT_EQ(str(text_change_case(sv("Abc\xE9z1"), text_case::upper)), "ABC\xE9Z1");
  EXPECT_EQ(str(text_change_case(sv("AbC\xC9"), text_case::lower)), "abc\xC9");
}

TEST_F(TextReplace, KeepTranslateGroupsCollapse) {
  EXPECT_EQ(str(text_keep_chars(sv("a1b2c3"), sv("123"))), "123");
  EXPECT_EQ(str(text_keep_chars(sv("abc"), sv(""))), "");
  EXPECT_EQ(str(text_translate(sv("a,b.c"), sv(",."), sv(".,"))), "a.b,c");
  // "a" is paired with "X", while "b" and "c" have no partner at their position.
  EXPECT_EQ(str(text_translate(sv("abc"), sv("abc"), sv("X"))), "Xbc");  // no partner keeps the byte
  // The length of the last argument sets the number of groups: eight bytes for two replacements
  // make groups of four, "&lt;" and "&gt;". With no replacements, as in the next check, the text
  // stays unchanged.
  EXPECT_EQ(str(text_replace_groups(sv("&lt;b&gt;"), sv("&lt;&gt;"), sv("<>"))), "<b>");
  EXPECT_EQ(str(text_replace_groups(sv("abc"), sv("ab"), sv(""))), "abc");
  EXPECT_EQ(str(text_collapse(sv("a   b  c"), ' ', false)), "a b c");
  // Runs of blanks inside single quotes are kept unless the last argument is true.
  EXPECT_EQ(str(text_collapse(sv("a  'b  c'  d"), ' ', false)), "a 'b  c' d");
  EXPECT_EQ(str(text_collapse(sv("a  'b  c'  d"), ' ', true)), "a 'b c' d");
}

TEST_F(TextReplace, ResultsLeaveOneEntry) {
  StackMark mark = work_stack_mark();
  text_keep_chars(sv("a1b2"), sv("ab"));
  EXPECT_EQ(work_stack_mark(), mark + 1);
  text_replace_groups(sv("xxyy"), sv("xy"), sv("12"));
  EXPECT_EQ(work_stack_mark(), mark + 2);
}

TEST_F(TextReplace, WriteAndOverwrite) {
  char buffer[] = "ABCDEF";
  StringValue target{buffer, 6};
  // The target keeps its length: from position 4 there is room for two of the three bytes. A
  // position past the end, as in the next write, changes nothing and still returns 0.
  EXPECT_EQ(string_value_write(target, 4, sv("xyz")), 0);
  EXPECT_EQ(std::string(buffer), "ABCDxy");  // the rest of the source is dropped
  EXPECT_EQ(string_value_write(target, 9, sv("q")), 0);
  EXPECT_EQ(std::string(buffer), "ABCDxy");
  EXPECT_EQ(string_value_write(target, 0, string_value_error(163)), 163);

  EXPECT_EQ(str(text_overwrite(sv("ABCDEF"), 1, sv("xy"))), "AxyDEF");
  // A negative position counts back from the end, so -2 on six bytes is 4. -9 on three bytes stops
  // at 0. The result is as long as the original text, so "z" is cut off.
  EXPECT_EQ(str(text_overwrite(sv("ABCDEF"), -2, sv("xyz"))), "ABCDxy");
  EXPECT_EQ(str(text_overwrite(sv("ABC"), -9, sv("x"))), "xBC");
  EXPECT_EQ(str(text_overwrite(sv("ABC"), 5, sv("x"))), "ABC");
}

}  // namespace

namespace {

TEST_F(TextReplace, ReplaceAllWithoutRoomReturnsTheStackCode) {
  std::string text(8000, 'a');
  StackMark mark = work_stack_mark();
  while (work_stack_available() > 12000) ASSERT_EQ(string_value_code(work_stack_fill(8000, 'x')), 0);
  StackMark before = work_stack_mark();
  StringValue result = text_replace_all(sv(text), sv("a"), sv("aa"), true);  // 16,000 bytes
  // Two codes are in play: the caller gets the stack's own 145, while the record says 160 from
  // origin 3. The failed call leaves no entry behind.
  EXPECT_EQ(str(result), "<error 145>");
  EXPECT_EQ(work_stack_mark(), before);
  EXPECT_EQ(last_error() & 0xFFFF, 160u);
  EXPECT_EQ(last_error() >> 16, 3u);
  work_stack_release(mark);
}

}  // namespace
