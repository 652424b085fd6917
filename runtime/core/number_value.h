#pragma once
// Number form: the one numeric type, a signed 64-bit integer holding the value
// times 10^p, p = _PRECIS (integer system variable 32) read at every use. On the
// work stack a number is exactly 8 bytes, little-endian.
#include <cstdint>

#include "runtime/core/string_value.h"

constexpr std::uint16_t kPrecisionVariable = 32;  // index of _PRECIS among the integer variables
constexpr std::int16_t kDefaultPrecision = 2;

// Current p: integer variable 32 (value table 7), 2 while the variables do not exist yet.
std::int16_t number_precision();
// The scale s = 10^p as the expression operators compute it (a 16-bit product of p tens).
std::uint16_t number_scale_unit();
// A value as a number: length 0 reads 0, length 8 its integer, any other length -1; errors 0.
std::int64_t number_from_value(StringValue value);
// number_from_value of work_stack_top.
std::int64_t number_from_top();
// Pushes the 8 bytes of n; 0 or 145.
ResultCode number_push(std::int64_t n);
// Pushes i * 10^p.
ResultCode number_push_integer(std::int16_t i);
// Pushes i * 10^p for a 64-bit integer (through its decimal text).
ResultCode number_push_int64(std::int64_t i);
// Pushes number_parse(text); an error value pushes nothing and returns its code.
ResultCode number_push_text(StringValue text);
// Pushes text_to_int(text) * 10^p ("SI" pushes 1).
ResultCode number_push_truth_text(StringValue text);
// i * 10^k (k <= 0 leaves i).
std::int64_t number_scale(std::int64_t i, std::int16_t k);
// n / 10^k with rounded_divide.
std::int64_t number_unscale(std::int64_t n, std::int16_t k);
// number_unscale(number_from_top(), p), low 16 bits.
std::int16_t number_to_integer();
// a / d rounded half away from zero (odd d: from (d - 1) / 2 on); 0 when d is 0.
std::int64_t rounded_divide(std::int64_t a, std::int64_t d);
// n (p decimals) rounded to k decimals half away from zero, keeping the scale; k > p multiplies.
std::int64_t round_to_decimals(std::int64_t n, std::int16_t k);
