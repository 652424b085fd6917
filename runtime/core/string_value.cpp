/*
 * Builds and reads StringValue, which carries either bytes or a result code in the same two
 * fields. Picking and slicing only choose pointers and lengths, so their results live as long as
 * the bytes behind them. Formatting instead needs room on the work stack and leaves its text there
 * as the top entry.
 */
#include "runtime/core/string_value.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"

StringValue string_value_make(const char* pointer, std::uint16_t length) {
  return StringValue{pointer, length};
}

StringValue string_value_error(ResultCode code) { return StringValue{nullptr, code}; }

StringValue string_value_from_text(const char* text) {
  if (!text) return string_value_error(rc::data_error);
  return StringValue{text, static_cast<std::uint16_t>(std::strlen(text))};
}

ResultCode string_value_code(StringValue value) {
  if (value.pointer) return 0;
  return value.length ? value.length : rc::nothing;
}

// Only the length decides: an empty first text gives way, but a first error value with a non-zero
// code is returned even when second is a text.
StringValue string_value_pick(StringValue first, StringValue second) {
  return first.length ? first : second;
}

StringValue string_value_slice(StringValue value, std::int16_t start, std::uint16_t count) {
  if (!value.pointer) return value;
  std::int32_t from = start;
  std::int32_t take = count;
  // A negative start ignores count: -3 on ABCDE gives from 2 and take 3, so CDE. One reaching
  // before the text, such as -9, gives the whole text.
  if (from < 0) {
    from = value.length + from;
    if (from < 0) from = 0;
    take = value.length - from;
  }
  if (from + take > value.length) take = from > value.length ? 0 : value.length - from;
  if (from > value.length) from = value.length;
  return StringValue{value.pointer + from, static_cast<std::uint16_t>(take)};
}

StringValue string_value_format(std::uint16_t limit, const char* format, ...) {
  StackMark mark = work_stack_mark();
  // One byte more for the zero vsnprintf writes, added in 32 bits because 65,535 plus 1 would wrap
  // to 0 in 16.
  std::uint32_t size = static_cast<std::uint32_t>(limit) + 1;
  if (size > 0xFFFF) size = 0xFFFF;
  ResultCode code = work_stack_alloc(static_cast<std::uint16_t>(size), 0xFF);
  if (code) return string_value_error(code);
  char* buffer = const_cast<char*>(work_stack_top().pointer);
  va_list args;
  va_start(args, format);
  int written = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  // A buffer cut to 65,535 bytes holds one byte less than the limit allows.
  if (written < 0 || static_cast<std::uint32_t>(written) > limit || static_cast<std::uint32_t>(written) >= size) {
    work_stack_release(mark);
    record_error(1, origin::format_strings, rc::string_too_long, rc::string_too_long);
    return string_value_error(rc::string_too_long);
  }
  // Shrink the entry to the text actually written.
  work_stack_release(mark);
  // The closing zero falls outside the shortened entry, so readers must go by the length.
  work_stack_alloc(static_cast<std::uint16_t>(written), 0xFF);
  return work_stack_top();
}

std::int16_t min16(std::int16_t a, std::int16_t b) { return a < b ? a : b; }
std::int16_t max16(std::int16_t a, std::int16_t b) { return a > b ? a : b; }
