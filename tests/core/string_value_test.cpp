// String values, the error record and the result-code names.
#include <cstring>
#include <string>

#include "runtime/core/result_names.h"
#include "tests/core/core_fixture.h"

namespace {

using StringValueTest = CoreTest;

// The pointer alone decides: any non-null pointer gives code 0 whatever the length, and with a
// null pointer the length field is the code. {nullptr, 0} would then read as success, so it is
// reported as 0xFFFF instead.
TEST_F(StringValueTest, CodeOfTheThreeStates) {
  const char text[] = "abc";
  EXPECT_EQ(string_value_code(string_value_make(text, 3)), 0);
  EXPECT_EQ(string_value_code(string_value_make(text, 0)), 0);  // empty text
  EXPECT_EQ(string_value_code(string_value_error(163)), 163);
  EXPECT_EQ(string_value_code(StringValue{nullptr, 0}), 0xFFFF);
  EXPECT_EQ(string_value_code(string_value_make(nullptr, 7)), 7);  // a null pointer makes an error value
}

TEST_F(StringValueTest, FromText) {
  StringValue value = string_value_from_text("hello");
  EXPECT_EQ(str(value), "hello");
  // A null C string becomes an error value with code 163, while "" in the next check is a valid
  // text of length 0.
  EXPECT_EQ(string_value_code(string_value_from_text(nullptr)), 163);
  EXPECT_EQ(str(string_value_from_text("")), "");
}

TEST_F(StringValueTest, FromTextCutsTheLengthTo16Bits) {
  std::string long_text(70000, 'x');
  // The length wraps instead of stopping at 65535: 70000 - 65536 leaves 4464.
  EXPECT_EQ(string_value_from_text(long_text.c_str()).length, 70000 - 65536);
}

TEST_F(StringValueTest, Pick) {
  StringValue empty = sv("");
  EXPECT_EQ(str(string_value_pick(sv("a"), sv("b"))), "a");
  EXPECT_EQ(str(string_value_pick(empty, sv("b"))), "b");
  // An error value counts as non-empty: its length holds the code.
  EXPECT_EQ(string_value_code(string_value_pick(string_value_error(145), sv("b"))), 145);
  // {nullptr, 0} is passed over like an empty text because its length is 0, although
  // string_value_code reports 0xFFFF for it.
  EXPECT_EQ(str(string_value_pick(StringValue{nullptr, 0}, sv("b"))), "b");
}

struct SliceCase {
  const char* text;
  std::int16_t start;
  std::uint16_t count;
  const char* expected;
};

// A negative start counts back from the end: -2 on six bytes is position 4 and gives "EF". When it
// reaches past the beginning, as -10 does, it stops at 0, and since the count is ignored the whole
// text comes back. A start at or past the end gives an empty text, not an error.
TEST_F(StringValueTest, SliceTable) {
  const SliceCase cases[] = {
      {"ABCDEF", -2, 1, "EF"},  // a negative start ignores the count
      {"ABCDEF", 4, 10, "EF"},
      {"ABCDEF", 9, 2, ""},
      {"ABCDEF", 0, 0xFFFF, "ABCDEF"},
      {"ABCDEF", 1, 3, "BCD"},
      {"ABCDEF", -10, 2, "ABCDEF"},
      {"ABCDEF", 6, 1, ""},
      {"", 0, 5, ""},
  };
  for (const SliceCase& c : cases) {
    StringValue text = sv(c.text);
    StringValue slice = string_value_slice(text, c.start, c.count);
    EXPECT_EQ(str(slice), c.expected) << c.text << " " << c.start << " " << c.count;
    // An empty slice still needs a real pointer, because a null one would turn it into an error
    // value. The assert also guards the pointer comparisons below.
    ASSERT_NE(slice.pointer, nullptr);
    EXPECT_GE(slice.pointer, text.pointer);  // no copy
    // Equality is allowed, since an empty slice may point just past the last byte of the text.
    EXPECT_LE(slice.pointer + slice.length, text.pointer + text.length);
  }
  EXPECT_EQ(string_value_code(string_value_slice(string_value_error(163), 0, 2)), 163);
}

TEST_F(StringValueTest, FormatFitsAndIsOnTheWorkStack) {
  StackMark mark = work_stack_mark();
  StringValue value = string_value_format(20, "%s-%d", "ab", 42);
  EXPECT_EQ(str(value), "ab-42");
  // Exactly one entry is left behind, and it holds the returned bytes, so the value is read before
  // the release at the end.
  EXPECT_EQ(work_stack_mark(), mark + 1);
  EXPECT_EQ(work_stack_top().pointer, value.pointer);
  work_stack_release(mark);
}

TEST_F(StringValueTest, FormatAtTheLimitAndBeyond) {
  StackMark mark = work_stack_mark();
  // The limit counts text bytes without a terminator: five characters fit a limit of 5, and the
  // same text fails with 146 at a limit of 4.
  EXPECT_EQ(str(string_value_format(5, "%s", "12345")), "12345");
  work_stack_release(mark);
  StringValue too_long = string_value_format(4, "%s", "12345");
  EXPECT_EQ(string_value_code(too_long), 146);
  EXPECT_EQ(work_stack_mark(), mark);  // nothing left behind
  // The record packs two numbers: the origin in the upper 16 bits, here 16, and the code in the
  // lower 16 bits.
  EXPECT_EQ(last_error(), (16u << 16) | 146u);
}

TEST_F(StringValueTest, FormatOfTheLongestTextKeepsEveryByte) {
  std::string text(65535, 'q');
  StackMark mark = work_stack_mark();
  StringValue value = string_value_format(65535, "%s", text.c_str());
  // The buffer of limit + 1 bytes cannot exceed one entry: either every byte or 146.
  if (value.pointer) {
    EXPECT_EQ(str(value), text);
  } else {
    EXPECT_EQ(string_value_code(value), 146);
  }
  work_stack_release(mark);
}

TEST_F(StringValueTest, MinMax16) {
  // The comparison has to be signed; taken as unsigned, -3 would be 65533 and count as the larger
  // number.
  EXPECT_EQ(min16(-3, 2), -3);
  EXPECT_EQ(max16(-3, 2), 2);
  EXPECT_EQ(max16(-32768, -32767), -32767);
}

// --- error record ---

TEST_F(StringValueTest, RecordErrorFirstErrorWins) {
  // The arguments are the mode, the origin, the code and the result to hand back. Mode 1 stores
  // the error when the record is still empty.
  EXPECT_EQ(record_error(1, 4, 157, 157), 157);
  EXPECT_EQ(last_error(), (4u << 16) | 157u);
  // The second error still returns its own 164, so a caller can pass it on although the record
  // keeps 157 from origin 4.
  EXPECT_EQ(record_error(1, 18, 164, 164), 164);
  EXPECT_EQ(last_error(), (4u << 16) | 157u);
  EXPECT_EQ(record_error(2, 0, 0, 0), 0);  // forced store of {0, 0} clears
  EXPECT_EQ(last_error(), 0u);
}

// In mode 1 code 124 is not stored but 128 is. Flag 0 means no error happened: nothing is stored
// and 0 comes back, not the 150 that was passed in.
TEST_F(StringValueTest, RecordErrorIgnoresInformationalCodesAndFlagZero) {
  EXPECT_EQ(record_error(1, 3, 124, 124), 124);
  EXPECT_EQ(last_error(), 0u);
  EXPECT_EQ(record_error(0, 3, 150, 150), 0);
  EXPECT_EQ(last_error(), 0u);
  EXPECT_EQ(record_error(1, 3, 128, 7), 7);  // the result argument comes back
  EXPECT_EQ(last_error(), (3u << 16) | 128u);
  EXPECT_EQ(record_error(2, 9, 124, 124), 124);  // forced: stored even below 128
  EXPECT_EQ(last_error(), (9u << 16) | 124u);
}

// The value passes through when the flag is 0 or the code is 0. With both set, the result is an
// error value and the error is recorded as well.
TEST_F(StringValueTest, ErrorOrValue) {
  StringValue value = sv("x");
  EXPECT_EQ(str(error_or_value(0, 4, 157, value)), "x");
  EXPECT_EQ(str(error_or_value(1, 4, 0, value)), "x");
  StringValue failed = error_or_value(1, 4, 157, value);
  EXPECT_EQ(string_value_code(failed), 157);
  EXPECT_EQ(last_error(), (4u << 16) | 157u);
}

struct NameCase {
  ResultCode code;
  const char* name;
};

// Codes 121 and 186 lie just outside the named range and test both of its ends. 182 lies inside
// it, yet its empty item also falls back to "Indefinido".
TEST_F(StringValueTest, ResultCodeNames) {
  const NameCase cases[] = {
      {122, "Cancelado por el usuario"},
      {127, "No hay datos"},
      {132, "Ejecuci\xF3n de Procedimiento"},
      {145, "OUTOFMEMORY"},
      {163, "de Datos"},
      {181, "Variable ScreenField"},
      {183, "Datos Existentes"},
      {185, "Soporte Grafico Insuficiente"},
      {121, "Indefinido"},
      {186, "Indefinido"},
      {200, "Indefinido"},
      {0, "Indefinido"},
      {182, "Indefinido"},  // an empty item of the list
      {0xFFFF, "Indefinido"},
  };
  for (const NameCase& c : cases) EXPECT_STREQ(result_code_name(c.code), c.name) << c.code;
}

TEST_F(StringValueTest, OriginNames) {
  EXPECT_STREQ(error_origin_name(1), "STRINGINIT");
  EXPECT_STREQ(error_origin_name(16), "FormatStrings");
  EXPECT_STREQ(error_origin_name(22), "HtmlScan");
  // Items are numbered from 1, and 22 is the last origin. EXPECT_STREQ tells a null pointer from
  // "", so these two checks demand a real null.
  EXPECT_STREQ(result_list_item(kErrorOriginList, 23), nullptr);
  EXPECT_STREQ(result_list_item(kErrorOriginList, 0), nullptr);
}

}  // namespace

namespace {
// For the same two numbers, 0 and 23, the name function gives "" where result_list_item gives
// null, so its result can be printed directly.
TEST_F(StringValueTest, UnknownOriginHasAnEmptyName) {
  EXPECT_STREQ(error_origin_name(0), "");
  EXPECT_STREQ(error_origin_name(23), "");
}
}  // namespace
