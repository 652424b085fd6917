#pragma once
// Tokens: trimming, quoting, normalising a user-written keyword, and reading a
// token as a 16-bit integer or a truth word ("YES,SI,Y,S,ON").
#include <cstdint>

#include "runtime/core/string_value.h"

namespace trim {
constexpr std::uint16_t left = 1;
constexpr std::uint16_t right = 2;
constexpr std::uint16_t both = 3;
}  // namespace trim

extern const char kTruthWords[];  // "YES,SI,Y,S,ON"

// Removes spaces and tabs on the given sides (1 left, 2 right, 3 both); no copy.
StringValue text_trim(StringValue text, std::uint16_t sides);
// Removes any character of set on the given sides; no copy.
StringValue text_trim_set(StringValue text, std::uint16_t sides, StringValue set);
// Without its enclosing quotes when it has at least 2 bytes and starts and ends with the same quote; no copy.
StringValue text_unquote(StringValue text);
// New work-stack text: c, the text, and c's bracket partner.
StringValue text_enclose(StringValue text, char c);
// Encloses in the preferred quote, else the other one, when the text does not hold it; 163 when it holds both.
StringValue text_quote(StringValue text, char preferred);
// New work-stack text: trimmed; quoted texts lose their quotes and keep case, others are upper-cased.
StringValue token_normalise(StringValue text);
// 1 for a truth word, else the leading decimal integer (blanks and sign allowed), 0 without digits; 16 bits.
std::int16_t text_to_int(StringValue text);
// Whether the upper-cased text is one of "YES,SI,Y,S,ON".
bool is_truth_word(StringValue text);
// ASCII upper-casing of one byte (only a to z change).
char ascii_upper(char c);
