#pragma once
// Decimal texts of numbers and integers: reading a decimal text into the number
// form, the display text of a number, integers in any radix.
#include <cstdint>

#include "runtime/core/string_value.h"

// The number form (p decimals) of a decimal text («15D2» = 1500, «12.345» = 12.35); errors give 0.
std::int64_t number_parse(StringValue text);
// True when number_parse reads the text within the 64-bit number form (the literal is not cut or wrapped).
bool number_text_fits(StringValue text);
// New work-stack text of n with c decimals, trailing decimal zeros dropped (1250, 2 = «12.5»; 0, 2 = «»).
StringValue number_format(std::int64_t n, std::int16_t decimals);
// The text of number_format written into out when it fits its room bytes; its length either way.
std::uint32_t number_format_to(char* out, std::uint32_t room, std::int64_t n, std::int16_t decimals);
// number_format of the top of the stack with p decimals.
StringValue number_to_text();
// New text of i in radix 2..36 (digits 0-9 then A-Z), "-" for negatives; 163 for another radix.
StringValue integer_to_text(std::int32_t i, std::uint16_t radix);
// New text of i in decimal, right-aligned in width characters, filled on the left with fill.
StringValue integer_to_text_right(std::int32_t i, std::uint16_t width, char fill);
// The leading decimal integer (blanks and sign allowed) as 64 bits, 0 without digits.
std::int64_t text_to_int64(StringValue text);
