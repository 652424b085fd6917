#pragma once
// Changing texts: case, replacement, filtering, translation, collapsing, overwriting.
// Every result is a new work-stack entry; an error value given is returned unchanged.
#include <cstdint>

#include "runtime/core/string_value.h"

namespace text_case {
constexpr std::uint16_t upper = 1;
constexpr std::uint16_t lower = 2;
}  // namespace text_case

// Copy with a to z upper-cased (mode 1) or A to Z lower-cased (mode 2).
StringValue text_change_case(StringValue text, std::uint16_t mode);
// Every occurrence of pattern replaced, left to right without overlap; quote-aware unless
// plain or the pattern is one quote character. A full work stack records 160 (origin 3).
StringValue text_replace_all(StringValue text, StringValue pattern, StringValue replacement, bool plain);
// Only the bytes that occur in set, in their order.
StringValue text_keep_chars(StringValue text, StringValue set);
// Each byte found at position i of from becomes byte i of to.
StringValue text_translate(StringValue text, StringValue from, StringValue to);
// groups cut into equal pieces (one per replacement byte); piece i becomes byte i.
StringValue text_replace_groups(StringValue text, StringValue groups, StringValue replacements);
// Every run of character cut to one occurrence; quote-aware unless plain.
StringValue text_collapse(StringValue text, char character, bool plain);
// Copies source into target's bytes at offset, cut at target's end; 0 or an error value's code.
ResultCode string_value_write(StringValue target, std::uint16_t offset, StringValue source);
// Copy of text with source written at offset (negative: from the end, clamped at 0), same length.
StringValue text_overwrite(StringValue text, std::int16_t offset, StringValue source);
