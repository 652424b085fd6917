#include "runtime/core/number_text.h"

#include <cstring>

#include "runtime/core/number_value.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

constexpr std::uint16_t kMaxDigits = 20;  // characters of a decimal text used by number_parse

// Writes the decimal digits of magnitude at the end of buffer; returns the first position.
int write_digits(char* buffer, int end, std::uint64_t magnitude) {
  // The loop body runs before the test, so 0 still gives one digit.
  do {
    buffer[--end] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  return end;
}

// Pushes bytes as the one new entry and returns it.
StringValue push_text(const char* bytes, std::uint16_t length) {
  StackMark mark = work_stack_mark();
  return work_stack_return(mark, StringValue{bytes, length});
}
}  // namespace

// Stops at the first character that is not a digit, so trailing text is ignored.
std::int64_t text_to_int64(StringValue text) {
  if (!text.pointer) return 0;
  std::uint16_t i = 0;
  while (i < text.length && is_blank(text.pointer[i])) ++i;
  bool negative = false;
  if (i < text.length && (text.pointer[i] == '-' || text.pointer[i] == '+')) negative = text.pointer[i++] == '-';
  std::uint64_t value = 0;
  for (; i < text.length && is_digit(text.pointer[i]); ++i) value = value * 10u + static_cast<std::uint64_t>(text.pointer[i] - '0');
  // Negating in unsigned arithmetic lets the lowest value through: the digits 9223372036854775808
  // with a minus sign give exactly -2^63.
  return static_cast<std::int64_t>(negative ? 0 - value : value);
}

// With 2 decimals «12.345» gathers 12345 with one extra digit, and 12345 / 10 rounds to 1235.
// «15D2» reads as 1500 and gathers 150000.
std::int64_t number_parse(StringValue text) {
  if (!text.pointer) return 0;
  std::int16_t precision = number_precision();
  if (precision < 0) precision = 0;
  StringValue trimmed = text_trim(text, trim::both);

  // «15D2»: the part before "D" followed by as many zeros as the count behind it.
  std::uint32_t body = trimmed.length;
  std::uint32_t zeros = 0;
  if (const void* d = trimmed.length ? std::memchr(trimmed.pointer, 'D', trimmed.length) : nullptr) {
    body = static_cast<std::uint32_t>(static_cast<const char*>(d) - trimmed.pointer);
    std::int16_t count = text_to_int(StringValue{trimmed.pointer + body + 1, static_cast<std::uint16_t>(trimmed.length - body - 1)});
    // A zero or negative count adds no zeros; the text before the «D» is then read as it stands.
    zeros = count > 0 ? static_cast<std::uint32_t>(count) : 0;
  }
  // Positions from body on read as '0', so the added zeros need no buffer of their own.
  auto at = [&](std::uint32_t i) { return i < body ? trimmed.pointer[i] : '0'; };
  std::uint32_t end = body + zeros;

  // Sign and integer digits, then exactly p fraction digits, then the extra ones, 20 characters at most.
  char digits[kMaxDigits];
  std::uint16_t used = 0;
  auto append = [&](char c) {
    // The sign takes one of the 20 places too. Characters past the limit are dropped, and the
    // result tells the loop over the extra digits to stop.
    if (used >= kMaxDigits) return false;
    digits[used++] = c;
    return true;
  };
  std::uint32_t i = 0;
  if (i < end && (at(i) == '-' || at(i) == '+')) append(at(i++));
  while (i < end && is_digit(at(i))) append(at(i++));
  std::uint32_t fraction = i, fraction_end = i;
  if (i < end && at(i) == '.') {
    fraction = fraction_end = i + 1;
    while (fraction_end < end && is_digit(at(fraction_end))) ++fraction_end;
  }
  std::uint32_t next = fraction;
  // Missing decimals are filled with zeros so that the scale is right: with 2 decimals «7.5»
  // gathers 750 and «7» gathers 700.
  for (std::int16_t k = 0; k < precision; ++k) append(next < fraction_end ? at(next++) : '0');
  std::int16_t extra = 0;
  while (next < fraction_end && append(at(next++))) ++extra;

  std::int64_t value = text_to_int64(StringValue{digits, used});
  if (extra > 0) {
    std::int64_t divisor = 1;
    // The divisor has one factor of ten per extra digit actually stored, so digits that found no
    // room do not shift the result.
    for (std::int16_t k = 0; k < extra; ++k) divisor *= 10;
    value = rounded_divide(value, divisor);
  }
  return value;
}

// Checks the size of the integer digits together with the p fraction digits; decimals beyond those
// are not looked at. The «D» and sign handling must stay in step with number_parse.
bool number_text_fits(StringValue text) {
  // A null text counts as fitting because number_parse reads it as 0.
  if (!text.pointer) return true;
  std::int16_t precision = number_precision();
  if (precision < 0) precision = 0;
  StringValue trimmed = text_trim(text, trim::both);
  std::uint32_t body = trimmed.length;
  std::uint32_t zeros = 0;
  if (const void* d = trimmed.length ? std::memchr(trimmed.pointer, 'D', trimmed.length) : nullptr) {
    body = static_cast<std::uint32_t>(static_cast<const char*>(d) - trimmed.pointer);
    std::int16_t count = text_to_int(StringValue{trimmed.pointer + body + 1, static_cast<std::uint16_t>(trimmed.length - body - 1)});
    zeros = count > 0 ? static_cast<std::uint32_t>(count) : 0;
  }
  auto at = [&](std::uint32_t i) { return i < body ? trimmed.pointer[i] : '0'; };
  const std::uint32_t end = body + zeros;
  std::uint32_t i = 0;
  bool negative = false;
  if (i < end && (at(i) == '-' || at(i) == '+')) negative = at(i++) == '-';
  // The integer digits and the p fraction digits, as number_parse joins them.
  const std::uint64_t limit = negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;
  std::uint64_t value = 0;
  auto add = [&](char c) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value itself cannot wrap. After 922337203685477580 a further 8
    // is refused for a positive number, whose bound here is 922337203685477579, but accepted for a
    // negative one, whose bound is 922337203685477580.
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
    return true;
  };
  while (i < end && is_digit(at(i)))
    if (!add(at(i++))) return false;
  // Without a point next starts at end, so the loop below adds zeros alone.
  std::uint32_t next = i < end && at(i) == '.' ? i + 1 : end;
  for (std::int16_t k = 0; k < precision; ++k)
    if (!add(next < end && is_digit(at(next)) ? at(next++) : '0')) return false;
  return true;
}

std::uint32_t number_format_to(char* out, std::uint32_t room, std::int64_t n, std::int16_t decimals) {
  std::uint32_t c = decimals > 0 ? static_cast<std::uint32_t>(decimals) : 0;
  char buffer[24];
  std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  int first = write_digits(buffer, sizeof buffer, magnitude);
  std::uint32_t written = static_cast<std::uint32_t>(sizeof buffer - first);

  // The digit string: zeros behind the sign up to c digits, then the written digits.
  std::uint32_t pad = written < c ? c - written : 0;
  std::uint32_t count = pad + written;
  auto digit = [&](std::uint32_t j) { return j < pad ? '0' : buffer[first + (j - pad)]; };
  // Trailing zeros go, at most c of them, each taking one decimal.
  while (c > 0 && count > 0 && digit(count - 1) == '0') {
    --count;
    --c;
  }

  std::uint32_t length = (n < 0 ? 1u : 0u) + count + (c > 0 ? 1u : 0u);
  if (length > room) return length;
  if (n < 0) *out++ = '-';
  for (std::uint32_t j = 0; j < count; ++j) {
    if (c > 0 && j == count - c) *out++ = '.';
    *out++ = digit(j);
  }
  return length;
}

StringValue number_format(std::int64_t n, std::int16_t decimals) {
  char text[64];
  const std::uint32_t length = number_format_to(text, sizeof text, n, decimals);
  StackMark mark = work_stack_mark();
  if (length > 0xFFFF || work_stack_alloc(static_cast<std::uint16_t>(length), 0xFF)) {
    work_stack_release(mark);
    return string_value_error(rc::out_of_memory);
  }
  StringValue result = work_stack_top();
  char* out = const_cast<char*>(result.pointer);
  if (length <= sizeof text) {
    if (length) std::memcpy(out, text, length);
  } else {
    number_format_to(out, length, n, decimals);
  }
  return result;
}

StringValue number_to_text() { return number_format(number_from_top(), number_precision()); }

StringValue integer_to_text(std::int32_t i, std::uint16_t radix) {
  if (radix < 2 || radix > 36) return string_value_error(rc::data_error);
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Radix 2 needs the most room: 32 digits and a sign.
  char buffer[34];
  int at = sizeof buffer;
  std::uint32_t magnitude = i < 0 ? 0u - static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(i);
  do {
    buffer[--at] = kDigits[magnitude % radix];
    magnitude /= radix;
  } while (magnitude);
  if (i < 0) buffer[--at] = '-';
  return push_text(buffer + at, static_cast<std::uint16_t>(sizeof buffer - at));
}

// A text already as wide as the field is returned uncut: 12345 in width 3 stays «12345». The fill
// goes before the sign, so -5 in width 4 with '0' gives «00-5».
StringValue integer_to_text_right(std::int32_t i, std::uint16_t width, char fill) {
  StackMark mark = work_stack_mark();
  StringValue digits = integer_to_text(i, 10);
  if (!digits.pointer || digits.length >= width) return digits;
  StringValue padded = work_stack_fill(width, static_cast<std::uint8_t>(fill));
  if (!padded.pointer) {
    // The mark was taken before the digits were pushed, so this drops them as well.
    work_stack_release(mark);
    return padded;
  }
  std::memcpy(const_cast<char*>(padded.pointer) + (width - digits.length), digits.pointer, digits.length);
  return work_stack_return(mark, padded);
}
