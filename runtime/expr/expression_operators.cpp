// The operators of the expression language on evaluated values: the numeric column of the
// operator table, text comparison and joining, and an integer variable's stored value.
#include "runtime/expr/expression_operators.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/core/number_value.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_lexer.h"
#include "runtime/expr/variables.h"
#include "runtime/expr/system_variables.h"

namespace {

constexpr std::uint16_t kNoWildcardBit = 128;  // bit of _AUXSTAT that turns "==" wildcards off

bool text_contains_upper(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return true;
  if (needle.size() > haystack.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    std::size_t j = 0;
    while (j < needle.size() && ascii_upper(haystack[i + j]) == ascii_upper(needle[j])) ++j;
    if (j == needle.size()) return true;
  }
  return false;
}

int compare_texts(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool wildcard_equal(std::string_view left, std::string_view right) {
  const std::size_t star = right.find('*');
  if (star == std::string_view::npos) return false;
  if (star != 0) {
    const std::string_view prefix = right.substr(0, star);
    if (left.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (ascii_upper(left[i]) != ascii_upper(prefix[i])) return false;
    }
    return true;
  }
  std::size_t next = right.find('*', 1);
  if (next == std::string_view::npos) next = right.size();
  return text_contains_upper(left, right.substr(1, next - 1));
}

using Wide = __int128;

// rounded_divide on 128 bits: a / d rounded half away from zero; 0 when d is 0.
Wide wide_rounded_divide(Wide a, Wide d) {
  if (d == 0) return 0;
  // Operands within 64 bits take the machine's own division; the rounding is the same.
  if (a >= INT64_MIN && a <= INT64_MAX && d > INT64_MIN && d <= INT64_MAX && d != -1) {
    const auto a64 = static_cast<std::int64_t>(a), d64 = static_cast<std::int64_t>(d);
    std::int64_t q = a64 / d64;
    const std::int64_t r = a64 % d64 < 0 ? -(a64 % d64) : a64 % d64;
    const std::int64_t h = (d64 < 0 ? -d64 : d64) / 2;
    if (h > 0 && r >= h) q += ((a64 < 0) == (d64 < 0)) ? 1 : -1;
    return q;
  }
  Wide q = a / d;
  const Wide r = a % d < 0 ? -(a % d) : a % d;
  const Wide h = (d < 0 ? -d : d) / 2;
  if (h > 0 && r >= h) q += ((a < 0) == (d < 0)) ? 1 : -1;
  return q;
}

// Stores a wide result when it fits the number form; 155 when it does not.
ResultCode narrow(Wide value, std::int64_t* result) {
  if (value > INT64_MAX || value < INT64_MIN) return rc::calculation_error;
  *result = static_cast<std::int64_t>(value);
  return 0;
}

// Joins the two texts on top of the stack into one entry at the left one's place.
ResultCode concat_in_place(StackMark mark, StringValue left, StringValue right) {
  const std::uint32_t total = static_cast<std::uint32_t>(left.length) + right.length;
  if (total > 0xFFFF) return rc::string_too_long;
  if (total == 0) {
    work_stack_release(mark);
    return work_stack_push(sv(""));
  }
  if (work_stack_entry(static_cast<StackMark>(mark + 1)).pointer == left.pointer) {
    work_stack_release(mark);
    const ResultCode code = work_stack_alloc(static_cast<std::uint16_t>(total), 0xFF);
    if (code != 0) return code;
    char* out = const_cast<char*>(work_stack_top().pointer);
    // out == left.pointer, and right lies behind left: a forward move is safe.
    if (right.length) std::memmove(out + left.length, right.pointer, right.length);
    return 0;
  }
  ResultCode code = work_stack_concat(left, right);
  if (code == 0 && string_value_code(work_stack_return(mark, work_stack_top())) != 0) code = rc::out_of_memory;
  return code;
}

}  // namespace

// The numeric column of the operator table. Products and quotients are formed on 128 bits, so
// only a result outside the number form fails, with 155 (a division by zero stays 0).
ResultCode expression_apply_numbers(std::uint16_t number, std::int64_t a, std::int64_t b, std::int64_t* result) {
  const std::int64_t s = number_scale_unit();
  const std::int64_t truth = s;
  const Wide wa = a, wb = b, ws = s;
  // The 16-bit scale is 0 from _PRECIS 16 on; the integer part then counts as 0.
  auto whole = [s](std::int64_t v) -> std::int64_t { return s == 0 ? 0 : v / s; };
  switch (number) {
    case op::multiply: {
      // A product within 64 bits is divided there, rounding as wide_rounded_divide does.
      std::int64_t product = 0;
      if (s > 0 && !__builtin_mul_overflow(a, b, &product)) {
        std::int64_t q = product / s;
        const std::int64_t r = product % s;
        if (s / 2 > 0 && (r < 0 ? -r : r) >= s / 2) q += product < 0 ? -1 : 1;
        *result = q;
        return 0;
      }
      return narrow(wide_rounded_divide(wa * wb, ws), result);
    }
    case op::divide: return narrow(b == 0 ? 0 : wide_rounded_divide(wa * ws, wb), result);
    case op::percent: return narrow(wide_rounded_divide(wide_rounded_divide(wa * wb, 100), ws), result);
    case op::less_percent: return narrow(wa - wide_rounded_divide(wide_rounded_divide(wa * wb, 100), ws), result);
    case op::round: {
      // Beyond 18 decimals either way the scale no longer fits 64 bits.
      std::int64_t n = whole(b);
      n = n < -16 ? -16 : n > 18 ? 18 : n;
      *result = round_to_decimals(a, static_cast<std::int16_t>(n));
      break;
    }
    case op::plus: return narrow(wa + wb, result);
    case op::minus: return narrow(wa - wb, result);
    case op::greater: *result = a > b ? truth : 0; break;
    case op::less: *result = a < b ? truth : 0; break;
    case op::equal: *result = a == b ? truth : 0; break;
    case op::greater_equal: *result = a >= b ? truth : 0; break;
    case op::less_equal: *result = a <= b ? truth : 0; break;
    case op::not_equal: *result = a != b ? truth : 0; break;
    case op::bit_and: return narrow(Wide{whole(a) & whole(b)} * ws, result);
    case op::bit_or:
    case op::at: {
      const std::int64_t ia = whole(a), ib = whole(b);
      if ((ia & ib) != 0) {
        *result = 0;
        break;
      }
      return narrow(Wide{ia | ib} * ws, result);
    }
    case op::logical_and: *result = a != 0 && b != 0 ? truth : 0; break;
    case op::logical_or: *result = a != 0 || b != 0 ? truth : 0; break;
    case op::at_at: {
      const std::int64_t ia = whole(a), ib = whole(b);
      *result = (ia != 0 || ib != 0) && (ia & ib) == 0 ? truth : 0;
      break;
    }
    default: return rc::syntax_error;
  }
  return 0;
}

ResultCode expression_apply_texts(std::uint16_t number, StackMark mark, StringValue left, StringValue right) {
  const std::string_view a = sv_view(left), b = sv_view(right);
  bool truth = false;
  switch (number) {
    case op::plus: return concat_in_place(mark, left, right);
    case op::greater: truth = compare_texts(a, b) > 0; break;
    case op::less: truth = compare_texts(a, b) < 0; break;
    case op::greater_equal: truth = compare_texts(a, b) >= 0; break;
    case op::less_equal: truth = compare_texts(a, b) <= 0; break;
    case op::not_equal: truth = compare_texts(a, b) != 0; break;
    case op::equal:
      truth = compare_texts(a, b) == 0 ||
              (!state_word_test(sysvar::aux_stat, kNoWildcardBit) && wildcard_equal(a, b));
      break;
    default: return rc::syntax_error;
  }
  work_stack_release(mark);
  return number_push(truth ? number_scale_unit() : 0);
}

// An integer variable keeps a whole 16-bit number: the statement's value is the value as stored
// («N%=2.7» is 3, not 2.7). Pushes it.
ResultCode expression_push_as_integer(StringValue value) {
  const std::int64_t s = number_scale_unit();
  if (s == 0) return work_stack_push(value);
  const auto whole = static_cast<std::int16_t>(rounded_divide(number_from_value(value), s));
  return number_push(static_cast<std::int64_t>(whole) * s);
}
