#pragma once
// The evaluator's call-out to the built-in functions. The scanner numbers a name
// followed by "(" with builtin_lookup; the evaluator runs the call with builtin_call.
// Both are provided by the built-in functions module (builtin*.cpp). The call reads its
// raw arguments through expression_call_arguments and expression_next_argument
// (expression_lexer.h) and evaluates them with expression_evaluate_prepared
// (expression_evaluate.h): the argument text is already prepared.
#include <cstdint>

#include "runtime/expr/expression_lexer.h"

// 1-based position of a name in the built-in list (exact, then upper-cased); 0 when none.
std::uint16_t builtin_lookup(StringValue name);
// Runs built-in number for the call in token: leaves exactly one result entry above the
// caller's mark and sets *kind to 0 (number) or 1 (text); returns 0 or an informational
// code (the result is then valid), or an error (no result is left).
ResultCode builtin_call(std::uint16_t number, const ExpressionToken* token, std::uint16_t* kind);
// The arguments of a call's raw argument text: the first 16 into arguments, *count all of them.
void builtin_split_arguments(StringValue raw, StringValue* arguments, std::uint16_t* count);
// builtin_call with the arguments already split by builtin_split_arguments (a compiled statement
// keeps them): the same checks, evaluation, call and result.
ResultCode builtin_call_split(std::uint16_t number, const ExpressionToken* token, const StringValue* arguments,
                              std::uint16_t count, std::uint16_t* kind);
// Whether a call of built-in number with this raw argument text may keep its arguments aside
// instead of on group 35: the function reads them only through the argument readers, and nothing
// in the arguments can see the store (no "_", "{", "=", and no call but of such functions).
bool builtin_direct_possible(std::uint16_t number, StringValue raw_arguments);
// builtin_call_split for a call builtin_direct_possible allows: the same results, codes and store
// (see builtin_direct.cpp).
ResultCode builtin_call_direct(std::uint16_t number, const ExpressionToken* token, const StringValue* arguments,
                               std::uint16_t count, std::uint16_t* kind);
