/*
 * Checks comparing texts and building new ones from parts. A comparison gives 0 for equal, 1 for
 * greater and 0xFFFF for less, and the code of an error operand comes back through the same
 * number. Joined texts are built on the work stack, so one test also counts the entries left
 * there.
 */
#include "runtime/core/text_compare.h"

#include "tests/core/core_fixture.h"

namespace {

using TextCompare = CoreTest;

// When one text is the beginning of the other, the shorter one is less. "\xE9" sorts after "z"
// because bytes compare as 0 to 255; as signed chars 0xE9 would be negative.
TEST_F(TextCompare, CompareTable) {
  struct Case {
    const char* a;
    const char* b;
    std::uint16_t expected;
  } cases[] = {
      {"AB", "ABC", 0xFFFF}, {"B", "ABC", 1}, {"", "", 0},       {"ABC", "ABC", 0},
      {"ABC", "AB", 1},      {"", "A", 0xFFFF}, {"\xE9", "z", 1},  // unsigned bytes
  };
  for (const Case& c : cases) EXPECT_EQ(text_compare(sv(c.a), sv(c.b)), c.expected) << c.a << " vs " << c.b;
}

TEST_F(TextCompare, ErrorsAndNullPointers) {
  EXPECT_EQ(text_compare(string_value_error(164), sv("A")), 164);
  EXPECT_EQ(text_compare(sv("A"), string_value_error(131)), 131);
  EXPECT_EQ(bytes_compare(nullptr, "A", 1), 159);
  EXPECT_EQ(bytes_compare("AB", "AC", 2), 0xFFFF);
  // Just the given number of bytes is compared, so the differing second byte does not count here.
  EXPECT_EQ(bytes_compare("AB", "AC", 1), 0);
}

// The separator appears only between two non-empty parts.
TEST_F(TextCompare, JoinTable) {
  struct Case {
    const char* first;
    const char* separator;
    const char* second;
    const char* expected;
  } cases[] = {
      {"A", ", ", "", "A"}, {"", ", ", "B", "B"}, {"A", ", ", "B", "A, B"}, {"", ", ", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(str(text_join(sv(c.first), sv(c.separator), sv(c.second))), c.expected);
}

TEST_F(TextCompare, JoinLeavesOnlyItsResult) {
  StackMark mark = work_stack_mark();
  StringValue joined = text_join(sv("left"), sv("-"), sv("right"));
  EXPECT_EQ(str(joined), "left-right");
  EXPECT_EQ(work_stack_mark(), mark + 1);
  // An error in the first part is the result, its code held in the length.
  EXPECT_EQ(text_join(string_value_error(145), sv("-"), sv("x")).length, 145);
}

// Both the key and the value must be non-empty; otherwise the result is error 163.
TEST_F(TextCompare, Pair) {
  EXPECT_EQ(str(text_pair(sv("KEY"), sv("v"))), "KEY=v");
  EXPECT_EQ(str(text_pair(sv(""), sv("v"))), "<error 163>");
  EXPECT_EQ(str(text_pair(sv("KEY"), sv(""))), "<error 163>");
}

}  // namespace
