/*
 * Reduces typed numbers to machine form and fits values into fixed-width fields. format_field
 * chooses by type letter between number fields, which are right-aligned and lose decimals before
 * they fail, and other texts, which are left-aligned and simply cut. format_number_typed takes the
 * mask route instead and so shows a fixed number of decimals. Results are built as new work stack
 * entries, not in the caller's text.
 */
#include "runtime/expr/number_format.h"

#include <cstring>

#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/locale_format.h"
#include "runtime/expr/mask_format.h"

namespace {

constexpr std::uint16_t kMaxKeptCharacters = 20;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value cut or padded with blanks to width, left- or right-aligned (new entry).
StringValue fit(StringValue value, std::uint16_t width, bool right) {
  StackMark mark = work_stack_mark();
  StringValue out = work_stack_fill(width, ' ');
  if (string_value_code(out)) return out;
  // A value that is too long keeps its leading characters, even when right-aligned.
  std::uint16_t n = value.length < width ? value.length : width;
  char* to = const_cast<char*>(out.pointer) + (right ? width - n : 0);
  if (n) std::memcpy(to, value.pointer, n);
  return work_stack_return(mark, out);
}

// A decimal text rounded half away from zero to the given decimals (new entry).
StringValue round_text(StringValue number, std::uint16_t decimals) {
  StackMark mark = work_stack_mark();
  const char* point = static_cast<const char*>(std::memchr(number.pointer, '.', number.length));
  if (!point) return work_stack_return(mark, number);
  std::uint16_t point_at = static_cast<std::uint16_t>(point - number.pointer);
  std::uint16_t fraction = static_cast<std::uint16_t>(number.length - point_at - 1);
  if (fraction <= decimals) return work_stack_return(mark, number);
  // Room for one more leading digit when a carry runs through all nines.
  if (ResultCode code = work_stack_alloc(static_cast<std::uint16_t>(number.length + 1), 0xFF))
    return string_value_error(code);
  char* out = const_cast<char*>(work_stack_top().pointer);
  out[0] = '0';
  std::memcpy(out + 1, number.pointer, number.length);
  // Length of the result inside out, where everything sits one byte further right than in number.
  // With no decimals the point goes too: "12.345" to one decimal keeps five bytes, "012.3".
  std::uint16_t keep = static_cast<std::uint16_t>(point_at + 1 + (decimals ? decimals + 1 : 0));  // in out
  bool up = out[point_at + 2 + decimals] >= '5';
  if (up) {
    // The carry steps over the point and the sign and can end in the spare zero: "9.96" to one
    // decimal becomes "10.0".
    for (std::int32_t i = keep - 1; i >= 0; --i) {
      if (out[i] == '.' || out[i] == '-') continue;
      if (out[i] == '9') {
        out[i] = '0';
      } else if (is_digit(out[i])) {
        ++out[i];
        up = false;
        break;
      }
    }
  }
  // The spare zero is left out of the result unless a carry has changed it.
  std::uint16_t first = 1;
  if (out[1] == '-' && out[0] != '0') {
    // "-9.9" carried into the spare digit in front of the sign: move the sign to the front.
    out[1] = out[0];
    out[0] = '-';
    first = 0;
  } else if (out[0] != '0') {
    first = 0;
  }
  return work_stack_return(mark, StringValue{out + first, static_cast<std::uint16_t>(keep - first)});
}

StringValue format_number_field(StringValue value, std::uint16_t width) {
  StackMark mark = work_stack_mark();
  value = text_trim(value, trim::both);
  if (value.length > width) {
    const char* point = static_cast<const char*>(std::memchr(value.pointer, '.', value.length));
    std::uint16_t integer = point ? static_cast<std::uint16_t>(point - value.pointer) : value.length;
    if (integer > width) return work_stack_return(mark, string_value_error(rc::data_out_of_bounds));
    // Decimals get what the integer part, its sign and the point leave over: "123.456" in width 6
    // becomes "123.46". In width 4 only the point would fit, so it is rounded to "123".
    std::uint16_t decimals = integer + 1 < width ? static_cast<std::uint16_t>(width - integer - 1) : 0;
    value = round_text(value, decimals);
    if (string_value_code(value)) return work_stack_return(mark, value);
    // Rounding can add a digit: "99.6" in width 2 becomes "100", which no longer fits.
    if (value.length > width) return work_stack_return(mark, string_value_error(rc::data_out_of_bounds));
  }
  return work_stack_return(mark, fit(value, width, true));
}

}  // namespace

StringValue unformat_number(StringValue text) {
  if (string_value_code(text)) return text;
  StackMark mark = work_stack_mark();
  text = text_trim(text, trim::both);
  StringValue accepted = locale_item(1);
  char decimal = locale_decimal_separator();
  ResultCode code = work_stack_alloc(text.length, 0xFF);
  if (code) return string_value_error(code);
  char* out = const_cast<char*>(work_stack_top().pointer);
  std::uint16_t kept = 0;
  for (std::uint16_t i = 0; i < text.length && kept < kMaxKeptCharacters; ++i) {
    char c = text.pointer[i];
    bool is_accepted = c == '.' || c == decimal || (accepted.length && std::memchr(accepted.pointer, c, accepted.length));
    // Reading ends at the first character that is not accepted, so "12 kg" gives "12".
    if (!is_accepted) break;
    if (c == '-' && kept) break;
    // Leading zeros are skipped, also after a minus sign, unless a decimal point follows: "007"
    // gives "7" and "00.5" gives "0.5". A lone "0" therefore gives an empty text.
    if (c == '0' && (kept == 0 || (kept == 1 && out[0] == '-'))) {
      bool before_decimal = i + 1 < text.length && (text.pointer[i + 1] == decimal || text.pointer[i + 1] == '.');
      if (!before_decimal) continue;
    }
    out[kept++] = c == decimal ? '.' : c;
  }
  return work_stack_return(mark, StringValue{out, kept});
}

StringValue format_field(char type, StringValue value, std::uint16_t width) {
  if (string_value_code(value)) return value;
  switch (type) {
    case 'V':
      return work_stack_fill(width, ' ');
    case 'D':
    case 'F':
      // An eight-character date in a six-character field drops its first two characters, not its
      // last two.
      if (width == 6 && value.length == 8) return fit(StringValue{value.pointer + 2, 6}, width, false);
      return fit(value, width, false);
    case 'N':
    case 'L':
      return format_number_field(value, width);
    default:
      if (type < 'A') return format_number_field(value, width);
      return fit(value, width, false);
  }
}

StringValue format_number_typed(char type, StringValue value, std::uint16_t width) {
  if (string_value_code(value)) return value;
  StackMark mark = work_stack_mark();
  // Type "2" in width 6 gives the mask "###.##", so "3.14159" comes out as "  3.14".
  StringValue mask = default_mask(type, width, true);
  if (string_value_code(mask)) return mask;
  return work_stack_return(mark, format_mask(mask, value, mask_option::machine));
}
