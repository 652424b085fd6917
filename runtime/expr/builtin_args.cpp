/*
 * Hands a built-in function its arguments by number and takes back its one result. The argument
 * readers ask kind_of what argument n is and fetch its bytes through stored, which hides whether
 * they were kept aside or lie on the stack group. Copying readers leave entries on the work stack,
 * so a function takes a mark before its first read and passes it to a builtin_result function,
 * which clears them.
 */
#include "runtime/expr/builtin_args.h"

#include <cstring>

#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/startup/environment_store.h"

namespace {

// n is not checked here, so callers settle the kind first. With base 4, argument 2 is entry 5 of
// the group, or values[1] when kept aside.
StringValue stored(const BuiltinArgs* args, std::uint16_t n) {
  if (args->values) return args->values[n - 1];
  return env_read(kBuiltinArgumentGroup, static_cast<std::uint16_t>(args->base + n - 1));
}

// A number is stored as 8 bytes, so it never matches and a given zero still counts as present.
bool is_missing_value(StringValue value) {
  return value.length == 0 || (value.length == 1 && value.pointer[0] == kMissingArgument);
}

// With count 3 and evaluated 1, argument 1 has its recorded kind, 2 and 3 are raw, and 0 and 4 are
// missing.
std::uint8_t kind_of(const BuiltinArgs* args, std::uint16_t n) {
  if (n >= 1 && n <= args->evaluated) return args->kinds[n - 1];
  if (n >= 1 && n <= args->count) return arg_kind::raw;
  return arg_kind::missing;
}

}  // namespace

ResultCode builtin_check_count(const BuiltinArgs* args, std::uint16_t minimum, std::uint16_t maximum) {
  return args->count < minimum || args->count > maximum ? rc::syntax_error : 0;
}

bool builtin_arg_present(const BuiltinArgs* args, std::uint16_t n) {
  std::uint8_t kind = kind_of(args, n);
  if (kind == arg_kind::missing) return false;
  if (kind == arg_kind::raw) return builtin_raw_arg(args, n).length != 0;
  return !is_missing_value(stored(args, n));
}

bool builtin_arg_is_text(const BuiltinArgs* args, std::uint16_t n) {
  return kind_of(args, n) == arg_kind::text && builtin_arg_present(args, n);
}

ResultCode builtin_arg_number(const BuiltinArgs* args, std::uint16_t n, std::int64_t fallback, std::int64_t* out) {
  *out = fallback;
  if (!builtin_arg_present(args, n)) return 0;
  // A raw argument is refused like a text, since its characters were never evaluated to a number.
  if (kind_of(args, n) != arg_kind::number) return rc::incompatible_types;
  *out = number_from_value(stored(args, n));
  return 0;
}

ResultCode builtin_arg_int32(const BuiltinArgs* args, std::uint16_t n, std::int32_t fallback, std::int32_t* out) {
  *out = fallback;
  if (!builtin_arg_present(args, n)) return 0;
  std::int64_t number = 0;
  if (ResultCode code = builtin_arg_number(args, n, 0, &number)) return code;
  *out = static_cast<std::int32_t>(number_unscale(number, number_precision()));
  return 0;
}

ResultCode builtin_arg_integer(const BuiltinArgs* args, std::uint16_t n, std::int16_t fallback, std::int16_t* out) {
  std::int32_t wide = fallback;
  // On failure wide still holds the fallback, so *out is set either way.
  ResultCode code = builtin_arg_int32(args, n, fallback, &wide);
  *out = static_cast<std::int16_t>(wide);
  return code;
}

ResultCode builtin_arg_text(const BuiltinArgs* args, std::uint16_t n, StringValue fallback, StringValue* out) {
  *out = fallback;
  if (!builtin_arg_present(args, n)) return 0;
  if (kind_of(args, n) == arg_kind::number) return rc::incompatible_types;
  if (ResultCode code = work_stack_push(stored(args, n))) return code;
  *out = work_stack_top();
  return 0;
}

ResultCode builtin_arg_any(const BuiltinArgs* args, std::uint16_t n, StringValue fallback, StringValue* out, bool* is_text) {
  *out = fallback;
  *is_text = true;
  if (!builtin_arg_present(args, n)) return 0;
  *is_text = kind_of(args, n) == arg_kind::text;
  if (ResultCode code = work_stack_push(stored(args, n))) return code;
  *out = work_stack_top();
  return 0;
}

ResultCode builtin_arg_text_view(const BuiltinArgs* args, std::uint16_t n, StringValue fallback, StringValue* out) {
  *out = fallback;
  const std::uint8_t kind = kind_of(args, n);
  if (kind == arg_kind::missing) return 0;
  if (kind == arg_kind::raw) {
    if (builtin_arg_present(args, n)) *out = stored(args, n);
    return 0;
  }
  const StringValue value = stored(args, n);
  // Missing is settled before the kind, so an empty argument gives the fallback and not a type
  // error.
  if (is_missing_value(value)) return 0;
  if (kind == arg_kind::number) return rc::incompatible_types;
  *out = value;
  return 0;
}

ResultCode builtin_arg_any_view(const BuiltinArgs* args, std::uint16_t n, StringValue fallback, StringValue* out,
                                bool* is_text) {
  *out = fallback;
  *is_text = true;
  const std::uint8_t kind = kind_of(args, n);
  if (kind == arg_kind::missing) return 0;
  if (kind == arg_kind::raw) {
    if (!builtin_arg_present(args, n)) return 0;
    *is_text = false;
    *out = stored(args, n);
    return 0;
  }
  const StringValue value = stored(args, n);
  if (is_missing_value(value)) return 0;
  *is_text = kind == arg_kind::text;
  *out = value;
  return 0;
}

StringValue builtin_display_text(StringValue value, bool is_text) {
  // A value carrying an error code passes through unformatted, so the caller can still test for
  // it.
  if (is_text || string_value_code(value)) return value;
  return number_format(number_from_value(value), number_precision());
}

StringValue builtin_raw_arg(const BuiltinArgs* args, std::uint16_t n) {
  std::uint16_t position = 0;
  StringValue argument = sv("");
  // Arguments can only be found by walking from the start; running out early, or n of 0, gives the
  // empty text.
  for (std::uint16_t i = 1; i <= n; ++i)
    if (!expression_next_argument(args->raw, &position, &argument)) return sv("");
  return argument;
}

ResultCode builtin_evaluate(StringValue text, bool* is_text) {
  StackMark mark = work_stack_mark();
  ResultCode code = expression_evaluate_prepared(text);
  // Codes from 128 up are errors; lower ones leave a usable result and are not passed on to the
  // caller.
  if (code >= 128) {
    work_stack_release(mark);
    return code;
  }
  if (work_stack_mark() == mark) {
    *is_text = false;
    return number_push(0);
  }
  // Under a code that is neither number nor text, an 8-byte value is taken as a number and a
  // 5-byte one as text.
  StringValue value = work_stack_top();
  // An informational result keeps its value; its kind follows from its form.
  *is_text = code == result_kind::text || (code != result_kind::number && value.length != 8);
  // Evaluation may leave several entries; this reduces them to the one the caller expects.
  if (work_stack_mark() != mark + 1) value = work_stack_return(mark, value);
  return string_value_code(value);
}

ResultCode builtin_result_text(StackMark mark, StringValue value, std::uint16_t* kind) {
  *kind = 1;
  if (ResultCode code = string_value_code(value)) {
    work_stack_release(mark);
    return code;
  }
  // Already the one entry above the mark: left as it is.
  if (work_stack_mark() == mark + 1 && work_stack_top().pointer == value.pointer && work_stack_top().length == value.length) {
    return 0;
  }
  // The value may itself lie above the mark, so it is handed over instead of releasing the stack
  // first.
  return string_value_code(work_stack_return(mark, value));
}

ResultCode builtin_result_number(StackMark mark, std::int64_t n, std::uint16_t* kind) {
  *kind = 0;
  // n is held by value, so the copied arguments can go before the push.
  work_stack_release(mark);
  return number_push(n);
}

ResultCode builtin_result_integer(StackMark mark, std::int64_t i, std::uint16_t* kind) {
  *kind = 0;
  work_stack_release(mark);
  return number_push(number_scale(i, number_precision()));
}
