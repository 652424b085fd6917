/*
 * Reads, checks, shifts and formats dates and times. Dates travel as eight-digit YYYYMMDD texts or
 * as the same digits in one integer, and times as milliseconds since midnight. date_parse turns
 * typed text into the eight-digit form, which the formatting and arithmetic functions split and
 * validate again before use. Invalid dates are answered with an empty or blank text, or with 0
 * where the result is a number. The environment's language sets the order of day and month, while
 * system variables set the century of short years and whether an empty date means today.
 */
#include "runtime/expr/date_time.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/core/delimited_list.h"
#include "runtime/core/number_text.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/locale_format.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/environment_store.h"

namespace {

constexpr std::uint16_t kAuxNoToday = 64;  // _AUXSTAT bit: an empty date stays empty
constexpr std::int32_t kDefaultBaseYear = 2000;
constexpr std::int32_t kDefaultPivotYear = 80;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_date_separator(char c) { return c == '-' || c == '.' || c == '/'; }

// Whether the language (environment entry 0/4) writes the day before the month.
bool day_first() {
  // Before the environment store is ready the language counts as empty, which gives day first.
  // Otherwise exactly ES, FR or IT, in either case, puts the day first, and any other text puts
  // the month first.
  StringValue language = env_ready() ? env_read(env::settings, env::langmodule) : sv("");
  if (!language.length) return true;  // the runtime's default language is "ES"
  char a = ascii_upper(language.pointer[0]);
  char b = language.length > 1 ? ascii_upper(language.pointer[1]) : 0;
  if (language.length != 2) return false;
  return (a == 'E' && b == 'S') || (a == 'F' && b == 'R') || (a == 'I' && b == 'T');
}

bool empty_means_today() { return !state_word_test(sysvar::aux_stat, kAuxNoToday); }

// The caller must have checked that all n characters are digits. The longest use is eight digits,
// which fits 32 bits.
std::int32_t read_int(const char* p, std::uint16_t n) {
  std::int32_t v = 0;
  for (std::uint16_t i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
  return v;
}

// An empty text also passes, so callers test the length as well.
bool all_digits(StringValue text) {
  for (std::uint16_t i = 0; i < text.length; ++i)
    if (!is_digit(text.pointer[i])) return false;
  return true;
}

// Year, month and day of a canonical date; false when it is not a valid eight-digit date.
bool split_canonical(StringValue text, std::int32_t* y, std::int32_t* m, std::int32_t* d) {
  if (text.length != 8 || !all_digits(text)) return false;
  *y = read_int(text.pointer, 4);
  *m = read_int(text.pointer + 4, 2);
  *d = read_int(text.pointer + 6, 2);
  return date_valid(*y, *m, *d);
}

// 2024, 3 and 15 give 20240315. Integers packed this way sort in date order.
std::int32_t pack(std::int32_t y, std::int32_t m, std::int32_t d) { return y * 10000 + m * 100 + d; }

StringValue two_digits(std::int32_t v) { return integer_to_text_right(v, 2, '0'); }
// Replaces «[D]», «[M]» and «[Y]» in a pattern (new entry).
StringValue fill_pattern(StringValue pattern, std::int32_t y, std::int32_t m, std::int32_t d, bool short_month) {
  // The pattern is walked twice with the same piece_at, first to measure and then to write. Both
  // walks must agree on each piece, or the writes would not match the allocated length.
  StackMark mark = work_stack_mark();
  StringValue month = locale_month_name(static_cast<std::uint16_t>(m));
  if (short_month && month.length > 3) month.length = 3;
  char day[12], year[12];
  std::snprintf(day, sizeof day, "%02d", static_cast<int>(d % 100));
  std::snprintf(year, sizeof year, "%04d", static_cast<int>(y % 10000));
  auto piece_at = [&](std::uint16_t i, StringValue* piece) {
    // A marker is exactly three characters. Brackets around another letter, or cut off by the end
    // of the pattern, are copied as ordinary text.
    if (i + 2 >= pattern.length || pattern.pointer[i] != '[' || pattern.pointer[i + 2] != ']') return false;
    char what = pattern.pointer[i + 1];
    if (what == 'D') *piece = StringValue{day, 2};
    else if (what == 'M') *piece = month;
    else if (what == 'Y') *piece = StringValue{year, 4};
    else return false;
    return true;
  };
  std::uint32_t length = 0;
  for (std::uint16_t i = 0; i < pattern.length;) {
    StringValue piece{};
    if (piece_at(i, &piece)) {
      length += piece.length;
      i = static_cast<std::uint16_t>(i + 3);
    } else {
      ++length;
      ++i;
    }
  }
  // A long pattern can grow when month names go in, so the length is summed in 32 bits and checked
  // before it is narrowed.
  if (length > 0xFFFF) return string_value_error(rc::string_too_long);
  if (ResultCode code = work_stack_alloc(static_cast<std::uint16_t>(length), 0xFF)) return string_value_error(code);
  char* out = const_cast<char*>(work_stack_top().pointer);
  std::uint32_t at = 0;
  for (std::uint16_t i = 0; i < pattern.length;) {
    StringValue piece{};
    if (piece_at(i, &piece)) {
      if (piece.length) std::memcpy(out + at, piece.pointer, piece.length);
      at += piece.length;
      i = static_cast<std::uint16_t>(i + 3);
    } else {
      out[at++] = pattern.pointer[i++];
    }
  }
  return work_stack_return(mark, StringValue{out, static_cast<std::uint16_t>(length)});
}

}  // namespace

std::int32_t date_month_length(std::int32_t year, std::int32_t month) {
  static const std::int32_t lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Keeps the table index in range; a month outside 1 to 12 has no days.
  if (month < 1 || month > 12) return 0;
  if (month == 2 && year % 4 == 0) return 29;
  return lengths[month - 1];
}

bool date_valid(std::int32_t year, std::int32_t month, std::int32_t day) {
  return year >= 0 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= date_month_length(year, month);
}

std::int32_t expand_year(std::int32_t yy) {
  std::int32_t base = kDefaultBaseYear, pivot = kDefaultPivotYear;
  // The two variables are read only when the table reaches past bkyear; until then the constants
  // apply.
  if (value_table_info(table::integer_variables, 0) > sysvar::bkyear) {
    base = state_word_get(sysvar::byear);
    pivot = state_word_get(sysvar::bkyear);
  }
  // With base 2000 and pivot 80, 79 becomes 2079 and 80 becomes 1980.
  return yy < pivot ? base + yy : base + yy - 100;
}

std::int32_t date_today() {
  std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  // The C library counts years from 1900 and months from 0.
  return pack(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday);
}

StringValue date_from_packed(std::int32_t packed) {
  std::int32_t y = packed / 10000, m = packed / 100 % 100, d = packed % 100;
  // The digits are split and checked as a date, so 20240230 gives the empty text. The callers here
  // rely on this as their validity check.
  if (packed < 0 || !date_valid(y, m, d)) return sv("");
  StackMark mark = work_stack_mark();
  StringValue year = integer_to_text_right(y, 4, '0');
  StringValue month = two_digits(m);
  StringValue day = two_digits(d);
  // The three pieces lie on the work stack until they are copied into the eight-byte result, so
  // all of them must have succeeded first.
  if (string_value_code(year) || string_value_code(month) || string_value_code(day))
    return work_stack_return(mark, string_value_error(rc::out_of_memory));
  if (ResultCode code = work_stack_alloc(8, 0xFF)) return work_stack_return(mark, string_value_error(code));
  char* out = const_cast<char*>(work_stack_top().pointer);
  std::memcpy(out, year.pointer, 4);
  std::memcpy(out + 4, month.pointer, 2);
  std::memcpy(out + 6, day.pointer, 2);
  return work_stack_return(mark, StringValue{out, 8});
}

std::int32_t date_to_packed(StringValue canonical) {
  // Checks the form and not the calendar: "20241399" passes and is returned as a number.
  if (canonical.length != 8 || !all_digits(canonical)) return 0;
  return read_int(canonical.pointer, 8);
}

StringValue date_parse(StringValue text) {
  if (string_value_code(text)) return text;
  text = text_trim(text, trim::both);
  if (!text.length) return empty_means_today() ? date_from_packed(date_today()) : sv("");
  std::uint16_t separators = 0;
  for (std::uint16_t i = 0; i < text.length; ++i) separators += is_date_separator(text.pointer[i]);
  std::int32_t parts[3] = {0, 0, 0};
  std::uint16_t year_length = 0;
  if (!separators) {
    // Without separators, any text that is not six characters long is returned trimmed but
    // unchecked. Eight-digit dates pass through here, and date_format validates them later.
    if (text.length != 6) return work_stack_return(work_stack_mark(), text);
    if (!all_digits(text)) return sv("");
    // Six digits are always read as day, month, year: "150324" gives 15, 3 and 24. The swap for
    // languages that write the month first applies to dates with separators.
    parts[0] = read_int(text.pointer, 2);
    parts[1] = read_int(text.pointer + 2, 2);
    parts[2] = read_int(text.pointer + 4, 2);
    year_length = 2;
  } else {
    std::uint16_t part = 0, digits = 0;
    for (std::uint16_t i = 0; i < text.length && part < 3; ++i) {
      char c = text.pointer[i];
      if (is_date_separator(c)) {
        if (part == 2) return sv("");  // more than three parts
        ++part;
        digits = 0;
        continue;
      }
      // Rejects stray characters and limits a part to four digits, which also keeps the sum small.
      if (!is_digit(c) || digits >= 4) return sv("");
      parts[part] = parts[part] * 10 + (c - '0');
      ++digits;
      if (part == 2) year_length = digits;
    }
    // After this the day is in parts[0] for both orders: "03/15/2024" in a month-first language
    // becomes 15, 3, 2024.
    if (!day_first()) {
      std::int32_t t = parts[0];
      parts[0] = parts[1];
      parts[1] = t;
    }
  }
  // Comes before the zero test below, so that a year written as 00 can become 2000 by default.
  // Years of one, three or four digits are kept as written.
  if (year_length == 2) parts[2] = expand_year(parts[2]);
  // A part that was never written is still 0, so "15/03" ends here.
  if (!parts[0] || !parts[1] || !parts[2]) return sv("");
  return date_from_packed(pack(parts[2], parts[1], parts[0]));
}

std::int32_t date_part(StringValue canonical, std::uint16_t part) {
  if (canonical.length != 8 || !all_digits(canonical)) return 0;
  switch (part) {
    case date_unit::day:
      return read_int(canonical.pointer + 6, 2);
    case date_unit::month:
      return read_int(canonical.pointer + 4, 2);
    case date_unit::year:
      return read_int(canonical.pointer, 4);
    case date_unit::packed:
      return read_int(canonical.pointer, 8);
    default:
      return 0;
  }
}

StringValue date_format(StringValue text, std::uint16_t kind) {
  if (string_value_code(text)) return text;
  StackMark mark = work_stack_mark();
  StringValue date = text;
  if (!date.length && empty_means_today()) date = date_from_packed(date_today());
  std::int32_t y = 0, m = 0, d = 0;
  if (!split_canonical(date, &y, &m, &d)) {
    // An invalid date gives blanks as wide as the formatted date would be, so columns stay
    // aligned. The other kinds give the empty text.
    std::uint16_t blanks = kind == 1 ? 8 : kind == 2 ? 10 : 0;
    return work_stack_return(mark, work_stack_fill(blanks, ' '));
  }
  switch (kind) {
    case 1:
    case 2: {
      bool dmy = day_first();
      std::uint16_t year_digits = kind == 1 ? 2 : 4;
      // For 2024-03-15 with the day first, kind 1 gives "15-03-24" and kind 2 "15-03-2024". The
      // star takes the year's width from year_digits.
      StringValue out = string_value_format(10, "%02d-%02d-%0*d", static_cast<int>(dmy ? d : m),
                                            static_cast<int>(dmy ? m : d), static_cast<int>(year_digits),
                                            static_cast<int>(kind == 1 ? y % 100 : y));
      return work_stack_return(mark, out);
    }
    case 3:
      return work_stack_return(mark, fill_pattern(sv("[M] [Y]"), y, m, d, true));
    case 4: {
      return work_stack_return(mark, fill_pattern(locale_long_date_pattern(), y, m, d, false));
    }
    default:
      return work_stack_return(mark, date);
  }
}

std::int32_t date_add(StringValue canonical, std::int32_t amount, std::uint16_t unit) {
  std::int32_t y = 0, m = 0, d = 0;
  if (!split_canonical(canonical, &y, &m, &d)) return 0;
  // No move can stay inside years 0..9999 beyond these; larger amounts would overflow or take long.
  constexpr std::int32_t kMostYears = 10000, kMostMonths = 12 * kMostYears, kMostDays = 366 * kMostYears;
  if (unit == date_unit::year) {
    if (amount > kMostYears || amount < -kMostYears) return 0;
    y += amount;
    if (y < 0 || y > 9999) return 0;
  } else if (unit == date_unit::month) {
    if (amount > kMostMonths || amount < -kMostMonths) return 0;
    // Months are counted from January of year 0, which makes the year carry plain division.
    // January 2024 minus one month is 24287, so year 2023 and remainder 11, December. A move
    // before the start is held at January of year 0.
    std::int32_t months = y * 12 + (m - 1) + amount;
    if (months < 0) months = 0;
    y = months / 12;
    m = months % 12 + 1;
    if (y > 9999) return 0;
  } else {
    if (amount > kMostDays || amount < -kMostDays) return 0;
    d += amount;
  }
  // A month or year move that lands past the end of its month takes the last day: 31 January 2024
  // plus one month gives 29 February.
  if (unit != date_unit::day && d > date_month_length(y, m)) d = date_month_length(y, m);
  // Carries surplus days forward month by month: 31 January plus 1 day is day 32, which becomes 1
  // February. The month stays within 1 to 12, so its length is never 0 and the loop ends.
  while (d > date_month_length(y, m)) {
    d -= date_month_length(y, m);
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  // Going back, the length of the month just entered is added: 1 March 2024 minus 1 day is day 0,
  // plus 29, so 29 February. Leaving year 0 returns 0.
  while (d < 1) {
    if (--m < 1) {
      m = 12;
      --y;
    }
    if (y < 0) return 0;
    d += date_month_length(y, m);
  }
  if (y > 9999) return 0;
  return pack(y, m, d);
}

std::int32_t date_difference(StringValue canonical, std::int32_t other_packed, std::uint16_t unit) {
  std::int32_t y1 = 0, m1 = 0, d1 = 0;
  // An invalid date on either side gives 0, the same answer as two equal dates, so callers who
  // must tell them apart have to validate first.
  if (!split_canonical(canonical, &y1, &m1, &d1)) return 0;
  std::int32_t y2 = other_packed / 10000, m2 = other_packed / 100 % 100, d2 = other_packed % 100;
  if (other_packed < 0 || !date_valid(y2, m2, d2)) return 0;
  // Years and months compare calendar numbers and ignore the smaller units: 1 January 2024 against
  // 31 December 2023 is one year and also one month.
  if (unit == date_unit::year) return y1 - y2;
  if (unit == date_unit::month) return 12 * (y1 - y2) + (m1 - m2);
  std::int32_t days = d1 - d2 + 365 * (y1 - y2);
  // The lengths of the months between the two are summed from the lower to the higher and then
  // added or subtracted. From 20 January to 10 March 2024 this is -10 + 31 + 29 = 50 days.
  std::int32_t low = m1 < m2 ? m1 : m2, high = m1 < m2 ? m2 : m1;
  std::int32_t months = 0;
  for (std::int32_t m = low; m < high; ++m) months += date_month_length(y1, m);
  return m1 < m2 ? days - months : days + months;
}

std::int32_t time_now() {
  std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  return (local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec) * 1000;
}

std::int32_t time_parse(StringValue text) {
  if (string_value_code(text)) return 0;
  text = text_trim(text, trim::both);
  if (!text.length) return time_now();
  std::int32_t milliseconds = 0;
  const char* point = static_cast<const char*>(std::memchr(text.pointer, '.', text.length));
  StringValue clock = text;
  if (point) {
    clock.length = static_cast<std::uint16_t>(point - text.pointer);
    // The first digit after the point is worth 100 milliseconds, so ".5" is 500. The scale reaches
    // 0 after three digits and later ones are ignored.
    std::int32_t scale = 100;
    for (const char* p = point + 1; p < text.pointer + text.length && scale && is_digit(*p); ++p, scale /= 10)
      milliseconds += (*p - '0') * scale;
  }
  std::int32_t fields[3] = {0, 0, 0};
  std::uint16_t count = 0;
  bool colons = std::memchr(clock.pointer, ':', clock.length) != nullptr;
  // Four or six digits without colons are HHMM or HHMMSS: "0930" gives 34,200,000. Other lengths
  // go on to the general reading, where "45" means 45 seconds.
  if (!colons && (clock.length == 4 || clock.length == 6) && all_digits(clock)) {
    fields[0] = read_int(clock.pointer, 2);
    fields[1] = read_int(clock.pointer + 2, 2);
    fields[2] = clock.length == 6 ? read_int(clock.pointer + 4, 2) : 0;
    return fields[0] * 3600000 + fields[1] * 60000 + fields[2] * 1000 + milliseconds;
  }
  std::int32_t parts[3] = {0, 0, 0};
  for (std::uint16_t i = 0; i < clock.length; ++i) {
    char c = clock.pointer[i];
    if (c == ':') {
      if (count == 2) break;  // parts after «HH:MM:SS» are ignored
      ++count;
      continue;
    }
    // A part stops growing at six digits: more cannot be a time and would overflow.
    if (is_digit(c) && parts[count] < 100000) parts[count] = parts[count] * 10 + (c - '0');
  }
  // «SS», «MM:SS» or «HH:MM:SS»: the last part is always the seconds.
  std::int64_t seconds = parts[count], minutes = count >= 1 ? parts[count - 1] : 0, hours = count >= 2 ? parts[0] : 0;
  // A part can reach 999,999, and that many hours in milliseconds passes 32 bits, so the sum is
  // made in 64 and then capped. Hours are not limited to a day: "25:00:00" gives 90,000,000.
  const std::int64_t total = hours * 3600000 + minutes * 60000 + seconds * 1000 + milliseconds;
  return total > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(total);
}

// Flag 1 adds the colons, 2 the seconds and 4 the milliseconds. 5,025,678 gives "01:23:45.678"
// with flags 7 and "0123" with flags 0. Negative times count as midnight.
StringValue time_format(std::int32_t milliseconds, std::uint16_t flags) {
  if (milliseconds < 0) milliseconds = 0;
  std::int32_t hours = milliseconds / 3600000, minutes = milliseconds / 60000 % 60;
  std::int32_t seconds = milliseconds / 1000 % 60, rest = milliseconds % 1000;
  char buffer[24];
  int n = 0;
  const char* colon = (flags & 1) ? ":" : "";
  // The hours are reduced to two digits, so 100 hours shows as 00. This bounds the text at 12
  // characters, well within the buffer.
  n += std::snprintf(buffer + n, sizeof buffer - n, "%02d%s%02d", static_cast<int>(hours % 100), colon,
                     static_cast<int>(minutes));
  if (flags & 2) n += std::snprintf(buffer + n, sizeof buffer - n, "%s%02d", colon, static_cast<int>(seconds));
  if (flags & 4) n += std::snprintf(buffer + n, sizeof buffer - n, ".%03d", static_cast<int>(rest));
  StackMark mark = work_stack_mark();
  return work_stack_return(mark, StringValue{buffer, static_cast<std::uint16_t>(n)});
}
