#pragma once
// The expression evaluator: statements separated by ";" or ",", evaluated left to right,
// each re-scanned on every call. The result of the last statement is left as the work
// stack's top entry.
#include <cstdint>

#include "runtime/core/string_value.h"

// Result kinds of expression_evaluate.
namespace result_kind {
constexpr ResultCode number = 0;
constexpr ResultCode text = 1;
}  // namespace result_kind

// The application's function behind the names starting with "_" called with arguments («_APP$(3)»):
// (name, first integer argument) -> text.
using ApplicationFunction = StringValue (*)(StringValue name, std::int16_t argument);
// Installs the application function (null removes it: such a call gives the empty value of its kind).
void expression_set_application_function(ApplicationFunction function);

// Evaluates all statements; 0 number / 1 text result on top, or an informational code
// other than 123, or an error (recorded, origin 11, failing text appended to the detail).
ResultCode expression_evaluate(StringValue text);
// As expression_evaluate for a text that is already prepared (no spaces, no macros).
ResultCode expression_evaluate_prepared(StringValue text);
// 1 for an empty text or a non-zero number result, 0 for zero or a text; codes >= 122 as they are.
ResultCode expression_condition(StringValue text);
// The result rounded to an integer; a text result or an error gives 0.
std::int16_t expression_integer(StringValue text);
// The result as a display text (numbers formatted with _PRECIS decimals), or {null, code}.
StringValue expression_text(StringValue text);
// Evaluates for the side effects; the code when 128 or more, else 0. The work stack is left as it was.
ResultCode expression_execute(StringValue text);
