/*
 * Checks the date and time routines by direct calls. Typed text is parsed into a date text such as
 * 20241231 or into milliseconds since midnight, and formatting, arithmetic and field display start
 * from those forms. An invalid date leaves parsing as an empty text, and arithmetic on one answers
 * 0. The language, the border for two-digit years and a bit in aux_stat change the results, so
 * they are set just before the checks that need them.
 */
#include "runtime/expr/date_time.h"

#include <ctime>

#include "runtime/expr/field_display.h"
#include "tests/expr/format_fixture.h"

namespace {

using DateTime = FormatTest;

TEST_F(DateTime, ParseTable) {
  struct Case {
    const char* language;
    const char* typed;
    const char* expected;
  } cases[] = {
      {"ES", "31/12/24", "20241231"}, {"EN", "31/12/24", ""},          {"EN", "12/31/24", "20241231"},
      {"ES", "29.02.2023", ""},       {"ES", "29.02.2024", "20240229"}, {"ES", "311224", "20241231"},
      {"ES", "1-2-85", "19850201"},   {"FR", "5/6/2030", "20300605"},  {"ES", "20241231", "20241231"},
      {"ES", "ABC", "ABC"},           {"ES", "0/5/24", ""},            {"ES", "31/04/24", ""},
  };
  for (const Case& c : cases) {
    // The language decides the order of day and month: 31/12/24 is a date in ES, but in EN 31
    // would be the month and the result is empty. Eight plain digits are read year first, and ABC
    // comes back as typed.
    language(c.language);
    EXPECT_EQ(str(date_parse(sv(c.typed))), c.expected) << c.language << " " << c.typed;
  }
}

TEST_F(DateTime, EmptyMeansTodayUnlessAuxBit) {
  char today[16];
  std::snprintf(today, sizeof today, "%d", static_cast<int>(date_today()));
  EXPECT_EQ(str(date_parse(sv(""))), today);
  state_word_set(sysvar::aux_stat, 64);
  EXPECT_EQ(str(date_parse(sv(""))), "");
  EXPECT_EQ(str(date_format(sv(""), 1)), "        ");
}

TEST_F(DateTime, YearsAndPackedDates) {
  EXPECT_EQ(expand_year(79), 2079);
  EXPECT_EQ(expand_year(80), 1980);
  EXPECT_EQ(expand_year(24), 2024);
  // The border moves from 80 down to 30, so 45 now lies in the 1900s.
  state_word_set(sysvar::bkyear, 30);
  EXPECT_EQ(expand_year(45), 1945);
  EXPECT_EQ(str(date_from_packed(20240229)), "20240229");
  EXPECT_EQ(str(date_from_packed(20230229)), "");
  EXPECT_EQ(str(date_from_packed(20241301)), "");
  EXPECT_EQ(date_part(sv("20241231"), date_unit::day), 31);
  EXPECT_EQ(date_part(sv("20241231"), date_unit::month), 12);
  EXPECT_EQ(date_part(sv("20241231"), date_unit::year), 2024);
  EXPECT_EQ(date_part(sv("20241231"), date_unit::packed), 20241231);
  EXPECT_FALSE(date_valid(2100, 2, 30));
  EXPECT_TRUE(date_valid(2100, 2, 29));  // every year divisible by 4
}

TEST_F(DateTime, FormatKinds) {
  spanish();
  EXPECT_EQ(str(date_format(sv("20240229"), 0)), "20240229");
  EXPECT_EQ(str(date_format(sv("20240229"), 1)), "29-02-24");
  EXPECT_EQ(str(date_format(sv("20240229"), 2)), "29-02-2024");
  EXPECT_EQ(str(date_format(sv("20240229"), 3)), "Feb 2024");
  EXPECT_EQ(str(date_format(sv("20240229"), 4)), "29 de Febrero de 2024");
  // An invalid date keeps the ten places of kind 2 as blanks, while kind 4 below gives an empty
  // text.
  EXPECT_EQ(str(date_format(sv("20230229"), 2)), "          ");
  EXPECT_EQ(str(date_format(sv("2023"), 4)), "");
  language("EN");
  EXPECT_EQ(str(date_format(sv("20240229"), 2)), "02-29-2024");
}

TEST_F(DateTime, Arithmetic) {
  // Adding months or years falls back to the last day of the month when the day does not exist: 31
  // January 2024 gives 29 February. 400 days from 1 January 2024 are 366 for the leap year and 34
  // more, which is 4 February 2025.
  struct Case {
    const char* date;
    std::int32_t amount;
    std::uint16_t unit;
    std::int32_t expected;
  } adds[] = {
      {"20240131", 1, date_unit::month, 20240229}, {"20241231", 1, date_unit::day, 20250101},
      {"20240301", -1, date_unit::day, 20240229},  {"20240229", 1, date_unit::year, 20250228},
      {"20240115", -2, date_unit::month, 20231115}, {"20240101", 400, date_unit::day, 20250204},
  };
  for (const Case& c : adds) EXPECT_EQ(date_add(sv(c.date), c.amount, c.unit), c.expected) << c.date;
  EXPECT_EQ(date_difference(sv("20240301"), 20240201, date_unit::day), 29);
  EXPECT_EQ(date_difference(sv("20240201"), 20240301, date_unit::day), -29);
  EXPECT_EQ(date_difference(sv("20250110"), 20240105, date_unit::day), 370);
  EXPECT_EQ(date_difference(sv("20250110"), 20240305, date_unit::month), 10);
  // The year numbers are subtracted, 2025 - 2024, although only ten months lie between the dates.
  EXPECT_EQ(date_difference(sv("20250110"), 20240305, date_unit::year), 1);
}

TEST_F(DateTime, Times) {
  // With colons, two parts are minutes and seconds: 12:30 is 750 seconds. Without them, four
  // digits are hours and minutes, so 1230 is 12.5 hours, and two digits are seconds.
  struct Case {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"12:30", 750000},     {"123000", 45000000}, {"1230", 45000000}, {"01:02:03.5", 3723500},
      {"45", 45000},         {"00:00:01.25", 1250},
  };
  for (const Case& c : cases) EXPECT_EQ(time_parse(sv(c.text)), c.expected) << c.text;
  EXPECT_EQ(str(time_format(45000000, 3)), "12:30:00");
  EXPECT_EQ(str(time_format(45000000, 0)), "1230");
  EXPECT_EQ(str(time_format(3723500, 7)), "01:02:03.500");
  // An empty text reads the clock, so only the range can be checked: a day has 86400000
  // milliseconds.
  std::int32_t now = time_parse(sv(""));
  EXPECT_GE(now, 0);
  EXPECT_LT(now, 86400000);
}

TEST_F(DateTime, FieldDisplayAndEntry) {
  spanish();
  // The width picks the form: 8 places leave two for the year, 10 leave four.
  EXPECT_EQ(str(display_value('D', sv("20241231"), 8)), "31-12-24");
  EXPECT_EQ(str(display_value('D', sv("20241231"), 10)), "31-12-2024");
  EXPECT_EQ(str(display_value('F', sv(""), 8)), "        ");
  EXPECT_EQ(str(display_value('L', sv("1"), 3)), "SI ");
  EXPECT_EQ(str(display_value('L', sv("0"), 3)), "NO ");
  EXPECT_EQ(str(display_value('L', sv("x"), 3)), "NO ");
  EXPECT_EQ(str(display_value('L', sv(" "), 3)), "   ");
  EXPECT_EQ(str(display_value('2', sv("1234.5"), 9)), "  1234,50");  // default masks have no grouping
  EXPECT_EQ(str(display_value('A', sv("ab"), 4)), "ab  ");
  EXPECT_EQ(str(normalise_entry('D', sv("31/12/24"), 8)), "20241231");
  EXPECT_EQ(str(normalise_entry('L', sv("si"), 1)), "1");
  EXPECT_EQ(str(normalise_entry('L', sv("N"), 1)), "0");
  EXPECT_EQ(str(normalise_entry('L', sv("Y"), 1)), " ");  // not a Spanish truth character
  EXPECT_EQ(str(normalise_entry('2', sv("12,5"), 8)), "   12.50");
  EXPECT_EQ(str(normalise_entry('N', sv("7"), 4)), "   7");
  // Type C turns the blank and the letter into 0, but an entry of blanks alone stays blank, as the
  // next line shows.
  EXPECT_EQ(str(normalise_entry('C', sv("12 a4"), 5)), "12040");
  EXPECT_EQ(str(normalise_entry('C', sv("  "), 3)), "   ");
  EXPECT_EQ(str(normalise_entry('B', sv("1x2"), 4)), "12  ");
  // A number wider than its field is refused rather than cut.
  EXPECT_EQ(str(normalise_entry('N', sv("123456"), 5)), "<error 168>");
  EXPECT_EQ(str(display_value('N', sv("123456"), 5)), "<error 168>");
  EXPECT_EQ(str(normalise_entry('2', sv("123456"), 8)), "123456.0");  // decimals give way first
  EXPECT_EQ(str(normalise_entry('2', sv("-1234,5"), 8)), "-1234.50");
}

}  // namespace

namespace {

TEST_F(DateTime, MalformedInputsAreInvalidNotErrors) {
  const char* dates[] = {"99/99/9999", "1/1/", "////", "12-", "-", "1.2.3.4", "31/12/123456", "ab/cd/ef", "0/0/0"};
  for (const char* text : dates) {
    StringValue parsed = date_parse(sv(text));
    // Pointer and length are checked apart, because an empty text must still have a pointer.
    ASSERT_NE(parsed.pointer, nullptr) << text;
    EXPECT_EQ(parsed.length, 0) << text;
  }
  EXPECT_EQ(date_add(sv("garbage"), 1, date_unit::day), 0);
  EXPECT_EQ(date_difference(sv(""), 20240101, date_unit::day), 0);
  EXPECT_EQ(time_parse(sv("::::")), 0);
  EXPECT_EQ(time_parse(sv("1:2:3:4")), 3723000);  // parts after the third are ignored
  EXPECT_EQ(str(time_format(-5, 7)), "00:00:00.000");
}

}  // namespace
