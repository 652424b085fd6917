// Built-in functions on numbers, dates, times and masks: FN#VALN, FN$DATE, FN$MASK, TIME$.
#include <cstring>

#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/expr/builtin_table.h"
#include "runtime/expr/date_time.h"
#include "runtime/expr/mask_format.h"
#include "runtime/expr/number_format.h"

namespace {

// Bit of the flags argument that changes how the input is read: FN$DATE then parses a text even
// without separators, TIME$ takes it as a count. The low seven bits choose the output format, so
// 0x83 is format 3 with the alternative input.
constexpr std::uint16_t kAlternativeInput = 0x80;
const char kInvalidDate[] = "0";  // formats as an invalid date (blanks or the empty text)

bool has_date_separator(StringValue text) {
  for (std::uint16_t i = 0; i < text.length; ++i) {
    char c = text.pointer[i];
    if (c == '-' || c == '.' || c == '/') return true;
  }
  return false;
}

// A typed date as canonical text; an invalid typed date stays invalid (never "today").
StringValue parse_date_text(StringValue text, bool always) {
  // A text without a separator is taken to be canonical already and goes through unparsed, unless
  // always is set; the empty text is never parsed.
  if (!text.length || (!always && !has_date_separator(text))) return text;
  StringValue date = date_parse(text);
  if (string_value_code(date) == 0 && !date.length) return sv(kInvalidDate);
  return date;
}

}  // namespace

// The first letter of argument 2, in either case, picks the work: N reads a number and ignores
// argument 3, while D, M, Y and V read a date and return a part, a difference or a shifted date,
// depending on argument 3.
ResultCode builtin_valn(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue text, type;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &text)) return code;
  if (ResultCode code = builtin_arg_text(args, 2, sv("N"), &type)) return code;
  char letter = type.length ? type.pointer[0] : 'N';
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter == 'N') return builtin_result_number(mark, number_parse(unformat_number(text)), kind);
  const char* units = "DMYV";
  const char* found = std::strchr(units, letter);
  // strchr also finds the terminating zero of units, so a zero letter needs its own test or it
  // would index one past the end of unit_of.
  if (!letter || !found) {
    work_stack_release(mark);
    return rc::syntax_error;
  }
  // Runs parallel to units: Y is at index 2, and so is date_unit::year.
  static const std::uint16_t unit_of[] = {date_unit::day, date_unit::month, date_unit::year, date_unit::packed};
  std::uint16_t unit = unit_of[found - units];
  // A packed date is a form and not a length of time, so with V the arithmetic on argument 3
  // counts in days.
  std::uint16_t step = unit == date_unit::packed ? date_unit::day : unit;
  StringValue date = date_parse(text);
  if (ResultCode code = string_value_code(date)) return code;
  if (args->count < 3 || !builtin_arg_present(args, 3))
    return builtin_result_integer(mark, date_part(date, unit), kind);
  // The kind of argument 3 decides: a text is a second date to compare with, a number is an amount
  // to add to the first.
  if (builtin_arg_is_text(args, 3)) {
    StringValue other;
    if (ResultCode code = builtin_arg_text(args, 3, sv(""), &other)) return code;
    std::int32_t packed = date_to_packed(date_parse(other));
    return builtin_result_integer(mark, date_difference(date, packed, step), kind);
  }
  std::int32_t amount = 0;
  if (ResultCode code = builtin_arg_int32(args, 3, 0, &amount)) return code;
  return builtin_result_integer(mark, date_add(date, amount, step), kind);
}

ResultCode builtin_date(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  std::int16_t flags = 0;
  if (ResultCode code = builtin_arg_integer(args, 2, 0, &flags)) return code;
  StringValue value;
  bool is_text = true;
  if (ResultCode code = builtin_arg_any(args, 1, sv(""), &value, &is_text)) return code;
  StringValue date;
  if (!is_text) {
    // A numeric argument is a packed date in number form, so it is brought back to a plain integer
    // before conversion.
    std::int64_t packed = number_unscale(number_from_value(value), number_precision());
    date = date_from_packed(static_cast<std::int32_t>(packed));
    // An empty conversion result is replaced as in parse_date_text, so numbers and texts that give
    // no date are formatted alike.
    if (string_value_code(date) == 0 && !date.length) date = sv(kInvalidDate);
  } else {
    date = parse_date_text(value, (flags & kAlternativeInput) != 0);
  }
  if (ResultCode code = string_value_code(date)) return code;
  return builtin_result_text(mark, date_format(date, static_cast<std::uint16_t>(flags & 0x7F)), kind);
}

ResultCode builtin_mask(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue mask, value;
  bool is_text = true;
  std::int16_t option = mask_option::automatic;
  // Neither the store nor an expression is touched here: the arguments are read where they are.
  if (ResultCode code = builtin_arg_text_view(args, 1, sv(""), &mask)) return code;
  if (ResultCode code = builtin_arg_any_view(args, 2, sv(""), &value, &is_text)) return code;
  // Reading the option pushes nothing and writes nothing to the store, so the two views taken
  // above stay valid.
  if (ResultCode code = builtin_arg_integer(args, 3, mask_option::automatic, &option)) return code;
  // A number's display text is formed aside when it is short, so the result is the first entry.
  char shown[48];
  // The returned length can exceed the buffer; a number needing 60 characters fails the test below
  // and is formatted on the work stack instead. shown must outlive the format_mask call, because
  // value may point into it.
  const std::uint32_t length = is_text ? 0 : number_format_to(shown, sizeof shown, number_from_value(value), number_precision());
  if (!is_text && string_value_code(value) == 0 && length <= sizeof shown) {
    value = string_value_make(shown, static_cast<std::uint16_t>(length));
  } else {
    value = builtin_display_text(value, is_text);
  }
  return builtin_result_text(mark, format_mask(mask, value, static_cast<std::uint16_t>(option)), kind);
}

ResultCode builtin_time(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue text;
  std::int16_t flags = 0;
  // A numeric first argument is refused as an incompatible type, so even a count of milliseconds
  // has to arrive as text.
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &text)) return code;
  if (ResultCode code = builtin_arg_integer(args, 2, 0, &flags)) return code;
  std::int32_t milliseconds = 0;
  // With the bit set, "1500" means one and a half seconds; an empty text still goes to time_parse,
  // whatever the bit says.
  if ((flags & kAlternativeInput) && text.length)
    milliseconds = static_cast<std::int32_t>(text_to_int64(text));  // a count of milliseconds
  else
    milliseconds = time_parse(text);
  return builtin_result_text(mark, time_format(milliseconds, static_cast<std::uint16_t>(flags & 0x7F)), kind);
}
