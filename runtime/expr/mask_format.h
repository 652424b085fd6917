#pragma once
// Display masks built from the placeholders "\?#0", default masks of field types.
#include <cstdint>

#include "runtime/core/string_value.h"

namespace mask_option {
constexpr std::uint16_t text = 0;     // force the text rules
constexpr std::uint16_t machine = 1;  // force the numeric rules with machine separators
constexpr std::uint16_t automatic = 255;
}  // namespace mask_option

// The value formatted by the mask (numeric or text rules by option).
StringValue format_mask(StringValue mask, StringValue value, std::uint16_t option);
// The width repeated in the type's mask character, with the decimal point of a digit type.
StringValue default_mask(char type, std::uint16_t width, bool machine);
// A mask («\…», «#…», «0…», with the «,.n» rewrite) or a type letter and width.
StringValue mask_from_spec(StringValue spec);
// The mask with «,.n» rewritten to its decimals (unchanged without «,.n»).
StringValue mask_variable_decimals(StringValue mask);
