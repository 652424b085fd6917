/*
 * Finds a named option in a text and delivers its value. option_locate builds the name plus
 * separator on the work stack, lets find_option search for it, and reports the value as an offset
 * and length in the caller's text. option_value and option_push then cut that span out and treat
 * its quotes as asked.
 */
#include "runtime/core/option_scan.h"

#include <cstring>

#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"

namespace {
const char kEmpty[] = "";

bool is_boundary(char c, bool zero_separated) {
  if (zero_separated) return c == 0;
  return c == ':' || c == ' ' || c == '&' || c == '/' || c == 0;
}

// Finds «name» + separator at a boundary; the offset of the value or kNotFound.
std::uint16_t find_option(StringValue text, StringValue pattern, bool zero_separated) {
  // A match inside a longer name is skipped and the search resumes one character on: for NAME in
  // «/XNAME:1 /NAME:2» the match at 2 follows an X, the one at 10 follows a slash, and the value
  // starts at 15.
  for (std::uint16_t at = text_find_text(text, pattern, zero_separated); at != kNotFound;
       at = text_find_text_from(text, pattern, static_cast<std::uint16_t>(at + 1), zero_separated)) {
    if (at == 0 || is_boundary(text.pointer[at - 1], zero_separated))
      return static_cast<std::uint16_t>(at + pattern.length);
  }
  return kNotFound;
}
}  // namespace

ResultCode option_locate(StringValue text, StringValue name, bool zero_separated, TextSpan* span) {
  ResultCode code = string_value_code(text);
  if (!code) code = string_value_code(name);
  if (code) return code;
  StackMark mark = work_stack_mark();
  std::uint16_t start = kNotFound;
  // The whole text is searched with ':' before '=' is tried, so «NAME=1 NAME:2» yields 2.
  for (char separator : {':', '='}) {
    code = work_stack_concat(name, StringValue{&separator, 1});
    if (code) return code;  // nothing was pushed
    start = find_option(text, work_stack_top(), zero_separated);
    // The pattern must stay on the stack until the search is done; start is an offset into text
    // and outlives it.
    work_stack_release(mark);
    if (start != kNotFound) break;
  }
  if (start == kNotFound) return kNotFound;
  StringValue rest{text.pointer + start, static_cast<std::uint16_t>(text.length - start)};
  std::uint16_t end = zero_separated ? text_find_char(rest, 0, true) : text_find_any(rest, sv(": &/"), false);
  span->offset = start;
  span->length = end == kNotFound ? rest.length : end;
  return 0;
}

StringValue option_value(StringValue text, StringValue name, std::uint16_t mode) {
  TextSpan span{0, 0};
  ResultCode code = option_locate(text, name, (mode & option_mode::zero_separated) != 0, &span);
  if (code == kNotFound) return StringValue{kEmpty, 0};
  if (code) return string_value_error(code);
  StringValue value{text.pointer + span.offset, span.length};
  // Token mode contains the unquoted bit, so it has to be tested first, with both bits compared.
  if ((mode & option_mode::token) == option_mode::token) return token_normalise(value);
  if (mode & option_mode::unquoted) return text_unquote(value);
  return value;
}

StringValue option_token(StringValue text, StringValue name) { return option_value(text, name, option_mode::token); }

ResultCode option_push(StringValue text, StringValue name) {
  TextSpan span{0, 0};
  ResultCode code = option_locate(text, name, false, &span);
  if (code) return code;
  StringValue value{text.pointer + span.offset, span.length};
  bool keep_quotes = name.length && std::memchr(name.pointer, '%', name.length);
  return work_stack_push(keep_quotes ? value : text_unquote(value));
}
