/*
 * Does the arithmetic of the scaled number form and moves such numbers to and from the work stack.
 * The push functions bring their input to the current scale and end in number_push, while
 * number_from_top reads the top entry back for number_to_integer. Division by powers of ten goes
 * through rounded_divide, except in round_to_decimals, which adds half a unit first and then
 * truncates.
 */
#include "runtime/core/number_value.h"

#include <cstring>

#include "runtime/core/number_text.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"

namespace {
// Arithmetic that wraps like the machine instead of overflowing into undefined behaviour.
std::int64_t wrap_mul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
// Subtracting as unsigned gives the lowest 64-bit value its true size, 2^63, which a signed
// negation could not hold.
std::uint64_t magnitude(std::int64_t v) { return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v); }

std::int64_t power_of_ten(std::int16_t k) {
  std::int64_t power = 1;
  for (std::int16_t i = 0; i < k; ++i) power = wrap_mul(power, 10);
  return power;
}
}  // namespace

std::int16_t number_precision() {
  const void* element = value_table_get(table::integer_variables, kPrecisionVariable);
  if (!element) return kDefaultPrecision;
  std::int16_t precision;
  // Copies the bytes out, so the element needs no particular alignment.
  std::memcpy(&precision, element, sizeof precision);
  return precision;
}

std::uint16_t number_scale_unit() {
  std::uint16_t unit = 1;
  // The cast keeps 16 bits at each step: 4 decimals give 10000, but 5 give 34464, not 100000.
  for (std::int16_t i = 0, p = number_precision(); i < p; ++i) unit = static_cast<std::uint16_t>(unit * 10u);
  return unit;
}

std::int64_t number_from_value(StringValue value) {
  if (!value.pointer || value.length == 0) return 0;
  if (value.length != 8) return -1;
  std::int64_t n;
  std::memcpy(&n, value.pointer, 8);
  return n;
}

std::int64_t number_from_top() { return number_from_value(work_stack_top()); }

ResultCode number_push(std::int64_t n) {
  ResultCode code = work_stack_alloc(8, 0xFF);
  if (code) return code;
  std::memcpy(const_cast<char*>(work_stack_top().pointer), &n, 8);
  return 0;
}

ResultCode number_push_integer(std::int16_t i) { return number_push(number_scale(i, number_precision())); }

ResultCode number_push_int64(std::int64_t i) {
  char buffer[24];
  std::uint64_t rest = magnitude(i);
  int at = sizeof buffer;
  do {
    buffer[--at] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest);
  if (i < 0) buffer[--at] = '-';
  StringValue digits{buffer + at, static_cast<std::uint16_t>(sizeof buffer - at)};
  return number_push(number_parse(digits));
}

ResultCode number_push_text(StringValue text) {
  // Checked first because number_parse reads an error as 0, and the stack would then hold a
  // plausible number in place of the failure.
  ResultCode code = string_value_code(text);
  if (code) return code;
  return number_push(number_parse(text));
}

ResultCode number_push_truth_text(StringValue text) {
  return number_push(number_scale(text_to_int(text), number_precision()));
}

std::int64_t number_scale(std::int64_t i, std::int16_t k) {
  for (std::int16_t step = 0; step < k; ++step) i = wrap_mul(i, 10);
  return i;
}

std::int64_t number_unscale(std::int64_t n, std::int16_t k) {
  if (k <= 0) return n;
  return rounded_divide(n, power_of_ten(k));
}

std::int16_t number_to_integer() {
  // Higher bits are cut, not clamped: with 2 decimals 7000000 stands for 70000 and returns 4464.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(number_unscale(number_from_top(), number_precision())));
}

// The remainder's size is compared with half the divisor's, and the quotient moves away from zero
// by the sign of the true result: 1250 / 100 gives 13 and -1250 / 100 gives -13.
std::int64_t rounded_divide(std::int64_t a, std::int64_t d) {
  if (d == 0) return 0;
  if (d == -1) return wrap_mul(a, -1);  // the one quotient that does not fit
  std::int64_t q = a / d;
  std::uint64_t r = magnitude(a) % magnitude(d);
  std::uint64_t h = magnitude(d) / 2;
  // For d = 1 the half is 0 and the remainder 0 would pass r >= h, so without h > 0 exact
  // quotients would grow by one.
  if (h > 0 && r >= h) q += (a < 0) == (d < 0) ? 1 : -1;
  return q;
}

std::int64_t round_to_decimals(std::int64_t n, std::int16_t k) {
  std::int16_t p = number_precision();
  if (k == p) return n;
  if (k > p) return number_scale(n, static_cast<std::int16_t>(k - p));
  // Beyond 18 places every 64-bit value rounds to 0 (and the power no longer fits, or wraps to 0).
  if (p - k > 18) return 0;
  std::int64_t r = power_of_ten(static_cast<std::int16_t>(p - k));
  std::int64_t half = r / 2;
  // The half takes the sign of n because the division below truncates toward zero. From 2 decimals
  // to 0, 1250 becomes 1300 and -1250 becomes -1300.
  std::int64_t shifted = wrap_add(n, n < 0 ? -half : half);
  return wrap_mul(shifted / r, r);
}
