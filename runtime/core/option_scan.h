#pragma once
// Options inside texts: «/NAME:value /OTHER=value&THIRD:x», or in zero-separated
// mode a run of zero-terminated «NAME=value» entries. Names match case-sensitively.
#include <cstdint>

#include "runtime/core/string_value.h"
#include "runtime/core/text_scan.h"

namespace option_mode {
constexpr std::uint16_t raw = 0;             // the value as written
constexpr std::uint16_t unquoted = 1;        // without enclosing quotes
constexpr std::uint16_t token = 3;           // token_normalise of the value
constexpr std::uint16_t zero_separated = 4;  // bit: zero-separated entries
}  // namespace option_mode

// Finds the value of option name (tried with ":" then "="): 0 and *span, or 0xFFFF when absent
// (or the code of an error value given).
ResultCode option_locate(StringValue text, StringValue name, bool zero_separated, TextSpan* span);
// The value per mode (raw and unquoted point into text; token is a new text); empty when absent.
StringValue option_value(StringValue text, StringValue name, std::uint16_t mode);
// option_value with mode token.
StringValue option_token(StringValue text, StringValue name);
// Pushes the value (unquoted unless the name holds "%") and returns 0; 0xFFFF when absent.
ResultCode option_push(StringValue text, StringValue name);
