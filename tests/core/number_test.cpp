// The number form, decimal texts, rounding and integer texts.
#include <cstring>
#include <limits>
#include <string>

#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "tests/core/core_fixture.h"

namespace {

class NumberTest : public CoreTest {
 protected:
  NumberTest() { check_stack_ = true; }
  // The base SetUp has to run first, because a precision set before the value tables exist is not
  // stored. Starting at 2 each time keeps one test's precision out of the next.
  void SetUp() override {
    CoreTest::SetUp();
    set_precision(2);
  }
  // _PRECIS lives among the integer variables (value table 7, element 32).
  static void set_precision(std::int16_t p) { value_table_set(table::integer_variables, kPrecisionVariable, &p, 2); }
  // The text lies on the work stack, so it is copied into a std::string before the release.
  static std::string format(std::int64_t n, std::int16_t c) {
    std::string text = str(number_format(n, c));
    work_stack_release(0);
    return text;
  }
};

TEST_F(NumberTest, PrecisionComesFromTheIntegerVariable) {
  EXPECT_EQ(number_precision(), 2);
  set_precision(3);
  EXPECT_EQ(number_precision(), 3);
  EXPECT_EQ(number_scale_unit(), 1000);
  // The precision was 3 up to here, so the 2 read next can only be the default used when there are
  // no tables.
  value_tables_free_all();
  EXPECT_EQ(number_precision(), 2);  // before the variables exist
  set_precision(5);                  // no tables: nothing stored
  EXPECT_EQ(number_precision(), 2);
}

TEST_F(NumberTest, ScaleUnitIsA16BitProduct) {
  set_precision(0);
  EXPECT_EQ(number_scale_unit(), 1);
  set_precision(4);
  EXPECT_EQ(number_scale_unit(), 10000);
  set_precision(5);
  // 100000 does not fit in 16 bits and wraps to 100000 - 65536 = 34464.
  EXPECT_EQ(number_scale_unit(), static_cast<std::uint16_t>(100000));
}

struct ParseCase {
  const char* text;
  std::int16_t precision;
  // The number is held as an integer in units of the last decimal place: 7 at precision 2 is 700.
  std::int64_t value;
};

TEST_F(NumberTest, ParseTable) {
  // Digits past the precision round half away from zero, and the carry can reach the whole part:
  // "1.99999" gives 200. Reading stops at the first character that does not fit, so "1.2.3" gives
  // 120. "15D2" is 15 times 100, stored as 150000, but after a decimal point the "D2" has no
  // effect and "1.5D2" gives 150.
  const ParseCase cases[] = {
      {"7", 2, 700},          {".5", 2, 50},           {"-0.5", 2, -50},        {"", 2, 0},
      {"1.005", 2, 101},      {"12.345", 2, 1235},     {"-12.345", 2, -1235},   {"12.344", 2, 1234},
      {"15D2", 2, 150000},    {"1.5D2", 2, 150},       {"  12.3 \t", 2, 1230},  {"12.34", 2, 1234},
      {"12.34", 3, 12340},    {"12.34", 0, 12},        {"12.5", 0, 13},         {"-12.5", 0, -13},
      {"0.004", 2, 0},        {"0.005", 2, 1},         {"-0.005", 2, -1},       {"+3", 2, 300},
      {"abc", 2, 0},          {"12abc", 2, 1200},      {"1.2.3", 2, 120},       {"-", 2, 0},
      {"1.99999", 2, 200},    {"9999999999999999.99", 2, 999999999999999999LL}, {"5D", 2, 500},
      {"0.123456789012345678901", 2, 12},
  };
  for (const ParseCase& c : cases) {
    set_precision(c.precision);
    EXPECT_EQ(number_parse(sv(c.text)), c.value) << c.text << " p=" << c.precision;
  }
  EXPECT_EQ(number_parse(string_value_error(163)), 0);
}

struct DivideCase {
  std::int64_t a, d, q;
};

TEST_F(NumberTest, RoundedDivideTable) {
  // Halves round away from zero. The remainder is compared with the integer half of the divisor,
  // so 2 / 5 gives 1 (remainder 2, half 2) and 1 / 5 gives 0. A zero divisor gives 0. The smallest
  // value divided by -1 has no 64-bit result and stays as it is.
  const DivideCase cases[] = {
      {250, 100, 3},  {249, 100, 2}, {-250, 100, -3}, {63, 100, 1},   {6, -2, -3},   {7, 0, 0},
      {-249, 100, -2}, {250, -100, -3}, {-250, -100, 3}, {49, 100, 0}, {1, 3, 1},     {2, 5, 1},
      {1, 5, 0},      {5, 1, 5},     {-5, 1, -5},     {0, 7, 0},      {10, 4, 3},    {-10, 4, -3},
      {std::numeric_limits<std::int64_t>::min(), -1, std::numeric_limits<std::int64_t>::min()},
  };
  for (const DivideCase& c : cases) EXPECT_EQ(rounded_divide(c.a, c.d), c.q) << c.a << " / " << c.d;
}

struct FormatCase {
  std::int64_t n;
  std::int16_t c;
  const char* text;
};

TEST_F(NumberTest, FormatTable) {
  // Zeros at the end of the fraction are dropped, and no 0 is written before the point. Zero
  // itself becomes an empty text when there are decimal places, but "0" when there are none. A
  // negative count of places acts like 0.
  const FormatCase cases[] = {
      {1250, 2, "12.5"},  {1200, 2, "12"},   {1234, 2, "12.34"}, {5, 2, ".05"},       {-5, 2, "-.05"},
      {0, 2, ""},         {0, 0, "0"},       {-1000, 2, "-10"},  {7, 0, "7"},         {1234, 3, "1.234"},
      {1, 2, ".01"},      {50, 2, ".5"},     {100, 2, "1"},      {1000, 0, "1000"},   {-1, 4, "-.0001"},
      {120, 1, "12"},     {123, 5, ".00123"}, {10, -1, "10"},
      {std::numeric_limits<std::int64_t>::min(), 2, "-92233720368547758.08"},
      {std::numeric_limits<std::int64_t>::max(), 0, "9223372036854775807"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(format(c.n, c.c), c.text) << c.n << " c=" << c.c;
}

TEST_F(NumberTest, FormatLeavesOneEntry) {
  StringValue text = number_format(1234, 2);
  EXPECT_EQ(work_stack_mark(), 1);
  // The returned text is the top entry itself and not a copy, so it lasts until the release.
  EXPECT_EQ(work_stack_top().pointer, text.pointer);
  work_stack_release(0);
}

TEST_F(NumberTest, PushAndReadTheTop) {
  ASSERT_EQ(number_push(-123456789012345LL), 0);
  StringValue top = work_stack_top();
  ASSERT_EQ(top.length, 8);
  std::int64_t raw;
  // The entry holds the 8 raw bytes of the number, and memcpy reads them without relying on their
  // alignment.
  std::memcpy(&raw, top.pointer, 8);
  EXPECT_EQ(raw, -123456789012345LL);
  EXPECT_EQ(number_from_top(), -123456789012345LL);
  work_stack_release(0);

  EXPECT_EQ(number_from_top(), 0);  // the base entry: length 0
  ASSERT_EQ(work_stack_push(sv("abc")), 0);
  // No conversion is tried. A pushed number of -1 reads the same, so the result alone does not
  // reveal a wrong entry.
  EXPECT_EQ(number_from_top(), -1);  // a text of another length
  work_stack_release(0);
}

TEST_F(NumberTest, PushConversions) {
  ASSERT_EQ(number_push_integer(-12), 0);
  // The integer is scaled by the precision on its way in: -12 times 100.
  EXPECT_EQ(number_from_top(), -1200);
  ASSERT_EQ(number_push_int64(5000000000LL), 0);
  EXPECT_EQ(number_from_top(), 500000000000LL);
  ASSERT_EQ(number_push_int64(-3), 0);
  EXPECT_EQ(number_from_top(), -300);
  ASSERT_EQ(number_push_text(sv("12.345")), 0);
  EXPECT_EQ(number_from_top(), 1235);
  // The failed push adds no entry, which is why the mark below is 7 after eight calls.
  EXPECT_EQ(number_push_text(string_value_error(163)), 163);
  // A truth word becomes 1, stored as 100; a text such as "42" is converted as a number.
  ASSERT_EQ(number_push_truth_text(sv("SI")), 0);
  EXPECT_EQ(number_from_top(), 100);
  ASSERT_EQ(number_push_truth_text(sv("no")), 0);
  EXPECT_EQ(number_from_top(), 0);
  ASSERT_EQ(number_push_truth_text(sv("42")), 0);
  EXPECT_EQ(number_from_top(), 4200);
  EXPECT_EQ(work_stack_mark(), 7);
  work_stack_release(0);
}

TEST_F(NumberTest, PushFailsOnAFullStack) {
  for (int i = 0; i < 127; ++i) ASSERT_EQ(work_stack_push(sv("")), 0);
  EXPECT_EQ(number_push(1), 145);
  EXPECT_EQ(number_push_integer(1), 145);
  EXPECT_EQ(work_stack_mark(), 127);
  work_stack_release(0);
}

TEST_F(NumberTest, ToIntegerRoundsAndKeeps16Bits) {
  // The quotient is rounded first and then cut to 16 bits: 6553600 / 100 = 65536 leaves 0, and
  // 3276800 / 100 = 32768 becomes -32768.
  const std::pair<std::int64_t, std::int16_t> cases[] = {
      {1250, 13}, {-1250, -13}, {1249, 12}, {0, 0}, {6553600, 0}, {3276800, -32768}, {-50, -1}, {49, 0},
  };
  for (auto [n, i] : cases) {
    ASSERT_EQ(number_push(n), 0);
    EXPECT_EQ(number_to_integer(), i) << n;
    work_stack_release(0);
  }
}

TEST_F(NumberTest, ToTextUsesThePrecision) {
  ASSERT_EQ(number_push(1234), 0);
  EXPECT_EQ(str(number_to_text()), "12.34");
  // Drops the text but keeps the number below it, which the next conversion reads again.
  work_stack_release(1);
  set_precision(3);  // the same 8 bytes now read as 1.234
  EXPECT_EQ(str(number_to_text()), "1.234");
  work_stack_release(1);
  ASSERT_EQ(number_push(1234), 0);
  EXPECT_EQ(number_to_integer(), 1);
  work_stack_release(0);
}

TEST_F(NumberTest, ScaleAndUnscale) {
  // The number of places is passed in and does not come from the precision variable. With 0 or
  // fewer places the value is unchanged; unscaling rounds, so 1250 with 2 places gives 13.
  EXPECT_EQ(number_scale(12, 2), 1200);
  EXPECT_EQ(number_scale(-12, 0), -12);
  EXPECT_EQ(number_scale(12, -1), 12);
  EXPECT_EQ(number_unscale(1250, 2), 13);
  EXPECT_EQ(number_unscale(-1250, 2), -13);
  EXPECT_EQ(number_unscale(1250, 0), 1250);
  EXPECT_EQ(number_unscale(123456, 3), 123);
}

struct RoundCase {
  std::int64_t n;
  std::int16_t k;
  std::int64_t result;
};

TEST_F(NumberTest, RoundToDecimalsTable) {
  // The input has 2 places, the precision set in SetUp. Up to k = 2 the result keeps that scale:
  // 12.35 to one place is 12.4, stored as 1240. A larger k widens the scale, so k = 3 gives 12350.
  // A negative k rounds left of the point: 44.99 to tens is 40, stored as 4000.
  const RoundCase cases[] = {
      {1235, 1, 1240}, {1234, 1, 1230}, {-1235, 1, -1240}, {1235, 2, 1235}, {1235, 3, 12350},
      {1250, 0, 1300}, {1249, 0, 1200}, {-1250, 0, -1300}, {1235, 4, 123500}, {4999, -1, 5000}, {4499, -1, 4000}, {-4500, -1, -5000},
  };
  for (const RoundCase& c : cases) EXPECT_EQ(round_to_decimals(c.n, c.k), c.result) << c.n << " k=" << c.k;
}

struct RadixCase {
  std::int32_t i;
  std::uint16_t radix;
  const char* text;
};

TEST_F(NumberTest, IntegerToTextTable) {
  // The smallest 32-bit value has no positive counterpart of the same width, so it checks that the
  // sign is split off without overflow.
  const RadixCase cases[] = {
      {0, 10, "0"},     {255, 16, "FF"},  {-255, 16, "-FF"}, {5, 2, "101"},   {35, 36, "Z"},     {36, 36, "10"},
      {-7, 10, "-7"},   {2147483647, 10, "2147483647"},      {std::numeric_limits<std::int32_t>::min(), 10, "-2147483648"},
      {std::numeric_limits<std::int32_t>::min(), 2, "-10000000000000000000000000000000"},
  };
  for (const RadixCase& c : cases) {
    EXPECT_EQ(str(integer_to_text(c.i, c.radix)), c.text) << c.i << " radix " << c.radix;
    EXPECT_EQ(work_stack_mark(), 1);
    work_stack_release(0);
  }
  // The radix may run from 2 to 36, the ten digits and 26 letters; 1 and 37 lie just outside.
  EXPECT_EQ(string_value_code(integer_to_text(5, 1)), 163);
  EXPECT_EQ(string_value_code(integer_to_text(5, 37)), 163);
}

TEST_F(NumberTest, IntegerToTextRight) {
  EXPECT_EQ(str(integer_to_text_right(42, 5, '0')), "00042");
  // The digits and the padding end up in a single entry.
  EXPECT_EQ(work_stack_mark(), 1);
  EXPECT_EQ(str(integer_to_text_right(-42, 5, ' ')), "  -42");
  // The width is a minimum: a longer number is not cut. Blanks go in front of the minus sign, as
  // in the line above.
  EXPECT_EQ(str(integer_to_text_right(12345, 3, ' ')), "12345");
  EXPECT_EQ(str(integer_to_text_right(7, 0, ' ')), "7");
  EXPECT_EQ(work_stack_mark(), 4);
  work_stack_release(0);
}

TEST_F(NumberTest, TextToInt64Table) {
  // Blanks and tabs before the number are skipped, and reading stops at the first character that
  // is not a digit. Both ends of the 64-bit range must come through exactly.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"123", 123},  {"  -45x", -45}, {"\t+9", 9}, {"", 0}, {"x1", 0},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()}, {"12 34", 12},
  };
  for (auto [text, value] : cases) EXPECT_EQ(text_to_int64(sv(text)), value) << text;
  EXPECT_EQ(text_to_int64(string_value_error(163)), 0);
}

}  // namespace
