/*
 * Treats raw bytes as arrays of equal-sized elements and as a bounded buffer. Sorting works on a
 * copy in a new work-stack entry, while element and buffer writes change the caller's memory
 * directly. Sizes and offsets are checked before memory is touched, except in element_find, which
 * relies on the caller's count and size.
 */
#include "runtime/core/fixed_records.h"

#include <cstring>

#include "runtime/core/text_compare.h"
#include "runtime/core/work_stack.h"

StringValue bytes_sort(StringValue records, std::uint16_t size, std::uint16_t count) {
  if (string_value_code(records)) return records;
  // Cuts count to the whole records present: 10 bytes of size 4 hold 2. This also keeps total
  // within 16 bits for the allocation.
  if (size && records.length / size < count) count = static_cast<std::uint16_t>(records.length / size);
  if (!size) count = 0;
  std::uint32_t total = static_cast<std::uint32_t>(size) * count;
  if (ResultCode code = work_stack_alloc(static_cast<std::uint16_t>(total), 0xFF)) return string_value_error(code);
  StringValue out = work_stack_top();
  char* data = const_cast<char*>(out.pointer);
  if (total) std::memcpy(data, records.pointer, total);
  // Exchange sort stepping back after each exchange: stable, fine for the small counts it sees.
  std::uint16_t i = 1;
  while (i < count) {
    char* before = data + static_cast<std::uint32_t>(i - 1) * size;
    char* here = before + size;
    // Equal records are not exchanged, which keeps their order.
    if (bytes_compare(before, here, size) == 1) {
      for (std::uint16_t b = 0; b < size; ++b) {
        char t = before[b];
        before[b] = here[b];
        here[b] = t;
      }
      // The moved record must meet its new neighbour: 2,3,1 becomes 2,1,3, then the step back
      // gives 1,2,3.
      if (i > 1) --i;
    } else {
      ++i;
    }
  }
  return out;
}

std::uint16_t element_find(const void* array, std::uint16_t count, const void* element, std::uint16_t size) {
  if (!array || !element) return 0xFFFF;
  const char* bytes = static_cast<const char*>(array);
  for (std::uint16_t i = 0; i < count; ++i)
    if (std::memcmp(bytes + static_cast<std::uint32_t>(i) * size, element, size) == 0) return i;
  return 0xFFFF;
}

std::uint16_t element_find_zero(const void* array, std::uint16_t count) {
  static const char zero[4] = {0, 0, 0, 0};
  return element_find(array, count, zero, 4);
}

namespace {
bool element_in_shape(StringValue value, std::uint16_t index, std::uint16_t size) {
  if (!value.pointer || (size != 2 && size != 8)) return false;
  if (value.length % size) return false;
  return index < value.length / size;
}
}  // namespace

std::int64_t value_element_get(StringValue value, std::uint16_t index, std::uint16_t size) {
  // A 2-byte element comes back signed, so it cannot equal 0xFFFF, but an 8-byte element holding
  // 65,535 looks the same as this answer.
  if (!element_in_shape(value, index, size)) return 0xFFFF;
  const char* at = value.pointer + static_cast<std::uint32_t>(index) * size;
  if (size == 2) {
    std::int16_t v;
    // Copied bytewise because the text may not be aligned for the type.
    std::memcpy(&v, at, 2);
    return v;
  }
  std::int64_t v;
  std::memcpy(&v, at, 8);
  return v;
}

ResultCode value_element_set(StringValue value, std::uint16_t index, std::uint16_t size, std::int64_t element) {
  if (!element_in_shape(value, index, size)) return 0xFFFF;
  char* at = const_cast<char*>(value.pointer) + static_cast<std::uint32_t>(index) * size;
  if (size == 2) {
    // Keeps the low 16 bits only: 70,000 is stored as 4,464.
    std::int16_t v = static_cast<std::int16_t>(element);
    std::memcpy(at, &v, 2);
  } else {
    std::memcpy(at, &element, 8);
  }
  return 0;
}

StringValue fixed_buffer_write(FixedBuffer* buffer, StringValue bytes, std::uint16_t offset) {
  if (!buffer) return string_value_error(rc::data_error);
  if (buffer->code) return string_value_error(buffer->code);
  if (ResultCode code = string_value_code(bytes)) return string_value_error(code);
  if (offset == 0xFFFF) offset = buffer->used;
  // Summed in 32 bits so that a large offset plus length cannot wrap past the capacity check.
  std::uint32_t end = static_cast<std::uint32_t>(offset) + bytes.length;
  if (end > buffer->capacity || !buffer->data) {
    buffer->code = rc::buffer_overflow;
    return string_value_error(buffer->code);
  }
  if (bytes.length) std::memmove(buffer->data + offset, bytes.pointer, bytes.length);
  // Overwriting earlier bytes does not shrink used: with 10 used, 4 bytes at offset 2 end at 6 and
  // used stays 10.
  if (end > buffer->used) buffer->used = static_cast<std::uint16_t>(end);
  return StringValue{buffer->data + offset, bytes.length};
}
