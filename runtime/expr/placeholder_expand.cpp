/*
 * Replaces bracketed names in a text by their values, working on the innermost pair first. The
 * loop finds a closing bracket, then the nearest opening one before it, gets the value from
 * placeholder_value and builds a new text around it. The flags decide whether names are looked up
 * in lists first, how values are trimmed and quoted, and whether inserted text is scanned again. A
 * failure releases the work stack to the mark and returns the error instead of a partly expanded
 * text.
 */
#include "runtime/expr/placeholder_expand.h"

#include <cstring>

#include "runtime/core/number_text.h"
#include "runtime/core/option_scan.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/text_scan.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/startup/app_paths.h"
#include "runtime/startup/command_line.h"

namespace {

// Replacements allowed in one expansion with rescanning, so that a value that
// expands to itself cannot loop for ever.
constexpr std::uint32_t kMaxRescans = 4096;

// The value of a placeholder name, pushed as one new entry; {null, code} on failure.
StringValue placeholder_value(StringValue name, std::uint16_t flags, StringValue list) {
  StackMark mark = work_stack_mark();
  bool literal_percent = name.length && name.pointer[name.length - 1] == '%';
  if (flags & expand_flag::from_list) {
    // The caller's list wins over the command line, and that over system variables; a later source
    // is asked only when the earlier one gave an empty text. If none has a value, the name is
    // evaluated as an expression, or gives an empty text when it ends in "%".
    StringValue value = option_token(list, name);
    if (string_value_code(value) == 0 && !value.length) value = command_line_option_by_name(name);
    if (string_value_code(value) == 0 && !value.length) value = system_variable(name);
    if (string_value_code(value) == 0 && value.length) return work_stack_return(mark, value);
    work_stack_release(mark);
    if (literal_percent) return work_stack_return(mark, sv(""));
  } else if (literal_percent) {
    // Without list lookup a name ending in "%" stands for itself, so only its brackets disappear.
    return work_stack_return(mark, name);
  }
  ResultCode code = expression_evaluate(name);
  if (result_is_error(code)) {
    work_stack_release(mark);
    return string_value_error(code);
  }
  StringValue value = work_stack_top();
  bool is_number = code == result_kind::number || (code != result_kind::text && value.length == 8);
  if (is_number) {
    value = number_to_text();
    // A number whose text is empty shows as "0", unless the caller asked to keep it empty.
    if (string_value_code(value) == 0 && !value.length && !(flags & expand_flag::empty_zero)) value = sv("0");
  }
  return work_stack_return(mark, value);
}

}  // namespace

StringValue expand_placeholders(StringValue text, std::uint16_t flags, StringValue list) {
  if (string_value_code(text)) return text;
  StackMark mark = work_stack_mark();
  bool plain = flags & expand_flag::plain_brackets;
  StringValue current = work_stack_return(mark, text);
  if (string_value_code(current)) return current;
  std::uint16_t scan = 0;
  std::uint32_t replacements = 0;
  while (scan < current.length) {
    std::uint16_t close = text_find_char_from(current, ']', scan, plain);
    if (close == kNotFound) break;
    StringValue before{current.pointer + scan, static_cast<std::uint16_t>(close - scan)};
    // Taking the last opening bracket selects the inner pair: in "[A[B]]" the name is B. The outer
    // pair is expanded only with rescan, since otherwise the scan has already passed its opening
    // bracket.
    std::uint16_t open_in = text_find_last_char(before, '[', plain);
    if (open_in == kNotFound) {
      scan = static_cast<std::uint16_t>(close + 1);
      continue;
    }
    // The limit counts replacements in both modes, so a text with more than 4096 placeholders
    // fails even without rescan.
    if (++replacements > kMaxRescans) {
      work_stack_release(mark);
      return string_value_error(rc::loop_failure);
    }
    std::uint16_t open = static_cast<std::uint16_t>(scan + open_in);
    StringValue name{current.pointer + open + 1, static_cast<std::uint16_t>(close - open - 1)};
    StringValue value = placeholder_value(name, flags, list);
    // Trimming comes before quoting, so that the quotes enclose the trimmed value.
    if (string_value_code(value) == 0 && !(flags & expand_flag::no_trim)) value = text_trim(value, trim::both);
    if (string_value_code(value) == 0 && (flags & expand_flag::quote))
      value = text_quote(value, (flags & expand_flag::double_quote) ? '"' : '\'');
    if (ResultCode code = string_value_code(value)) {
      work_stack_release(mark);
      return string_value_error(code);
    }
    std::uint32_t tail = current.length - close - 1u;
    // Added up in 32 bits, because the three parts together can exceed the 16-bit length of a
    // text.
    std::uint32_t length = open + value.length + tail;
    if (length > 0xFFFF) {
      work_stack_release(mark);
      return string_value_error(rc::string_too_long);
    }
    if (ResultCode code = work_stack_alloc(static_cast<std::uint16_t>(length), 0xFF)) {
      work_stack_release(mark);
      return string_value_error(code);
    }
    char* out = const_cast<char*>(work_stack_top().pointer);
    std::memcpy(out, current.pointer, open);
    if (value.length) std::memcpy(out + open, value.pointer, value.length);
    std::memcpy(out + open + value.length, current.pointer + close + 1, tail);
    // The old text had to stay until the new one was built from it. Returning to the mark now
    // leaves one entry, so the stack does not grow with each replacement.
    current = work_stack_return(mark, work_stack_top());
    if (string_value_code(current)) return current;
    // Without rescan the search goes on behind the inserted value, and brackets inside that value
    // stay as they are.
    scan = (flags & expand_flag::rescan) ? 0 : static_cast<std::uint16_t>(open + value.length);
  }
  // Done after the loop, so that the brackets produced here are not taken for placeholders.
  if (flags & expand_flag::escaped_brackets) {
    current = work_stack_return(mark, text_replace_all(current, sv("\\{"), sv("["), true));
    if (string_value_code(current) == 0)
      current = work_stack_return(mark, text_replace_all(current, sv("\\}"), sv("]"), true));
  }
  return current;
}

StringValue expand_dollar(StringValue text, StringValue value) {
  // Only the exact text "[$]" is replaced, with no lookup or evaluation; other bracketed names in
  // the text stay for expand_placeholders.
  return text_replace_all(text, sv("[$]"), value, true);
}
