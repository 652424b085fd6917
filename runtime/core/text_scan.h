#pragma once
// Scanning texts for characters, patterns and bracketed parts. A quote-aware
// scan (plain false) skips sections between a quote (' or ") and the next same
// quote, never finds the quote characters themselves, and treats an unclosed
// quote as hiding the rest of the text. Positions are 0-based, 0xFFFF = none.
#include <cstdint>

#include "runtime/core/string_value.h"

// A part of a text: byte offset and length.
struct TextSpan {
  std::uint16_t offset;
  std::uint16_t length;
};

constexpr std::uint16_t kNotFound = 0xFFFF;

// First position of character c.
std::uint16_t text_find_char(StringValue text, char c, bool plain);
// First position of c at or after start (quote state begins fresh at start).
std::uint16_t text_find_char_from(StringValue text, char c, std::uint16_t start, bool plain);
// Smallest position of any character of set.
std::uint16_t text_find_any(StringValue text, StringValue set, bool plain);
// Last position of c, by repeating the forward search behind each hit.
std::uint16_t text_find_last_char(StringValue text, char c, bool plain);
// Last position of any character of set.
std::uint16_t text_find_last_any(StringValue text, StringValue set, bool plain);
// First position of pattern (its first byte found by text_find_char); 0xFFFF when absent.
std::uint16_t text_find_text(StringValue text, StringValue pattern, bool plain);
// First position of pattern at or after start.
std::uint16_t text_find_text_from(StringValue text, StringValue pattern, std::uint16_t start, bool plain);
// Number of non-overlapping occurrences of pattern.
std::uint16_t text_count_text(StringValue text, StringValue pattern, bool plain);
// Closing partner: [ ] ( ) { } < >; any other character is its own partner.
char bracket_partner(char opener);
// Whether text has at least 2 bytes, begins with opener and ends with its partner.
bool text_is_enclosed(StringValue text, char opener);
// The part between the first opener and its matching partner (nesting respected); empty when unbalanced.
StringValue text_bracket_content(StringValue text, char opener, bool plain);
