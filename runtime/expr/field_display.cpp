/*
 * Turns stored field values into screen text and typed text back into stored form, choosing the
 * steps by a one-letter field type. Both directions fold the type with effective_type and then
 * branch into dates, logicals, numbers, digit texts and other text; branches that do not return
 * early end in finish, which fits the result to the width. Numbers run through a default mask,
 * with locale separators on the way out and machine separators on the way in. An error value given
 * as input comes back unchanged.
 */
#include "runtime/expr/field_display.h"

#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/date_time.h"
#include "runtime/expr/locale_format.h"
#include "runtime/expr/mask_format.h"
#include "runtime/expr/number_format.h"

namespace {

constexpr std::uint16_t kNoFit = 0xFFFF;

// Letters below "A" other than the digit types count as "N".
char effective_type(char type) {
  if (type >= '1' && type <= '9') return type;
  return type < 'A' ? 'N' : type;
}

bool is_number_type(char type) { return type == 'N' || (type >= '1' && type <= '9'); }

// Whether the integer part (digits and sign) of a machine number text fits the width; a
// mask would otherwise drop the leading digits without a word.
bool integer_part_fits(StringValue number, std::uint16_t width) {
  std::uint16_t integer = 0;
  for (std::uint16_t i = 0; i < number.length && number.pointer[i] != '.'; ++i) {
    char c = number.pointer[i];
    // The sign needs a place as well: "-123.45" counts 4 and so fails a width of 3.
    if ((c >= '0' && c <= '9') || c == '-') ++integer;
  }
  return integer <= width;
}

StringValue finish(char type, StringValue value, std::uint16_t width) {
  if (width == kNoFit || string_value_code(value)) return value;
  return format_field(type, value, width);
}

// The word for a stored logical character: "1" yes, blank unset, anything else no.
StringValue logical_word(StringValue stored) {
  std::uint16_t item = 2;
  if (stored.length && stored.pointer[0] == '1') item = 3;
  if (!stored.length || stored.pointer[0] == ' ') item = 1;
  // The item number is a position in this comma list. With the built-in words "  ,NO,YES" a stored
  // "1" takes item 3, YES.
  StringValue words = locale_item(3);
  return list_item(words, ',', item);
}

}  // namespace

StringValue display_value(char type, StringValue stored, std::uint16_t width) {
  if (string_value_code(stored)) return stored;
  StackMark mark = work_stack_mark();
  type = effective_type(type);
  StringValue out = stored;
  // Only widths 8 and 10 have a date form. Any other width gives blanks, and kNoFit gives an empty
  // text.
  if (type == 'D' || type == 'F') {
    if (type == 'F' && !stored.length)
      out = work_stack_fill(width == kNoFit ? 0 : width, ' ');
    else if (width == 8)
      out = date_format(stored, 1);
    else if (width == 10)
      out = date_format(stored, 2);
    else
      out = work_stack_fill(width == kNoFit ? 0 : width, ' ');
  } else if (type == 'L') {
    out = logical_word(stored);
    // Fitted as "A" because format_field treats "L" as a number: YES in width 2 is cut to "YE"
    // here, but would be an out-of-bounds error there.
    if (width != kNoFit) out = format_field('A', out, width);
    return work_stack_return(mark, out);
  } else if (is_number_type(type)) {
    std::uint16_t mask_width = width == kNoFit ? stored.length : width;
    // Tested against the whole width, not the mask's integer places, because format_mask gives up
    // decimals for digits. Type "2" in width 6 has the mask "###.##", yet "12345.6" still comes
    // out as " 12346".
    if (!integer_part_fits(text_trim(stored, trim::both), mask_width))
      return work_stack_return(mark, string_value_error(rc::data_out_of_bounds));
    StringValue mask = default_mask(type, mask_width, true);
    out = format_mask(mask, stored, mask_option::automatic);
    if (width == kNoFit || string_value_code(out)) return work_stack_return(mark, out);
    return work_stack_return(mark, format_field('A', out, width));
  } else if (type == 'B' || type == 'C') {
    out = format_field(type, stored, width == kNoFit ? stored.length : width);
  } else if (width != kNoFit && width != stored.length) {
    out = format_field(type, stored, width);
  }
  return work_stack_return(mark, finish(type, out, width));
}

StringValue normalise_entry(char type, StringValue typed, std::uint16_t width) {
  if (string_value_code(typed)) return typed;
  StackMark mark = work_stack_mark();
  type = effective_type(type);
  StringValue out = typed;
  if (type == 'D' || type == 'F') {
    out = date_parse(typed);
  } else if (type == 'L') {
    char stored = ' ';
    if (typed.length) {
      char c = typed.pointer[0];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      // With the built-in characters " NY", a typed "yes" is raised to Y, found at position 2 and
      // stored as "1". N at position 1 stores "0"; anything unknown stays blank.
      StringValue truth = locale_item(2);  // unset, no, yes characters
      const void* hit = truth.length ? std::memchr(truth.pointer, c, truth.length) : nullptr;
      std::size_t position = hit ? static_cast<const char*>(hit) - truth.pointer : 0;
      if (hit && position == 1) stored = '0';
      if (hit && position == 2) stored = '1';
      if (!hit && (c == '0' || c == '1')) stored = c;  // the stored form itself: 1 yes, 0 no
    }
    out = work_stack_fill(1, static_cast<std::uint8_t>(stored));
  } else if (is_number_type(type)) {
    StringValue plain = unformat_number(typed);
    // Four extra places leave room for a point and decimals: "7" with type "2" gets the mask
    // "##.##", becomes " 7.00" and is trimmed to "7.00" below.
    std::uint16_t mask_width = width == kNoFit ? static_cast<std::uint16_t>(plain.length + 4) : width;
    if (!integer_part_fits(plain, mask_width)) return work_stack_return(mark, string_value_error(rc::data_out_of_bounds));
    out = format_mask(default_mask(type, mask_width, true), plain, mask_option::machine);
    if (width == kNoFit && string_value_code(out) == 0) out = text_trim(out, trim::both);
  } else if (type == 'B' || type == 'C') {
    if (ResultCode code = work_stack_alloc(typed.length, 0xFF)) return string_value_error(code);
    char* kept = const_cast<char*>(work_stack_top().pointer);
    std::uint16_t n = 0;
    for (std::uint16_t i = 0; i < typed.length; ++i) {
      char c = typed.pointer[i];
      // Separators vanish but blanks stay, so "1-2 3" is kept as "12 3".
      if ((c >= '0' && c <= '9') || c == ' ') kept[n++] = c;
    }
    out = format_field(type, StringValue{kept, n}, width == kNoFit ? n : width);
    bool all_blank = true;
    for (std::uint16_t i = 0; i < out.length && out.pointer; ++i) all_blank &= out.pointer[i] == ' ';
    // Type "C" has its blanks filled with zeros, including those added by the fit: "12 3" in width
    // 5 becomes "12030". An all-blank entry stays blank, so that an empty field is not stored as
    // zeros.
    if (type == 'C' && !all_blank && string_value_code(out) == 0)
      for (std::uint16_t i = 0; i < out.length; ++i)
        if (out.pointer[i] == ' ') const_cast<char*>(out.pointer)[i] = '0';
  } else {
    out = format_field(type, typed, width == kNoFit ? typed.length : width);
  }
  return work_stack_return(mark, finish(type, out, width));
}
