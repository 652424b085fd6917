#pragma once
// The operators of the expression language on evaluated values, shared by the scan and by
// compiled statement programs so that both compute exactly the same.
#include <cstdint>

#include "runtime/core/string_value.h"
#include "runtime/core/work_stack.h"

// The numeric column of the operator table (op numbers of expression_lexer.h) on two numbers in
// number form: 0 with *result, 155 when the result leaves the number form (a division by zero
// is 0), 147 for an operator without a numeric meaning.
ResultCode expression_apply_numbers(std::uint16_t number, std::int64_t a, std::int64_t b, std::int64_t* result);
// The text column on the two texts on top of the stack (left the entry above mark, right the
// top): "+" leaves the joined text, a comparison the truth as a number, both as the one entry
// above mark; 147 for another operator, 145/146 when the result does not fit.
ResultCode expression_apply_texts(std::uint16_t number, StackMark mark, StringValue left, StringValue right);
// Pushes what an integer variable keeps of value (a whole 16-bit number in number form).
ResultCode expression_push_as_integer(StringValue value);
