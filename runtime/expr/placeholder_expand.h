#pragma once
// Placeholder expansion: «[NAME]» in a text replaced by the value of NAME.
#include <cstdint>

#include "runtime/core/string_value.h"

namespace expand_flag {
constexpr std::uint16_t plain_brackets = 0x1;   // quotes do not hide brackets
constexpr std::uint16_t no_trim = 0x2;          // values are not trimmed
constexpr std::uint16_t from_list = 0x4;        // list, command line, process environment first
constexpr std::uint16_t empty_zero = 0x10;      // a number with an empty display text inserts nothing
constexpr std::uint16_t quote = 0x20;           // values quoted with text_quote
constexpr std::uint16_t double_quote = 0x40;    // ... preferring the double quote
constexpr std::uint16_t rescan = 0x80;          // scan again from the start after each replacement
constexpr std::uint16_t escaped_brackets = 0x100;  // afterwards "\{" becomes "[" and "\}" becomes "]"
constexpr std::uint16_t screen = 0x1;           // module start lines and screens
constexpr std::uint16_t template_list = 0x15;   // templates with a parameter list
}  // namespace expand_flag

// The text with every «[NAME]» replaced by its value, or {null, code} when a value fails.
StringValue expand_placeholders(StringValue text, std::uint16_t flags, StringValue list);
// Every «[$]» replaced by value (plain search).
StringValue expand_dollar(StringValue text, StringValue value);
