#pragma once
// Whole-text comparison and joining.
#include <cstdint>

#include "runtime/core/string_value.h"

// Compares n bytes as unsigned: 1, 0xFFFF (less) or 0; 159 when either pointer is null.
std::uint16_t bytes_compare(const void* a, const void* b, std::uint16_t n);
// Common length by bytes_compare, then the longer is greater; or the code of an error value.
std::uint16_t text_compare(StringValue a, StringValue b);
// first + separator + second when both are non-empty, else first + second (new entry).
StringValue text_join(StringValue first, StringValue separator, StringValue second);
// key + "=" + value when both are non-empty, else {null, 163}.
StringValue text_pair(StringValue key, StringValue value);
