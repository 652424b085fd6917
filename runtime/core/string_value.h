#pragma once
// StringValue: a byte pointer and a 16-bit length; a null pointer makes it an
// error value whose length holds the ResultCode.
#include <cstdint>
#include <string_view>

#include "runtime/core/result_code.h"

struct StringValue {
  const char* pointer;
  std::uint16_t length;
};

StringValue string_value_make(const char* pointer, std::uint16_t length);
StringValue string_value_error(ResultCode code);
// From a zero-terminated text; a null text gives {null, 163}.
StringValue string_value_from_text(const char* text);
// 0 for a text, the code for an error value, 0xFFFF for {null, 0}.
ResultCode string_value_code(StringValue value);
// The first value when its length field is non-zero, else the second.
StringValue string_value_pick(StringValue first, StringValue second);
// Part of a value without copying; a negative start counts from the end and takes the rest.
StringValue string_value_slice(StringValue value, std::int16_t start, std::uint16_t count);
// printf-style formatting into a new work-stack entry of at most limit bytes (146 beyond).
StringValue string_value_format(std::uint16_t limit, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

std::int16_t min16(std::int16_t a, std::int16_t b);
std::int16_t max16(std::int16_t a, std::int16_t b);

// Convenience for C++ callers and tests: a value over a literal or view (cut to 16 bits).
inline StringValue sv(std::string_view text) {
  return StringValue{text.data(), static_cast<std::uint16_t>(text.size() > 0xFFFF ? 0xFFFF : text.size())};
}
// The bytes of a text value as a view (empty for an error value).
inline std::string_view sv_view(StringValue value) {
  return value.pointer ? std::string_view(value.pointer, value.length) : std::string_view();
}
