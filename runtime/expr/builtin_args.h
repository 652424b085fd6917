#pragma once
// Arguments of a built-in function call. Evaluated arguments are pushed, in order,
// onto environment stack group 35 (an empty argument as the byte 0x1B, which reads
// as missing); the call cuts the group back afterwards. Readers take argument n
// (1-based) by position, so they may be called in any order; text readers copy the
// value onto the work stack, so a later change of the store does not move it.
#include <cstdint>

#include "runtime/core/string_value.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_lexer.h"

constexpr std::uint16_t kBuiltinArgumentGroup = 35;  // the «.fnparm» stack group
constexpr std::uint16_t kBuiltinMaxEvaluated = 16;
constexpr char kMissingArgument = 0x1B;

namespace arg_kind {
constexpr std::uint8_t number = 0;
constexpr std::uint8_t text = 1;
constexpr std::uint8_t missing = 2;
constexpr std::uint8_t raw = 3;  // not evaluated
}  // namespace arg_kind

struct BuiltinArgs {
  const ExpressionToken* token;  // the call
  StringValue raw;               // the text between the parentheses
  std::uint16_t count;           // arguments written
  std::uint16_t evaluated;       // arguments evaluated and pushed
  std::uint16_t base;            // entries of group 35 before the call
  std::uint8_t kinds[kBuiltinMaxEvaluated];
  const StringValue* values;     // the evaluated arguments kept aside (a direct call), null: on group 35
};

// Handler of hook slot 1 for EXEC$: runs name with parameters and pushes its answer on group 30.
using ExecHandler = ResultCode (*)(StringValue name, StringValue parameters);

// 147 when the argument count is outside minimum..maximum.
ResultCode builtin_check_count(const BuiltinArgs* args, std::uint16_t minimum, std::uint16_t maximum);
// Whether argument n was given, evaluated and is not empty.
bool builtin_arg_present(const BuiltinArgs* args, std::uint16_t n);
// Whether argument n is a text (false for numbers and missing arguments).
bool builtin_arg_is_text(const BuiltinArgs* args, std::uint16_t n);
// Argument n rounded to an integer, 16 bits; missing or empty: the default; a text: 128.
ResultCode builtin_arg_integer(const BuiltinArgs* args, std::uint16_t n, std::int16_t fallback, std::int16_t* out);
// As builtin_arg_integer in 32 bits (positions, amounts, sizes).
ResultCode builtin_arg_int32(const BuiltinArgs* args, std::uint16_t n, std::int32_t fallback, std::int32_t* out);
// Argument n in number form; missing or empty: the default; a text: 128.
ResultCode builtin_arg_number(const BuiltinArgs* args, std::uint16_t n, std::int64_t fallback, std::int64_t* out);
// Argument n as a text copied onto the work stack; missing or empty: the default; a number: 128.
ResultCode builtin_arg_text(const BuiltinArgs* args, std::uint16_t n, StringValue fallback, StringValue* out);
// Argument n with its kind, copied onto the work stack (a number as its 8 bytes); missing: the default as a text.
ResultCode builtin_arg_any(const BuiltinArgs* args, std::uint16_t n, StringValue fallback, StringValue* out, bool* is_text);
// builtin_arg_text and builtin_arg_any with the value left where it is stored, not copied: for
// a function that neither writes the store nor evaluates anything while it uses the value.
ResultCode builtin_arg_text_view(const BuiltinArgs* args, std::uint16_t n, StringValue fallback, StringValue* out);
ResultCode builtin_arg_any_view(const BuiltinArgs* args, std::uint16_t n, StringValue fallback, StringValue* out,
                                bool* is_text);
// A number as its display text (new entry, empty for zero), or a text unchanged.
StringValue builtin_display_text(StringValue value, bool is_text);
// The raw (unevaluated) text of argument n; empty when missing.
StringValue builtin_raw_arg(const BuiltinArgs* args, std::uint16_t n);
// Evaluates a prepared text: 0 number or 1 text result on top, or an error (nothing left).
ResultCode builtin_evaluate(StringValue text, bool* is_text);
// Leaves value as the one result above mark with kind text; 0 or the value's code.
ResultCode builtin_result_text(StackMark mark, StringValue value, std::uint16_t* kind);
// Leaves the number n (number form) as the one result above mark; 0 or 145.
ResultCode builtin_result_number(StackMark mark, std::int64_t n, std::uint16_t* kind);
// Leaves the integer i (scaled to number form) as the one result above mark; 0 or 145.
ResultCode builtin_result_integer(StackMark mark, std::int64_t i, std::uint16_t* kind);
