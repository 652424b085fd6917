#pragma once
// How screens show stored field values and how typed texts become stored values.
#include <cstdint>

#include "runtime/core/string_value.h"

// The display text of a stored value of a field type (width 0xFFFF: no final fit).
StringValue display_value(char type, StringValue stored, std::uint16_t width);
// The stored value of a typed text of a field type (width 0xFFFF: no final fit).
StringValue normalise_entry(char type, StringValue typed, std::uint16_t width);
