#pragma once
// Dimensioned arrays: names ending in "(" with up to four dimensions. The descriptor
// lives in value table 6 at the array's index in the array list; the data is one pool
// block (owner 10). A declared bound b gives subscripts 0 to b; the last subscript
// varies fastest. Integer elements hold 16 bits, number elements 8 bytes, text
// elements a fixed capacity behind a 2-byte length.
#include <cstdint>

#include "runtime/core/string_value.h"

constexpr std::uint16_t kArrayMaxDimensions = 4;
// Capacity of a text element when the creator gives none.
constexpr std::uint16_t kArrayDefaultTextLength = 64;

struct ArrayDescriptor {
  std::uint16_t element_kind;     // 2, 3 or 6
  std::uint16_t dimension_count;  // 1 to 4
  std::uint32_t element_count;
  std::uint16_t sizes[kArrayMaxDimensions];
  std::uint16_t element_size;  // 2, 8, or 2 + text capacity
  char* data;
};

// Creates the array (bounds per dimension; text_length 0 = default); 0 or 128/147/149/157/145.
ResultCode array_create(StringValue name, const std::int32_t* bounds, std::uint16_t count, std::uint16_t text_length);
// Descriptor of an existing array, null when there is none.
const ArrayDescriptor* array_find(StringValue name);
// Position of an element; 0xFFFFFFFF with 168 recorded when outside the array (or 149 when no array).
std::uint32_t array_element(StringValue name, const std::int32_t* subscripts, std::uint16_t count, ResultCode* code);
// Pushes an element (integers in number form; creates a missing array with the subscripts as bounds).
ResultCode array_read(StringValue name, const std::int32_t* subscripts, std::uint16_t count);
// Stores a value in internal form into an element and pushes it as the result; 149 when no array.
ResultCode array_write(StringValue name, const std::int32_t* subscripts, std::uint16_t count, StringValue value);
// Stores one value into count elements from position first.
ResultCode array_fill(StringValue name, StringValue value, std::uint32_t first, std::uint32_t count);
// Frees every array's data block, last array first (shutdown).
void arrays_free_all();
