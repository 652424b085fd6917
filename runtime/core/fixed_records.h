#pragma once
// Fixed-size records and buffers: sorting, element search, typed elements, bounded writes.
#include <cstdint>

#include "runtime/core/string_value.h"

// A bounded write buffer; once code is set every further write is refused.
struct FixedBuffer {
  ResultCode code;
  std::uint16_t capacity;
  char* data;
  std::uint16_t used;
};

// Sorted copy (new entry) of count records of size bytes, ascending, stable.
StringValue bytes_sort(StringValue records, std::uint16_t size, std::uint16_t count);
// Index of the first of count elements of size bytes equal to element; 0xFFFF when none.
std::uint16_t element_find(const void* array, std::uint16_t count, const void* element, std::uint16_t size);
// Index of the first 4-byte element that is 0; 0xFFFF when none.
std::uint16_t element_find_zero(const void* array, std::uint16_t count);
// Element index of a value read as 2-byte (signed) or 8-byte elements; 0xFFFF when out of shape.
std::int64_t value_element_get(StringValue value, std::uint16_t index, std::uint16_t size);
// Writes element index in place; 0, or 0xFFFF when out of shape.
ResultCode value_element_set(StringValue value, std::uint16_t index, std::uint16_t size, std::int64_t element);
// Writes bytes at offset (0xFFFF: at the end); 153 past the capacity. The written part or an error.
StringValue fixed_buffer_write(FixedBuffer* buffer, StringValue bytes, std::uint16_t offset);
