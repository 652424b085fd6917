// Built-in functions that evaluate their own arguments or keep state: _#, FN#ACUM,
// CHK#, CHK$, SQLCHILD.
#include "runtime/core/delimited_list.h"
#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/text_scan.h"
#include "runtime/core/token_scan.h"
#include "runtime/expr/builtin_table.h"
#include "runtime/expr/expression_lexer.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/expr/variables.h"

namespace {

// The array is keyed by this name including the open parenthesis, so each array call here must use
// the same constant.
const char kGlobalArray[] = "_#(";
constexpr std::int32_t kGlobalArrayBound = 255;  // 256 elements
constexpr std::uint32_t kGlobalArraySize = 256;
constexpr std::uint32_t kMaxAcumPasses = 100000;  // a loop that never ends fails with 129
constexpr std::int16_t kMaxSqlLevels = 7;

ResultCode ensure_global_array() {
  // An existing array is left alone, so its values carry over from call to call.
  if (array_find(sv(kGlobalArray))) return 0;
  std::int32_t bound = kGlobalArrayBound;
  return array_create(sv(kGlobalArray), &bound, 1, 0);
}

// One pair of parentheses around a whole part is dropped.
StringValue strip_parentheses(StringValue part) {
  // The first parenthesis must close at the very end: "(a+b)" becomes "a+b", while "(a)+(b)" stays
  // whole. Only one layer is removed.
  if (part.length >= 2 && part.pointer[0] == '(' && expression_matching_paren(part, 0) == part.length - 1)
    return StringValue{part.pointer + 1, static_cast<std::uint16_t>(part.length - 2)};
  return part;
}

// Evaluates a prepared text to a number (texts are read as numbers); nothing is left on the stack.
ResultCode evaluate_number(StringValue text, std::int64_t* out) {
  StackMark mark = work_stack_mark();
  bool is_text = false;
  ResultCode code = builtin_evaluate(text, &is_text);
  if (code) return code;
  // The value is converted before the release, because it lies on the work stack.
  StringValue value = work_stack_top();
  *out = is_text ? number_parse(value) : number_from_value(value);
  work_stack_release(mark);
  return 0;
}

// Whether a prepared condition is true (a non-zero number).
ResultCode evaluate_truth(StringValue text, bool* out) {
  StackMark mark = work_stack_mark();
  bool is_text = false;
  ResultCode code = builtin_evaluate(text, &is_text);
  // A text result counts as false, whatever it contains.
  if (code) return code;
  *out = !is_text && number_from_value(work_stack_top()) != 0;
  work_stack_release(mark);
  return 0;
}

// CHK# and CHK$: the second argument when the condition holds, else the third and later ones.
ResultCode choose(const BuiltinArgs* args, std::uint16_t* kind, bool want_text) {
  // Only the first argument was evaluated before the call; the others are raw, so the branch not
  // chosen never runs and has no side effects.
  StackMark mark = work_stack_mark();
  std::int16_t condition = 0;
  if (ResultCode code = builtin_arg_integer(args, 1, 0, &condition)) return code;
  // A false condition, which includes a missing one, runs arguments 3 to the end in order and
  // keeps the last result. With condition 0 and four arguments, 3 and 4 are both evaluated and 4
  // is the answer.
  std::uint16_t first = condition ? 2 : 3;
  std::uint16_t last = condition ? 2 : args->count;
  bool evaluated = false, is_text = false;
  for (std::uint16_t n = first; n <= last && n <= args->count; ++n) {
    StringValue raw = builtin_raw_arg(args, n);
    if (!raw.length) continue;
    // Drops the previous result, so just the latest evaluated one is on the stack.
    work_stack_release(mark);
    if (ResultCode code = builtin_evaluate(raw, &is_text)) return code;
    evaluated = true;
  }
  if (!evaluated) {
    if (want_text) return builtin_result_text(mark, sv(""), kind);
    return builtin_result_number(mark, 0, kind);
  }
  *kind = is_text ? 1 : 0;
  StringValue value = work_stack_return(mark, work_stack_top());
  if (ResultCode code = string_value_code(value)) return code;
  // The value stays in place and kind tells its actual type; the code only signals that it differs
  // from what the function name promises.
  return is_text != want_text ? rc::atypical_type : 0;
}

}  // namespace

// The first argument selects the element: a number is the position itself, "DIM" means position 0,
// and another text is looked up in the _ACUMX$ list. The second argument is added as an offset.
// "CLS" instead zeroes a range and returns 0.
ResultCode builtin_global_array(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  std::int32_t position = 0;
  if (builtin_arg_is_text(args, 1)) {
    StringValue word;
    if (ResultCode code = builtin_arg_text(args, 1, sv(""), &word)) return code;
    StringValue upper = text_change_case(word, text_case::upper);
    if (sv_view(upper) == "CLS") {
      std::int32_t count = 0, from = 0;
      if (ResultCode code = builtin_arg_int32(args, 2, 0, &count)) return code;
      if (ResultCode code = builtin_arg_int32(args, 3, 0, &from)) return code;
      // An array not yet created, or a start outside 0 to 255, clears nothing and still answers 0.
      if (array_find(sv(kGlobalArray)) && from >= 0 && static_cast<std::uint32_t>(from) < kGlobalArraySize) {
        // A count of 0 or less means up to the end, and a longer one is clipped: from 250 with
        // count 10 clears 6 elements.
        std::uint32_t n = count > 0 ? static_cast<std::uint32_t>(count) : kGlobalArraySize - from;
        if (from + n > kGlobalArraySize) n = kGlobalArraySize - from;
        std::int64_t zero = 0;
        work_stack_release(mark);
        if (ResultCode code = array_fill(sv(kGlobalArray), StringValue{reinterpret_cast<const char*>(&zero), 8},
                                         static_cast<std::uint32_t>(from), n))
          return code;
      }
      return builtin_result_number(mark, 0, kind);
    }
    if (sv_view(upper) != "DIM") {
      StringValue names = variable_read_value(sv("_ACUMX$"));
      std::uint16_t item = list_find(names, ',', word);
      if (!item) return builtin_result_number(mark, 0, kind);
      // List items count from 1 and elements from 0, so the second name gives position 1. An
      // unlisted name has already returned 0 without touching the array.
      position = item - 1;
    }
  } else if (ResultCode code = builtin_arg_int32(args, 1, 0, &position)) {
    return code;
  }
  std::int32_t offset = 0;
  if (ResultCode code = builtin_arg_int32(args, 2, 0, &offset)) return code;
  position += offset;
  // The looked-up word is no longer needed, so the stack is cleared and the element read becomes
  // the single result.
  work_stack_release(mark);
  if (ResultCode code = ensure_global_array()) return code;
  *kind = 0;
  return array_read(sv(kGlobalArray), &position, 1);
}

// Sums an expression, with the loop form chosen by the argument count: one evaluates it once, four
// run a counter, and two or three repeat while a condition holds. The arguments arrive raw because
// they must be evaluated afresh on each pass.
ResultCode builtin_acum(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue expression = strip_parentheses(builtin_raw_arg(args, 1));
  StringValue second = strip_parentheses(builtin_raw_arg(args, 2));
  StringValue third = strip_parentheses(builtin_raw_arg(args, 3));
  StringValue fourth = strip_parentheses(builtin_raw_arg(args, 4));
  std::int64_t sum = 0, value = 0;
  std::uint32_t passes = 0;
  if (args->count == 4) {
    // «counter=start»; while the counter is not above the end, add and count on.
    if (variable_kind(second) != var_kind::integer) return rc::syntax_error;
    std::int64_t start = 0;
    if (ResultCode code = evaluate_number(third, &start)) return code;
    if (ResultCode code = number_push(start)) return code;
    ResultCode code = variable_assign(second, work_stack_top());
    // Released before the code is tested, so the start value is gone on both paths.
    work_stack_release(mark);
    if (code) return code;
    for (;;) {
      std::int64_t end = 0;
      // The end is evaluated again on every pass, so an expression that changes it alters the
      // length of the loop.
      if ((code = evaluate_number(fourth, &end))) return code;
      StringValue counter = variable_read_value(second);
      if ((code = string_value_code(counter))) return code;
      std::int64_t current = number_from_value(counter);
      work_stack_release(mark);
      // The end is inclusive: from 1 to 3 the expression runs three times and the counter is left
      // at 4.
      if (current > end) break;
      if (++passes > kMaxAcumPasses) return rc::loop_failure;
      if ((code = evaluate_number(expression, &value))) return code;
      sum += value;
      // Steps by one in number form from the value read before the expression ran, so a change the
      // expression makes to the counter is overwritten.
      if ((code = number_push(current + number_scale_unit()))) return code;
      code = variable_assign(second, work_stack_top());
      work_stack_release(mark);
      if (code) return code;
    }
    return builtin_result_number(mark, sum, kind);
  }
  if (args->count == 1) {
    if (ResultCode code = evaluate_number(expression, &sum)) return code;
    return builtin_result_number(mark, sum, kind);
  }
  // The second argument decides the first pass and the third, if given, the later ones; without a
  // third the second is used throughout. The test precedes the expression, so a condition false at
  // once gives 0.
  StringValue next = third.length ? third : second;
  StringValue condition = second;
  for (;;) {
    bool holds = false;
    if (ResultCode code = evaluate_truth(condition, &holds)) return code;
    if (!holds) break;
    if (++passes > kMaxAcumPasses) return rc::loop_failure;
    if (ResultCode code = evaluate_number(expression, &value)) return code;
    sum += value;
    condition = next;
  }
  return builtin_result_number(mark, sum, kind);
}

ResultCode builtin_chk_number(const BuiltinArgs* args, std::uint16_t* kind) { return choose(args, kind, false); }

ResultCode builtin_chk_text(const BuiltinArgs* args, std::uint16_t* kind) { return choose(args, kind, true); }

ResultCode builtin_sqlchild(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  // These three state words are saved because the evaluated arguments may change them.
  std::int16_t level = state_word_get(sysvar::sql_stk);
  std::int16_t row = state_word_get(sysvar::cur_row);
  std::int16_t ier = state_word_get(sysvar::ier);
  // Checked before any state changes, so this return has nothing to restore. At level 6 the call
  // may enter level 7; at level 7 it is refused.
  if (level + 1 > kMaxSqlLevels) return rc::out_of_bounds;
  state_word_set(sysvar::sql_stk, static_cast<std::int16_t>(level + 1));
  state_word_set(sysvar::cur_row, 0);
  ResultCode code = 0;
  // Arguments run from left to right for their effects only, with each result dropped; the first
  // failure stops the run.
  for (std::uint16_t n = 1; n <= args->count && code == 0; ++n) {
    StringValue raw = builtin_raw_arg(args, n);
    bool is_text = false;
    if (raw.length) code = builtin_evaluate(raw, &is_text);
    work_stack_release(mark);
  }
  // Restored before the code is examined, so a failed argument also leaves the caller's row, ier
  // and level as they were.
  state_word_set(sysvar::cur_row, row);
  state_word_set(sysvar::ier, ier);
  state_word_set(sysvar::sql_stk, level);
  if (code) return code;
  return builtin_result_number(mark, 0, kind);
}
