#include "runtime/expr/mask_format.h"

#include "runtime/expr/locale_format.h"
#include "runtime/expr/number_format.h"
#include "tests/expr/format_fixture.h"

namespace {

using MaskFormat = FormatTest;

struct MaskCase {
  const char* mask;
  const char* value;
  std::uint16_t option;
  const char* expected;
};

TEST_F(MaskFormat, MachineNumericTable) {
  const MaskCase cases[] = {
      {"#,###.##", "1234.5", 1, "1,234.50"},
      {"##.##", "12345.6", 1, "12346"},  // decimals make room for the integer digits
      {"###", "12345", 1, "345"},        // no decimal point: no widening
      {"#,###.##", "-12.5", 1, "  -12.50"},
      {"#,###.##", ".5", 1, "    0.50"},  // no integer digit: a 0 before the point
      {"#,###.##", "", 1, "        "},    // no digit at all: blanks
      {"##0.00", "", 1, "  0.00"},
      {"#####", "12.5", 1, "   13"},     // rounded half away from zero
      {"#####", "-12.5", 1, "  -13"},
      {"##.##", "9.999", 1, "10.00"},
      {"0000", "42", 1, "0042"},
      {"EUR #,###.##", "7", 1, "EUR     7.00"},
      {"#,###,###", "1234567", 1, "1,234,567"},
      {"#,###,###", "1234", 1, "    1,234"},
  };
  for (const MaskCase& c : cases)
    EXPECT_EQ(str(format_mask(sv(c.mask), sv(c.value), c.option)), c.expected) << c.mask << " / " << c.value;
}

// Masks used in turn, more of them than are kept and two of one length with other places, each
// twice in a row: a kept layout formats as the mask's own.
TEST_F(MaskFormat, KeptMasksFormatAsTheirOwn) {
  const MaskCase cases[] = {
      {"#,###.##", "1234.5", 1, "1,234.50"}, {"##.##", "9.999", 1, "10.00"}, {"#####", "12.5", 1, "   13"},
      {"###", "12345", 1, "345"},           {"0000", "42", 1, "0042"},     {"#,###,###", "1234", 1, "    1,234"},
      {"##.##", "12345.6", 1, "12346"},
  };
  for (int round = 0; round < 3; ++round) {
    for (const MaskCase& c : cases) {
      for (int again = 0; again < 2; ++again) {
        const StackMark mark = work_stack_mark();
        EXPECT_EQ(str(format_mask(sv(c.mask), sv(c.value), c.option)), c.expected) << c.mask << " / " << c.value;
        work_stack_release(mark);
      }
    }
  }
}

TEST_F(MaskFormat, LocaleSeparators) {
  spanish();
  EXPECT_EQ(str(format_mask(sv("#,###.##"), sv("1234.5"), 255)), "1.234,50");
  EXPECT_EQ(str(format_mask(sv("#,###.##"), sv("1234.5"), 1)), "1,234.50");
  EXPECT_EQ(locale_decimal_separator(), ',');
  EXPECT_EQ(locale_thousands_separator(), '.');
  EXPECT_EQ(str(locale_item(3)), "  ,NO,SI");
}

TEST_F(MaskFormat, TextTable) {
  const MaskCase cases[] = {
      {"\\\\\\-\\\\\\", "ABCDEF", 0, "ABC-DEF"},
      {"\\   \\", "ABCDEFG", 0, "ABCDE"},       // backslash, blanks, backslash: five positions
      {"\\\\\\\\", "AB", 0, "AB  "},             // positions beyond the value are blanks
      {"(\\\\)", "XYZ", 0, "(XY)"},
      {"?" "?-?" "?", "ABCDE", 0, "AB-DE"},           // "?" first: the character at its own position
      {"\\?-?", "ABC", 0, "AB-C"},              // "\" first: "?" takes the next character
      {"no placeholder", "ABC", 0, "no placeholder"},
      {"###", "ABC", 255, "###"},               // numeric mask, value not numeric: unchanged
      {"\\\\\\", "12", 255, "12 "},             // a text mask takes numbers as text
  };
  for (const MaskCase& c : cases)
    EXPECT_EQ(str(format_mask(sv(c.mask), sv(c.value), c.option)), c.expected) << c.mask << " / " << c.value;
}

TEST_F(MaskFormat, VariableDecimals) {
  EXPECT_EQ(str(mask_variable_decimals(sv("###,.2"))), "###.##");
  EXPECT_EQ(str(mask_variable_decimals(sv("#,##0,.2"))), "#,##0.00");
  EXPECT_EQ(str(mask_variable_decimals(sv("#####,.0"))), "########");  // the count is kept
  // Item n + 1 of the «.maskparms» entry gives the decimals.
  env_write(env::settings, env::maskparms, sv("2,3,1"));
  EXPECT_EQ(str(mask_variable_decimals(sv("######,.1"))), "#####.###");
  EXPECT_EQ(str(format_mask(sv("#####,.2"), sv("3.14159"), 1)), "     3.1");
  EXPECT_EQ(str(mask_variable_decimals(sv("##.##"))), "##.##");
  // A decimals count of more digits than an integer holds (found by fuzzing): every place becomes
  // a decimal and nothing overflows.
  env_write(env::settings, env::maskparms, sv(""));
  EXPECT_EQ(str(mask_variable_decimals(sv("##,.99999999999999999999"))), std::string(24, '#'));
}

TEST_F(MaskFormat, DefaultMasksAndSpecs) {
  EXPECT_EQ(str(default_mask('2', 8, true)), "#####.##");
  EXPECT_EQ(str(default_mask('N', 4, true)), "####");
  EXPECT_EQ(str(default_mask('A', 3, true)), "\\\\\\");
  spanish();
  EXPECT_EQ(str(default_mask('1', 4, false)), "##,#");
  EXPECT_EQ(str(mask_from_spec(sv("N10"))), "##########");
  EXPECT_EQ(str(mask_from_spec(sv("215"))), "############.##");
  EXPECT_EQ(str(mask_from_spec(sv("#,###"))), "#,###");
  EXPECT_EQ(str(mask_from_spec(sv("A5"))), "\\\\\\\\\\");
}

TEST_F(MaskFormat, UnformatNumber) {
  struct Case {
    const char* typed;
    const char* expected;
  } machine[] = {
      {" 12.50 ", "12.50"}, {"007", "7"}, {"0.5", "0.5"}, {"-3", "-3"}, {"3-4", "3"},
      {"12a3", "12"},       {"", ""},     {"123456789012345678901234", "12345678901234567890"},
  };
  for (const Case& c : machine) EXPECT_EQ(str(unformat_number(sv(c.typed))), c.expected) << c.typed;
  spanish();
  EXPECT_EQ(str(unformat_number(sv("0,5"))), "0.5");
  EXPECT_EQ(str(unformat_number(sv("12,75"))), "12.75");
}

TEST_F(MaskFormat, FormatField) {
  struct Case {
    char type;
    const char* value;
    std::uint16_t width;
    const char* expected;
  } cases[] = {
      {'V', "abc", 3, "   "},      {'A', "abcdef", 4, "abcd"}, {'A', "ab", 4, "ab  "},
      {'D', "20241231", 6, "241231"}, {'D', "20241231", 8, "20241231"}, {'N', " 12 ", 5, "   12"},
      {'2', "12.345", 5, "12.35"}, {'2', "123.456", 4, " 123"}, {'N', "-9.96", 3, "-10"},
      {'2', "12345", 5, "12345"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(str(format_field(c.type, sv(c.value), c.width)), c.expected) << c.type << " " << c.value;
  EXPECT_EQ(str(format_field('N', sv("123456"), 5)), "<error 168>");
  EXPECT_EQ(str(format_number_typed('2', sv("1234.5"), 10)), "   1234.50");
}

}  // namespace

namespace {

// Unusual masks and values: each gives one text result, and nothing is read or written
// out of bounds (the sanitizers watch).
TEST_F(MaskFormat, UnusualMasksStayInBounds) {
  const char* masks[] = {"",        ".",       ",",      "#",       "0",        "#.#.#",    ",.",        "#,.",
                         "0,.9",    "#,.12",   "\\",     "?",       "##,,##.##", ",#.#,",    "#.",        ".#",
                         "-#-#-",   "#,##0.00-", "0.0000000000", "(###) ###-####", "\\\\ #,###.## \\\\"};
  const char* values[] = {"",    "0",   "-",     "-0.5", "999.995", "1234567890123456789012",  "1.2.3",
                          "D",   " 7 ", "-99.9", ".",    "00012",   "12345678901234567890.999", "abc"};
  env_write(env::settings, env::maskparms, sv("1,2,3,4,5,6,7,8,9,10,11,12,13"));
  for (const char* mask : masks)
    for (const char* value : values)
      for (std::uint16_t option : {0, 1, 255}) {
        StackMark mark = work_stack_mark();
        StringValue result = format_mask(sv(mask), sv(value), option);
        ASSERT_NE(result.pointer, nullptr) << mask << " / " << value;
        EXPECT_EQ(work_stack_mark(), mark + 1) << mask << " / " << value;
        work_stack_release(mark);
      }
}

}  // namespace
