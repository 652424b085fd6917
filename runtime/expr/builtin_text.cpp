// Built-in functions on texts and lists: FN#SLEN, FN#PARM, FN$CHNG, FN$CHRS, FN$MIDS,
// FN$PARM, FN$TRIM, ENVELOP$, EXP$, MACRO$.
#include <cstdio>
#include <string_view>

#include "runtime/core/delimited_list.h"
#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/core/option_scan.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/token_scan.h"
#include "runtime/expr/builtin_table.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/placeholder_expand.h"

namespace {

// The position in this list is the number builtin_chng branches on: 1 UCASE, 2 LCASE, 3 CLEAN, 4
// FILTER. A new keyword goes at the end, or the tests there must change with it.
const char kChangeKeywords[] = "UCASE,LCASE,CLEAN,FILTER";
// Index plus one is the case label in builtin_trim, so the order is fixed. Names stay in capitals
// because trim_mode_number raises only the caller's letters.
constexpr std::string_view kTrimModes[] = {"LEFTTRIM", "RIGHTRIM", "BOTHTRIM", "FIT"};
// Bit of the MACRO$ flags that asks for the expanded text to be evaluated; builtin_macro masks it
// out before the flags reach expand_placeholders.
constexpr std::uint16_t kMacroEvaluate = 8;

// Argument n with its kind; numbers as their display text.
ResultCode display_arg(const BuiltinArgs* args, std::uint16_t n, StringValue* out) {
  bool is_text = true;
  if (ResultCode code = builtin_arg_any(args, n, sv(""), out, &is_text)) return code;
  *out = builtin_display_text(*out, is_text);
  // The conversion can itself yield an error value, so its code is returned and callers have one
  // code to test.
  return string_value_code(*out);
}

}  // namespace

ResultCode builtin_slen(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue text;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &text)) return code;
  return builtin_result_integer(mark, text.length, kind);
}

// The number and kind of the arguments choose the result: a list alone gives its item count, a
// second argument the position of that item, a text third argument the value at the same position
// of that parallel list. For "A,B,C", "B", "10,20,30" the position is 2 and the result 20.
ResultCode builtin_count_parm(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue list;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &list)) return code;
  if (args->count < 2) return builtin_result_integer(mark, list_count(list, ','), kind);
  if (args->count >= 3 && builtin_arg_present(args, 3) && !builtin_arg_is_text(args, 3)) {
    // A number third argument: the range of the list that holds the second argument.
    std::int64_t number = 0;
    // A text is converted directly, while a number arrives scaled by the current precision and has
    // to be unscaled before it is compared with the ranges.
    if (builtin_arg_is_text(args, 2)) {
      StringValue text;
      if (ResultCode code = builtin_arg_text(args, 2, sv(""), &text)) return code;
      number = text_to_int64(text);
    } else if (ResultCode code = builtin_arg_number(args, 2, 0, &number)) {
      return code;
    } else {
      number = number_unscale(number, number_precision());
    }
    return builtin_result_integer(mark, range_list_find(list, number), kind);
  }
  StringValue item;
  if (ResultCode code = display_arg(args, 2, &item)) return code;
  std::uint16_t position = list_find(list, ',', item);
  // A third argument that was left out behaves as if only two had been given.
  if (args->count < 3 || !builtin_arg_present(args, 3)) return builtin_result_integer(mark, position, kind);
  StringValue values;
  if (ResultCode code = builtin_arg_text(args, 3, sv(""), &values)) return code;
  return builtin_result_number(mark, number_parse(list_item(values, ',', position)), kind);
}

// The second argument is either a keyword or the pattern to replace, so a pattern that matches a
// keyword of the list selects that operation and is not searched for in the text.
ResultCode builtin_chng(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue text, pattern;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &text)) return code;
  if (ResultCode code = builtin_arg_text(args, 2, sv(""), &pattern)) return code;
  std::uint16_t keyword = list_find(sv(kChangeKeywords), ',', pattern);
  if (keyword == 4) {  // FILTER
    StringValue set;
    if (ResultCode code = builtin_arg_text(args, 3, sv(""), &set)) return code;
    // Three arguments keep the characters of the set; a fourth supplies what the characters of the
    // set are turned into.
    if (args->count < 4) return builtin_result_text(mark, text_keep_chars(text, set), kind);
    StringValue targets;
    if (ResultCode code = builtin_arg_text(args, 4, sv(""), &targets)) return code;
    return builtin_result_text(mark, text_replace_groups(text, set, targets), kind);
  }
  std::int16_t plain = 0;
  // Only a number is read as the flag; a text in the fourth place leaves it 0. The value 1 matters
  // to CLEAN and to the plain replacement, not to the case changes.
  if (args->count >= 4 && !builtin_arg_is_text(args, 4))
    if (ResultCode code = builtin_arg_integer(args, 4, 0, &plain)) return code;
  if (keyword == 1) return builtin_result_text(mark, text_change_case(text, text_case::upper), kind);
  if (keyword == 2) return builtin_result_text(mark, text_change_case(text, text_case::lower), kind);
  if (keyword == 3) return builtin_result_text(mark, text_collapse(text, ' ', plain == 1), kind);
  StringValue replacement;
  if (ResultCode code = builtin_arg_text(args, 3, sv(""), &replacement)) return code;
  return builtin_result_text(mark, text_replace_all(text, pattern, replacement, plain == 1), kind);
}

// A number as first argument stands for one character code, a text is repeated as it is. Code 65
// with count 3 gives "AAA".
ResultCode builtin_chrs(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue text;
  bool is_text = true;
  if (ResultCode code = builtin_arg_any(args, 1, sv(""), &text, &is_text)) return code;
  char character = 0;
  if (!is_text) {
    // Only the low byte counts, so 321 gives the same character as 65.
    character = static_cast<char>(number_unscale(number_from_value(text), number_precision()) & 0xFF);
    // The text now points at a local variable, so it has to be repeated into the work stack before
    // this function returns.
    text = StringValue{&character, 1};
  }
  std::int32_t count = 1;
  if (ResultCode code = builtin_arg_int32(args, 2, 1, &count)) return code;
  if (count < 0) count = 0;
  // The product is formed in 64 bits because a large count would overflow 32. Two bytes repeated
  // 32768 times make 65536, one more than a 16-bit length can hold, and are refused.
  if (static_cast<std::int64_t>(count) * text.length > 0xFFFF) {
    work_stack_release(mark);
    return rc::string_too_long;
  }
  return builtin_result_text(mark, work_stack_repeat(text, static_cast<std::uint16_t>(count)), kind);
}

// The start is 1-based, and 0 is treated like 1. The range is clamped to the text, so a start or
// count beyond its end shortens the result instead of failing.
ResultCode builtin_mids(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue text;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &text)) return code;
  std::int32_t start = 1, count = 0xFFFF;
  if (ResultCode code = builtin_arg_int32(args, 2, 1, &start)) return code;
  if (ResultCode code = builtin_arg_int32(args, 3, 0xFFFF, &count)) return code;
  if (count < 0) count = 0;
  if (count > 0xFFFF) count = 0xFFFF;
  // Cut in 32-bit arithmetic: texts reach 65,535 bytes, beyond a 16-bit signed start.
  std::int32_t from = start > 0 ? start - 1 : start;
  std::int32_t take = count;
  if (from < 0) {
    // A negative start counts from the end and takes the rest.
    from = from < -static_cast<std::int32_t>(text.length) ? 0 : text.length + from;
    take = text.length - from;
  } else {
    // The offset is limited first so that the remaining length cannot go negative. In "ABCDE"
    // start 4 with count 9 takes two bytes, and start 8 takes none.
    if (from > text.length) from = text.length;
    if (take > text.length - from) take = text.length - from;
  }
  StringValue part{text.pointer + from, static_cast<std::uint16_t>(take)};
  return builtin_result_text(mark, part, kind);
}

ResultCode builtin_text_parm(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue list;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &list)) return code;
  std::int16_t separator = ',';
  // The separator is passed as a character code, with the comma as default; the lookup by option
  // name below does not use it.
  if (ResultCode code = builtin_arg_integer(args, 3, ',', &separator)) return code;
  if (builtin_arg_is_text(args, 2)) {
    // A name instead of an item number: the value of that option of the list.
    StringValue name;
    if (ResultCode code = builtin_arg_text(args, 2, sv(""), &name)) return code;
    return builtin_result_text(mark, option_value(list, name, option_mode::raw), kind);
  }
  std::int32_t item = 0;
  if (ResultCode code = builtin_arg_int32(args, 2, 0, &item)) return code;
  // Done before the narrowing to 16 bits, which would otherwise turn item 65537 into item 1.
  if (item < 0 || item > 0xFFFF) item = 0;
  return builtin_result_text(mark, list_item(list, static_cast<char>(separator), static_cast<std::uint16_t>(item)), kind);
}

namespace {

// The position of mode among the trim modes, letters compared without case; 0 when it is none.
std::uint16_t trim_mode_number(StringValue mode) {
  for (std::uint16_t n = 0; n < sizeof kTrimModes / sizeof kTrimModes[0]; ++n) {
    const std::string_view name = kTrimModes[n];
    // Equal lengths keep the index k inside both texts in the comparison below.
    if (name.size() != mode.length) continue;
    std::uint16_t k = 0;
    while (k < mode.length && ascii_upper(mode.pointer[k]) == name[k]) ++k;
    if (k == mode.length) return static_cast<std::uint16_t>(n + 1);
  }
  return 0;
}

}  // namespace

// A number is trimmed as its display text. An omitted mode means BOTHTRIM, while an unknown one is
// a syntax error rather than a default.
ResultCode builtin_trim(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue text, mode;
  // Neither the store nor an expression is touched here: the arguments are read where they are.
  bool is_text = true;
  if (ResultCode code = builtin_arg_any_view(args, 1, sv(""), &text, &is_text)) return code;
  text = builtin_display_text(text, is_text);
  if (ResultCode code = string_value_code(text)) return code;
  if (ResultCode code = builtin_arg_text_view(args, 2, sv("BOTHTRIM"), &mode)) return code;
  switch (trim_mode_number(mode)) {
    case 1: return builtin_result_text(mark, text_trim(text, trim::left), kind);
    case 2: return builtin_result_text(mark, text_trim(text, trim::right), kind);
    case 3: return builtin_result_text(mark, text_trim(text, trim::both), kind);
    case 4: return builtin_result_text(mark, token_normalise(text), kind);
    default:
      work_stack_release(mark);
      return rc::syntax_error;
  }
}

// The enclosing character is given by its code and defaults to the apostrophe.
ResultCode builtin_envelop(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue text;
  if (ResultCode code = display_arg(args, 1, &text)) return code;
  std::int16_t character = '\'';
  if (ResultCode code = builtin_arg_integer(args, 2, '\'', &character)) return code;
  return builtin_result_text(mark, text_enclose(text, static_cast<char>(character)), kind);
}

// Argument n replaces the marker numbered n - 1 in the first argument, as raw text that is not
// evaluated: "A=$1_" with X+1 as second argument becomes "A=X+1". The closing underscore keeps $1_
// from matching inside $10_.
ResultCode builtin_exp(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue result;
  if (ResultCode code = display_arg(args, 1, &result)) return code;
  // Rounds run in ascending order over the growing result, so an inserted text that contains a
  // later marker has it replaced too. A failed replacement ends the loop and its error value goes
  // to the result.
  for (std::uint16_t n = 2; n <= args->count && string_value_code(result) == 0; ++n) {
    char name[12];
    int length = std::snprintf(name, sizeof name, "$%u_", static_cast<unsigned>(n - 1));
    result = text_replace_all(result, StringValue{name, static_cast<std::uint16_t>(length)}, builtin_raw_arg(args, n), true);
  }
  return builtin_result_text(mark, result, kind);
}

ResultCode builtin_macro(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue text, list;
  std::int16_t flags = 0;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &text)) return code;
  if (ResultCode code = builtin_arg_integer(args, 2, 0, &flags)) return code;
  if (ResultCode code = builtin_arg_text(args, 3, sv(""), &list)) return code;
  std::uint16_t expand = static_cast<std::uint16_t>(flags) & static_cast<std::uint16_t>(~kMacroEvaluate);
  StringValue expanded = expand_placeholders(text, expand, list);
  // A failed expansion also leaves here, so that its error value is handed on and not evaluated as
  // a statement.
  if (!(flags & kMacroEvaluate) || string_value_code(expanded)) return builtin_result_text(mark, expanded, kind);
  StringValue statement = text_trim(expanded, trim::both);
  ResultCode code = expression_evaluate(statement);
  if (code >= 128) {
    work_stack_release(mark);
    return code;
  }
  StringValue value = work_stack_top();
  // An informational code takes the place of the kind, so the size of the entry decides then:
  // eight bytes are read as a number, another length as a text.
  bool is_text = code == result_kind::text || (code != result_kind::number && value.length != 8);
  if (is_text) return builtin_result_text(mark, value, kind);
  return builtin_result_number(mark, number_from_value(value), kind);
}
