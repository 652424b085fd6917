#pragma once
// Typed numbers and fixed-width field texts.
#include <cstdint>

#include "runtime/core/string_value.h"

// A typed number reduced to machine form ("." decimal point, no grouping).
StringValue unformat_number(StringValue text);
// A value shown in a width by its field type letter ("V", "A", "D", "N" …); 168 when it cannot fit.
StringValue format_field(char type, StringValue value, std::uint16_t width);
// A number text through the default mask of a digit type and width, machine separators.
StringValue format_number_typed(char type, StringValue value, std::uint16_t width);
