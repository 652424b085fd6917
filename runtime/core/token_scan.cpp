/*
 * Cleans up short words and reads them as keywords, numbers or yes/no values. Trimming and
 * unquoting return views into the given bytes, whereas enclosing, quoting and normalising write a
 * new work-stack entry. token_normalise chains the steps: it trims, unquotes, copies and then
 * upper-cases the copy if no quotes were removed. text_to_int asks for a truth word before it
 * looks for digits.
 */
#include "runtime/core/token_scan.h"

#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/text_scan.h"
#include "runtime/core/work_stack.h"

// is_truth_word refuses more than 3 bytes and has a 3-byte buffer, so a longer word added here
// would need both raised.
const char kTruthWords[] = "YES,SI,Y,S,ON";

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_quote(char c) { return c == '\'' || c == '"'; }

template <typename Strip>
StringValue trim_with(StringValue text, std::uint16_t sides, Strip strip) {
  if (!text.pointer) return text;
  std::uint16_t from = 0;
  std::uint16_t to = text.length;
  // sides is a bit mask, so 3 runs both loops. The from and to limits let an all-blank text end as
  // an empty one.
  if (sides & trim::left)
    while (from < to && strip(text.pointer[from])) ++from;
  if (sides & trim::right)
    while (to > from && strip(text.pointer[to - 1])) --to;
  return StringValue{text.pointer + from, static_cast<std::uint16_t>(to - from)};
}

bool contains(StringValue text, char c) { return text.length && std::memchr(text.pointer, c, text.length); }
}  // namespace

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

StringValue text_trim(StringValue text, std::uint16_t sides) { return trim_with(text, sides, is_blank); }

StringValue text_trim_set(StringValue text, std::uint16_t sides, StringValue set) {
  if (!set.pointer) return text;
  return trim_with(text, sides, [set](char c) { return contains(set, c); });
}

StringValue text_unquote(StringValue text) {
  if (!text.pointer || text.length < 2) return text;
  char first = text.pointer[0];
  if (!is_quote(first) || text.pointer[text.length - 1] != first) return text;
  return StringValue{text.pointer + 1, static_cast<std::uint16_t>(text.length - 2)};
}

StringValue text_enclose(StringValue text, char c) {
  ResultCode code = string_value_code(text);
  if (code) return string_value_error(code);
  // Two bytes are added, so 65,533 is the longest text whose result still fits a 16-bit length.
  if (text.length > 0xFFFF - 2) return string_value_error(rc::string_too_long);
  StackMark mark = work_stack_mark();
  code = work_stack_alloc(static_cast<std::uint16_t>(text.length + 2), 0xFF);
  if (code) {
    work_stack_release(mark);
    return string_value_error(code);
  }
  StringValue out = work_stack_top();
  char* bytes = const_cast<char*>(out.pointer);
  bytes[0] = c;
  if (text.length) std::memmove(bytes + 1, text.pointer, text.length);
  bytes[text.length + 1] = bracket_partner(c);
  return out;
}

StringValue text_quote(StringValue text, char preferred) {
  ResultCode code = string_value_code(text);
  if (code) return string_value_error(code);
  if (!contains(text, preferred)) return text_enclose(text, preferred);
  // The text it's with a preferred single quote is enclosed in double quotes. Nothing is escaped,
  // which is why a text holding both kinds ends in data_error.
  char other = preferred == '"' ? '\'' : '"';
  if (!contains(text, other)) return text_enclose(text, other);
  return string_value_error(rc::data_error);
}

StringValue token_normalise(StringValue text) {
  ResultCode code = string_value_code(text);
  if (code) return string_value_error(code);
  StackMark mark = work_stack_mark();
  StringValue trimmed = text_trim(text, trim::both);
  StringValue unquoted = text_unquote(trimmed);
  // Upper-casing needs a copy of its own, or it would change the caller's bytes.
  StringValue out = work_stack_return(mark, unquoted);
  // text_unquote moves the pointer by one when it removes quotes, so equal pointers mean an
  // unquoted word: yes becomes YES, while 'Yes' becomes Yes.
  if (out.pointer && unquoted.pointer == trimmed.pointer) {
    char* bytes = const_cast<char*>(out.pointer);
    for (std::uint16_t i = 0; i < out.length; ++i) bytes[i] = ascii_upper(bytes[i]);
  }
  return out;
}

bool is_truth_word(StringValue text) {
  if (!text.pointer || text.length == 0 || text.length > 3) return false;
  char upper[3];
  for (std::uint16_t i = 0; i < text.length; ++i) upper[i] = ascii_upper(text.pointer[i]);
  return list_find(sv(kTruthWords), ',', StringValue{upper, text.length}) != 0;
}

std::int16_t text_to_int(StringValue text) {
  if (!text.pointer) return 0;
  // The text is tested untrimmed: yes gives 1, but with a blank in front it is 4 bytes long, fails
  // the test and gives 0 for lack of digits.
  if (is_truth_word(text)) return 1;
  std::uint16_t i = 0;
  while (i < text.length && is_blank(text.pointer[i])) ++i;
  bool negative = false;
  if (i < text.length && (text.pointer[i] == '-' || text.pointer[i] == '+')) negative = text.pointer[i++] == '-';
  // Unsigned arithmetic wraps on overflow, and the final casts keep the low 16 bits: 70000 gives
  // 4464 and 40000 gives -25536. Reading stops at the first non-digit, so 12abc gives 12.
  std::uint32_t value = 0;
  for (; i < text.length && text.pointer[i] >= '0' && text.pointer[i] <= '9'; ++i)
    value = value * 10u + static_cast<std::uint32_t>(text.pointer[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}
