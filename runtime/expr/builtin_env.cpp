// Built-in functions on variables, the environment store and the application:
// FN$FLDS, EXEC$, ENVRON$, _$.
#include "runtime/core/hook_table.h"
#include "runtime/core/number_value.h"
#include "runtime/core/option_scan.h"
#include "runtime/core/text_scan.h"
#include "runtime/core/token_scan.h"
#include "runtime/expr/builtin_table.h"
#include "runtime/expr/expression_lexer.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/expr/variables.h"
#include "runtime/expr/variables_file.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/path_text.h"

namespace {

// Lets an expression reach named variables, an installed command handler, the settings texts and
// the numbered groups of the environment store. The functions mark the work stack, read their
// arguments onto it, and then either release it to the mark on failure or hand the mark to a
// result helper. Variable reads leave their value on the stack through the variable and array
// readers instead. The resolver and the command handler are hooks that may be absent, so both are
// tested before use.
constexpr std::uint16_t kExecAnswerGroup = 30;
// Groups from here up to kLastGroup are used as stacks, by push, top and pop; lower groups are
// read and written by entry number.
constexpr std::uint16_t kFirstStackGroup = 30;
constexpr std::uint16_t kLastGroup = 38;

// Reads an array element «NAME(subscripts)» with its subscripts evaluated as integers.
ResultCode read_array_element(StringValue text, std::uint16_t open, std::uint16_t* kind) {
  // The opening parenthesis stays part of the name given to array_read, while variable_kind below
  // gets the name without it. For "N%(1)" these are "N%(" and "N%".
  StringValue name{text.pointer, static_cast<std::uint16_t>(open + 1)};
  std::uint16_t close = expression_matching_paren(text, open);
  if (close == 0xFFFF) return rc::loop_failure;
  StringValue inside{text.pointer + open + 1, static_cast<std::uint16_t>(close - open - 1)};
  // Subscripts that are not given stay 0, and count tells array_read how many were.
  std::int32_t subscripts[kArrayMaxDimensions] = {0, 0, 0, 0};
  std::uint16_t count = 0, position = 0;
  StringValue argument;
  StackMark mark = work_stack_mark();
  while (count < kArrayMaxDimensions && expression_next_argument(inside, &position, &argument)) {
    bool is_text = false;
    if (ResultCode code = builtin_evaluate(argument, &is_text)) return code;
    if (is_text) {
      work_stack_release(mark);
      return rc::incompatible_types;
    }
    // Numbers are held scaled by the current precision, so the value is unscaled before it serves
    // as a subscript. It is taken off the stack top before the release, and the stack is back at
    // the mark for the next subscript.
    subscripts[count++] = static_cast<std::int32_t>(number_unscale(number_from_value(work_stack_top()), number_precision()));
    work_stack_release(mark);
  }
  *kind = variable_kind(StringValue{name.pointer, static_cast<std::uint16_t>(name.length - 1)}) == var_kind::text ? 1 : 0;
  return array_read(name, subscripts, count);
}

}  // namespace

// Looks for the name in a fixed order: an array element, then a variable or constant, then the
// installed resolver. The first argument is taken as raw text because it names the variable, and
// evaluating it would give the variable's value instead.
ResultCode builtin_flds(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue name = text_unquote(text_trim(builtin_raw_arg(args, 1), trim::both));
  StringValue mode_text = builtin_raw_arg(args, 2);
  // The mode matters to the resolver alone; variables, constants and array elements ignore it. It
  // is 1 when left out.
  std::int16_t mode = mode_text.length ? text_to_int(mode_text) : 1;
  if (!name.length) return rc::syntax_error;
  if (name.pointer[0] == '{') return rc::data_out_of_bounds;  // record buffers come with data files
  // A parenthesis at position 0 has no name before it, so such a text is not treated as an array
  // element.
  std::uint16_t open = text_find_char(name, '(', true);
  if (open != kNotFound && open > 0) return read_array_element(name, open, kind);
  std::uint16_t name_kind = variable_kind(name);
  *kind = name_kind == var_kind::text ? 1 : 0;
  VariableRef ref = variable_lookup(name);
  bool constant = string_value_code(constant_text(name)) == 0;
  if (ref.index != 0xFFFF || constant) return variable_read(name);
  VariableResolver resolve = hook_get_as<VariableResolver>(hook::variable_resolver);
  if (!resolve) return rc::syntax_error;
  StringValue value = resolve(name, static_cast<std::uint16_t>(mode));
  ResultCode code = string_value_code(value);
  // An rc::data_error from the resolver is reported as a syntax error, the same code the call
  // gives when no resolver is installed.
  if (code == rc::data_error) code = rc::syntax_error;
  if (code) {
    work_stack_release(mark);
    return code;
  }
  // The resolver's text goes onto the work stack first, then text_to_kind turns it into the kind
  // that the name implies, which *kind already announces.
  if (ResultCode failed = work_stack_push(value)) return failed;
  value = work_stack_top();
  return text_to_kind(name_kind, value);
}

// A name with an extension is a variables file to load and gives an empty text; a name without one
// goes to the installed handler.
ResultCode builtin_exec(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue name, parameters;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &name)) return code;
  if (ResultCode code = builtin_arg_text(args, 2, sv(""), &parameters)) return code;
  if (path_part(name, path_mask::extension).length) {
    ResultCode code = variables_load(name, false);
    if (code) {
      work_stack_release(mark);
      return code;
    }
    return builtin_result_text(mark, sv(""), kind);
  }
  ExecHandler handler = hook_get_as<ExecHandler>(hook::exec);
  if (!handler) {
    work_stack_release(mark);
    return report_error(rc::feature_removed, sv("EXEC$()"), 0);
  }
  // The count is taken before the handler runs, so that an entry already on the group is not
  // mistaken for its answer. With 2 entries before and 3 after, the top one is taken; with 2 and 2
  // the answer is empty.
  std::uint16_t before = env_count(kExecAnswerGroup);
  ResultCode code = handler(name, parameters);
  // Codes from 128 up are errors and leave no result. A lower code is informational and is
  // returned together with the answer, unless building the result fails.
  if (code >= 128) {
    work_stack_release(mark);
    return code;
  }
  StringValue answer = env_count(kExecAnswerGroup) > before ? env_take(kExecAnswerGroup) : sv("");
  ResultCode result = builtin_result_text(mark, answer, kind);
  return result ? result : code;
}

ResultCode builtin_envron(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue name;
  std::int16_t entry = 1;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &name)) return code;
  if (ResultCode code = builtin_arg_integer(args, 2, 1, &entry)) return code;
  // A negative entry gives an empty text. Entries 0 and 1 are searched for the named option, and
  // higher ones are returned whole, without looking at the name.
  if (entry < 0) return builtin_result_text(mark, sv(""), kind);
  StringValue text = env_read(env::settings, static_cast<std::uint16_t>(entry));
  if (entry > 1) return builtin_result_text(mark, text, kind);
  if (ResultCode code = work_stack_push(text)) return code;
  // On success option_push leaves the option's value on top of the work stack, where the next line
  // picks it up. Any other code becomes an empty text, not an error.
  if (option_push(work_stack_top(), name) != 0) return builtin_result_text(mark, sv(""), kind);
  return builtin_result_text(mark, work_stack_top(), kind);
}

// A third argument is stored first and the call then goes on to read, so the result shows the
// store after the change. With group 31, entry 0 and "A", the text is pushed and comes back as the
// top.
ResultCode builtin_env_access(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  std::int16_t group = kFirstStackGroup, entry = 0;
  if (ResultCode code = builtin_arg_integer(args, 1, kFirstStackGroup, &group)) return code;
  if (ResultCode code = builtin_arg_integer(args, 2, 0, &entry)) return code;
  // The range is checked while the group is still signed; after the cast a negative group would be
  // a large positive number.
  if (group < 0 || group > kLastGroup) return rc::syntax_error;
  std::uint16_t g = static_cast<std::uint16_t>(group);
  bool stack = g >= kFirstStackGroup;
  if (args->count >= 3) {
    StringValue value;
    bool is_text = true;
    if (ResultCode code = builtin_arg_any(args, 3, sv(""), &value, &is_text)) return code;
    // A negative entry on an indexed group writes nothing here, and the call ends below with a
    // syntax error.
    ResultCode code = stack ? env_push(g, value) : (entry >= 0 ? env_write(g, static_cast<std::uint16_t>(entry), value) : 0);
    work_stack_release(mark);
    if (code) return code;
  }
  if (entry >= 0) return builtin_result_text(mark, stack ? env_top(g) : env_read(g, static_cast<std::uint16_t>(entry)), kind);
  if (!stack) return rc::syntax_error;
  ResultCode status = 0;
  // A negative entry pops that many entries and returns the new top: -2 removes two. If a third
  // argument was given, its value is already pushed and is the first to go.
  for (std::int32_t n = 0; n < -static_cast<std::int32_t>(entry); ++n) {
    if (!env_count(g)) {
      // Running out of entries ends the popping but not the call: the result is still built, and
      // rc::no_data goes back with it.
      status = rc::no_data;
      break;
    }
    env_pop(g);
  }
  ResultCode code = builtin_result_text(mark, env_top(g), kind);
  return code ? code : status;
}
