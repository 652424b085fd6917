/*
 * Orders two texts by their bytes and joins texts on the work stack. An error value in either main
 * operand is dealt with first, before bytes are compared or the stack is touched. text_pair is
 * text_join with a stricter check in front.
 */
#include "runtime/core/text_compare.h"

#include <cstring>

#include "runtime/core/work_stack.h"

std::uint16_t bytes_compare(const void* a, const void* b, std::uint16_t n) {
  if (!a || !b) return rc::out_of_bounds;
  int order = n ? std::memcmp(a, b, n) : 0;
  if (order > 0) return 1;
  if (order < 0) return 0xFFFF;
  return 0;
}

std::uint16_t text_compare(StringValue a, StringValue b) {
  if (ResultCode code = string_value_code(a)) return code;
  if (ResultCode code = string_value_code(b)) return code;
  // AB against ABC finds two equal bytes, and then the shorter AB is less.
  std::uint16_t common = a.length < b.length ? a.length : b.length;
  std::uint16_t order = bytes_compare(a.pointer, b.pointer, common);
  if (order) return order;
  if (a.length > b.length) return 1;
  if (a.length < b.length) return 0xFFFF;
  return 0;
}

StringValue text_join(StringValue first, StringValue separator, StringValue second) {
  if (string_value_code(first)) return first;
  if (string_value_code(second)) return second;
  StackMark mark = work_stack_mark();
  // With both sides non-empty, A, a comma and B first become "A," as an intermediate entry and
  // then "A,B". An empty side leaves no stray separator.
  if (first.length && second.length) {
    if (ResultCode code = work_stack_concat(first, separator)) {
      work_stack_release(mark);
      return string_value_error(code);
    }
    first = work_stack_top();
  }
  if (ResultCode code = work_stack_concat(first, second)) {
    work_stack_release(mark);
    return string_value_error(code);
  }
  return work_stack_return(mark, work_stack_top());
}

StringValue text_pair(StringValue key, StringValue value) {
  // text_join would return the bare key for an empty value, so both lengths are checked here.
  if (string_value_code(key) || string_value_code(value) || !key.length || !value.length)
    return string_value_error(rc::data_error);
  return text_join(key, sv("="), value);
}
