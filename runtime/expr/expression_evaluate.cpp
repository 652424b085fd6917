// The expression evaluator: operands, precedence climbing, operators, assignment, statements.
#include "runtime/expr/expression_evaluate.h"

#include <cstring>
#include <string_view>

#include "runtime/core/last_error.h"
#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/builtin_args.h"
#include "runtime/expr/builtin_dispatch.h"
#include "runtime/expr/expression_lexer.h"
#include "runtime/expr/expression_operators.h"
#include "runtime/expr/record_field_access.h"
#include "runtime/expr/slot_operands.h"
#include "runtime/expr/statement_cache.h"
#include "runtime/expr/statement_program.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"

namespace {
// The application function (expression_set_application_function), null when none.
ApplicationFunction g_application_function = nullptr;

// The one built-in that assign accepts as a target; it must match the position of the name in the
// function list.
constexpr std::uint16_t kGlobalArrayBuiltin = 1;  // "_#": the global number array «_#(»
constexpr std::int32_t kGlobalArrayBound = 255;
// Deepest nesting of parentheses, signs and calls: deeper texts fail with 145 instead of
// exhausting the machine stack.
constexpr int kMaxDepth = 200;

// Shared by nested evaluations, including those a built-in starts through expression_evaluate, so
// the limit covers the whole chain of calls and not one text.
int g_depth = 0;

// Counts one level of nesting for the lifetime of the object.
struct DepthGuard {
  DepthGuard() { ++g_depth; }
  ~DepthGuard() { --g_depth; }
  // The guard has already counted itself, so level 200 passes and level 201 fails.
  bool too_deep() const { return g_depth > kMaxDepth; }
};

// One evaluated operand (or a partial result) of the climb.
struct Side {
  // apply finds the left value at mark + 1 and releases to the mark before it pushes a result, so
  // the mark must be taken before the operand pushes anything.
  StackMark mark;          // work-stack top before the value was pushed
  bool text;               // the value is a text
  bool target;             // an assignment target: nothing was pushed
  // Lets apply accept a text on the right of this value by parsing it as a number; cleared once an
  // operator has been applied.
  bool number_field;       // a number field of a record buffer
  ResultCode code;         // informational code of the value (123: empty operand)
  ExpressionToken token;   // the operand's token
  CompiledSlot* slot;      // its slot in the compiled statement, null when scanned afresh
};

// Declared ahead because call arguments and parentheses are evaluated as statements of their own,
// which makes the evaluator recursive.
ResultCode evaluate_statements(StringValue text, bool top_level, bool* is_text);

inline bool is_text_name(StringValue name) { return variable_kind(name) == var_kind::text; }

// Hands the code back unchanged so that callers can return the call itself; codes below 128 are
// informational and are not reported.
ResultCode report_operand(ResultCode code, const ExpressionToken* token) {
  if (code >= 128) report_error(code, expression_operand(token), 1);
  return code;
}

// Evaluates up to four arguments of a call as integers.
ResultCode integer_arguments(const ExpressionToken* token, std::int32_t* values, std::uint16_t* count) {
  const StringValue arguments = expression_call_arguments(token);
  std::uint16_t position = 0;
  StringValue argument;
  *count = 0;
  const StackMark mark = work_stack_mark();
  // Arguments past kArrayMaxDimensions are neither evaluated nor refused.
  while (*count < kArrayMaxDimensions && expression_next_argument(arguments, &position, &argument)) {
    bool text = false;
    const ResultCode code = evaluate_statements(argument, false, &text);
    if (code >= 128) {
      work_stack_release(mark);
      return code;
    }
    if (text) {
      work_stack_release(mark);
      return rc::incompatible_types;
    }
    // The integer is read from the top entry, so the release has to come after it.
    values[(*count)++] = number_to_integer();
    work_stack_release(mark);
  }
  return 0;
}

// The name of an array with its "(" (the operand is directly followed by it).
StringValue array_name_of(const ExpressionToken* token) {
  // The extra byte takes in the "(", which belongs to the key of an array: A(3) is looked up as
  // "A(".
  return string_value_make(token->text.pointer + token->operand_start, static_cast<std::uint16_t>(token->operand_length + 1));
}

// Position in the global number array from a call's arguments (position, offset).
ResultCode global_array_position(const ExpressionToken* token, std::int32_t* position) {
  // Position and offset are added, so the arguments 10 and 3 address element 13; an omitted
  // argument counts as 0.
  std::int32_t values[kArrayMaxDimensions] = {0, 0, 0, 0};
  std::uint16_t count = 0;
  const ResultCode code = integer_arguments(token, values, &count);
  if (code != 0) return code;
  *position = values[0] + (count > 1 ? values[1] : 0);
  return 0;
}

// Called only when an element is assigned. The lookup comes first so that a later assignment finds
// the existing array with its values.
ResultCode ensure_global_array() {
  static const char kName[] = "_#(";
  if (array_find(sv(kName))) return 0;
  const std::int32_t bound = kGlobalArrayBound;
  return array_create(sv(kName), &bound, 1, 0);
}

// Arguments are evaluated first and leave nothing on the stack. A name that does not begin with an
// underscore is an array element; one that does is answered by the application function. The
// caller has already ruled out an empty name, which makes reading its first byte valid.
ResultCode evaluate_call(ExpressionToken* token, Side* side) {
  const StringValue name = expression_operand(token);
  std::int32_t values[kArrayMaxDimensions] = {0, 0, 0, 0};
  std::uint16_t count = 0;
  ResultCode code = integer_arguments(token, values, &count);
  if (code != 0) return code;
  if (name.pointer[0] != '_') {
    const StringValue array = array_name_of(token);
    side->text = is_text_name(name);
    return array_read(array, values, count);
  }
  const std::uint16_t kind = variable_kind(name);
  side->text = kind == var_kind::text;
  const ApplicationFunction function = g_application_function;
  // With no application function installed the call yields the empty value of its kind, so the
  // surrounding expression still evaluates.
  if (!function) return side->text ? work_stack_push(sv("")) : number_push(0);
  const StackMark mark = work_stack_mark();
  // Only the first argument is passed on, narrowed to 16 bits; the others are evaluated but
  // ignored.
  const StringValue answer = function(name, static_cast<std::int16_t>(values[0]));
  code = string_value_code(answer);
  if (code == 0) code = text_to_kind(kind == var_kind::text ? var_kind::text : kind, answer);
  if (code != 0) {
    work_stack_release(mark);
    return code;
  }
  // Drops whatever the answer and its conversion left below the value, because apply expects one
  // entry per operand.
  work_stack_return(mark, work_stack_top());
  return 0;
}

bool numeric_field_type(char type) { return type == 'N' || type == 'L' || (type >= '1' && type <= '9'); }

// A field of a record buffer: «field{file}»; numeric types are read as numbers.
ResultCode evaluate_field(StringValue operand, Side* side) {
  std::uint16_t file = 0, field = 0;
  const ResultCode resolved = record_field_resolve(operand, &file, &field);
  if (resolved != 0) return resolved;
  const bool numeric = numeric_field_type(record_field_type(file, field));
  const StackMark mark = work_stack_mark();
  const StringValue value = record_field_read(file, field);
  ResultCode code = string_value_code(value);
  // The text is trimmed before it is parsed as a number, and the number is pushed above it.
  if (code == 0 && numeric) code = number_push_text(text_trim(value, trim::both));
  if (code != 0) {
    work_stack_release(mark);
    return code;
  }
  side->text = !numeric;
  side->number_field = numeric;
  // Reduces the field text and the number made from it to the single entry an operand may occupy.
  work_stack_return(mark, work_stack_top());
  return 0;
}

// Stores a value into a field: numbers as their display text.
ResultCode assign_field(StringValue operand, StringValue value, bool text) {
  // Taken above the value being assigned, so the release below drops the formatted text but keeps
  // the value, which is then pushed again as the result of the assignment.
  const StackMark mark = work_stack_mark();
  const StringValue shown = text ? value : number_format(number_from_value(value), number_precision());
  ResultCode code = string_value_code(shown);
  if (code == 0) code = record_field_write(operand, shown);
  work_stack_release(mark);
  if (code == 0) code = work_stack_push(value);
  return code;
}

// A variable read through its slot. Names the resolver or the constants may answer ("_", ".")
// take the full path.
ResultCode compiled_variable_read(StringValue name, CompiledSlot* slot) {
  if (name.pointer[0] == '_' || name.pointer[0] == '.') return variable_read(name);
  const VariableRef& ref = slot_variable(name, slot);
  // Index 0xFFFF means the reference has no storage; such a variable reads as 0 or as the empty
  // text and is not created by reading it.
  const std::uint16_t index = ref.index;
  switch (ref.kind) {
    case var_kind::integer: return number_push_integer(index == 0xFFFF ? 0 : state_word_get(index));
    case var_kind::number: return number_push(index == 0xFFFF ? 0 : number_variable_get(index));
    case var_kind::text: return work_stack_push(index == 0xFFFF ? sv("") : text_variable_get(index));
    default: return variable_read(name);
  }
}

// A built-in call through its slot: the arguments are split once, and kept aside instead of on
// group 35 where that cannot be told apart (builtin_direct.cpp).
ResultCode compiled_builtin_call(ExpressionToken* token, CompiledSlot* slot, std::uint16_t* result) {
  StringValue arguments[kBuiltinMaxEvaluated];
  std::uint16_t count = 0;
  // The split is kept in the slot, so later runs of the same compiled statement skip it.
  if (slot->arguments_known) {
    statement_cache_arguments(slot, arguments);
    count = slot->argument_count;
  } else {
    builtin_split_arguments(expression_call_arguments(token), arguments, &count);
    statement_cache_keep_arguments(slot, arguments, count);
  }
  // 0 is undecided, 1 direct, 2 through the ordinary call; the decision is made once for the slot
  // and then reused.
  if (slot->direct == 0) slot->direct = builtin_direct_possible(token->builtin, expression_call_arguments(token)) ? 1 : 2;
  if (slot->direct == 1) return builtin_call_direct(token->builtin, token, arguments, count, result);
  return builtin_call_split(token->builtin, token, arguments, count, result);
}

// Evaluates the operand of a token and pushes its value (targets push nothing).
ResultCode evaluate_operand(ExpressionToken* token, Side* side, CompiledSlot* slot) {
  // The mark and flags are set before any return, since climb and apply read them whatever kind of
  // operand this was.
  side->mark = work_stack_mark();
  side->text = false;
  side->target = false;
  side->number_field = false;
  side->code = 0;
  side->token = *token;
  side->slot = slot;
  // An operand followed by an assignment is not read, and index expressions in it are evaluated
  // later by assign, after the right side.
  if (token->op == op::assign) {
    side->target = true;
    return 0;
  }
  const std::uint16_t kind = token->kind;
  const StringValue operand = expression_operand(token);
  ResultCode code = 0;
  if (kind == operand::group) {
    bool text = false;
    code = evaluate_statements(expression_call_arguments(token), false, &text);
    if (code >= 128) return code;
    side->text = text;
    // The inner evaluation returns either the kind of its value or an informational code; only the
    // latter is worth keeping, as the kind is already in the text flag.
    if (code != result_kind::number && code != result_kind::text) side->code = code;
    return 0;
  }
  // A missing operand becomes 0 with a marking code. This is how signs work: "-5" is evaluated as
  // 0 - 5, and climb uses the code to tell a sign from a missing value.
  if (operand.length == 0) {
    side->code = rc::empty_expression;
    token->code = rc::empty_expression;
    return number_push(0);
  }
  if (kind & operand::call) {
    code = evaluate_call(token, side);
  } else if (kind & operand::builtin) {
    std::uint16_t result = 0;
    code = slot ? compiled_builtin_call(token, slot, &result) : builtin_call(token->builtin, token, &result);
    // Codes below 128 come with a valid result, so they move to the side and evaluation goes on.
    if (code < 128) {
      side->text = result == result_kind::text;
      side->code = code;
      code = 0;
    }
    return report_operand(code, token);
  } else if (kind & operand::field) {
    code = evaluate_field(operand, side);
  } else if (kind & operand::variable) {
    side->text = (kind & operand::text) != 0;
    code = slot ? compiled_variable_read(operand, slot) : variable_read(operand);
  } else if (kind == operand::text) {
    side->text = true;
    code = slot ? slot_text_literal(operand, slot) : string_value_code(token_normalise(operand));
  } else if (kind == operand::number_literal) {
    code = slot ? slot_number_push(operand, slot) : number_literal_push(operand);
  } else {
    code = rc::syntax_error;
  }
  token->code = code;
  return report_operand(code, token);
}

// Expects the value on top of the stack and leaves it, or its integer form, as the one entry above
// the left mark, so that an assignment has a value and can be chained.
ResultCode assign(Side* left, Side* right) {
  const ExpressionToken* target = &left->token;
  const std::uint16_t kind = target->kind;
  const StringValue name = expression_operand(target);
  const StringValue value = work_stack_top();
  ResultCode code = 0;
  if ((kind & operand::call) && name.length > 0 && name.pointer[0] != '_') {
    const StringValue array = array_name_of(target);
    // Kinds must agree in both directions; no conversion between text and number is made for an
    // array or a variable. Fields differ, as assign_field stores a number as its display text.
    if (is_text_name(name) != right->text) return rc::incompatible_types;
    std::int32_t values[kArrayMaxDimensions] = {0, 0, 0, 0};
    std::uint16_t count = 0;
    code = integer_arguments(target, values, &count);
    if (code == 0) code = array_write(array, values, count, value);
    // The result becomes the integer form of the value, so a chained assignment further left
    // receives that and not the unconverted number.
    if (code == 0 && variable_kind(name) == var_kind::integer) code = expression_push_as_integer(value);
  } else if ((kind & operand::builtin) && target->builtin == kGlobalArrayBuiltin) {
    if (right->text) return rc::incompatible_types;
    std::int32_t position = 0;
    code = global_array_position(target, &position);
    // The array comes into being with its first assignment, after the position has been evaluated
    // without error.
    if (code == 0) code = ensure_global_array();
    if (code == 0) code = array_write(sv("_#("), &position, 1, value);
  } else if (kind & (operand::call | operand::builtin)) {
    // Other built-ins and names beginning with an underscore have results but no storage, so they
    // cannot be targets.
    code = rc::syntax_error;
  } else if (kind & operand::field) {
    code = assign_field(name, value, right->text);
  } else if (kind & operand::variable) {
    if (((kind & operand::text) != 0) != right->text) return rc::incompatible_types;
    if (left->slot) {
      code = slot_variable_assign(name, left->slot, value);
      // The reference is empty when the resolver took the value.
      const std::uint16_t name_kind = left->slot->var.index != 0xFFFF ? left->slot->var.kind : variable_kind(name);
      if (code == 0 && name_kind == var_kind::integer) code = expression_push_as_integer(value);
    } else {
      code = variable_assign(name, value);
      if (code == 0 && variable_kind(name) == var_kind::integer) code = expression_push_as_integer(value);
    }
  } else {
    code = rc::syntax_error;
  }
  if (code != 0) return report_operand(code, target);
  // Removes the entries of the right side and of any conversion, leaving the value where the left
  // operand would have stood.
  if (string_value_code(work_stack_return(left->mark, work_stack_top())) != 0) return rc::out_of_memory;
  left->text = right->text;
  return 0;
}

// The left value lies just above its mark and the right one on top. Number results are computed
// into a local before the release, since the release gives up both operands.
ResultCode apply(std::uint16_t number, Side* left, Side* right) {
  ResultCode code = 0;
  if (number == op::assign) {
    code = assign(left, right);
  } else {
    const StringValue a = work_stack_entry(static_cast<StackMark>(left->mark + 1));
    const StringValue b = work_stack_top();
    if (!left->text && !right->text) {
      std::int64_t result = 0;
      code = expression_apply_numbers(number, number_from_value(a), number_from_value(b), &result);
      if (code == 0) {
        work_stack_release(left->mark);
        code = number_push(result);
      }
    } else if (left->text && right->text) {
      code = expression_apply_texts(number, left->mark, a, b);
      // Joining with plus is the only operation on two texts that yields a text; the flag makes
      // later steps read the other results as numbers.
      if (code == 0) left->text = number == op::plus;
    } else if (left->number_field && right->text) {
      std::int64_t result = 0;
      code = expression_apply_numbers(number, number_from_value(a), number_parse(b), &result);
      if (code == 0) {
        work_stack_release(left->mark);
        code = number_push(result);
      }
    } else {
      code = rc::incompatible_types;
    }
  }
  if (code != 0) return code;
  // The code of the right side wins over that of the left, and the mark of an empty operand is
  // dropped so that a finished result is not taken for a sign.
  const ResultCode info = right->code != rc::empty_expression ? right->code : 0;
  left->code = info ? info : (left->code != rc::empty_expression ? left->code : 0);
  left->target = false;
  left->number_field = false;
  return 0;
}

// Applies operators of at least min_precedence; the left value is on top, incoming
// carries the operator behind it and afterwards the token behind the last operand used.
ResultCode climb(std::uint16_t min_precedence, Side* left, ExpressionToken* incoming) {
  // Each recursion for a tighter operator, a sign or a chained assignment counts as one level.
  const DepthGuard depth;
  if (depth.too_deep()) return rc::out_of_memory;
  // Accepting equal precedence here makes operators group from the left: 8-3-2 is (8-3)-2, which
  // is 3.
  while (incoming->op != op::none && incoming->precedence >= min_precedence) {
    ExpressionToken next;
    CompiledSlot* slot = statement_cache_scan(incoming->text, incoming->next, &next);
    Side right;
    ResultCode code = evaluate_operand(&next, &right, slot);
    if (code >= 128) return code;
    // An empty right operand is acceptable only as the start of a sign: "5*-2" has an operator
    // behind the gap, "5+" has none and fails. A text on the left rules out a sign as well.
    if (right.code == rc::empty_expression && (left->text || next.op == op::none)) {
      return report_operand(rc::syntax_error, &next);
    }
    // Completes the right operand before it is used. In 2+3*4 the product binds tighter and
    // becomes 12 first; in 5*-2 the sign turns the empty operand into -2; in A=B=3 the assignment
    // to B runs before the one to A.
    for (;;) {
      const bool sign = right.code == rc::empty_expression;
      if (next.op != op::none &&
          (next.precedence > incoming->precedence || sign || (incoming->op == op::assign && next.op == op::assign))) {
        code = climb(next.precedence, &right, &next);
        if (code >= 128) return code;
        // Without this the completed operand could still count as a sign, and the loop would treat
        // the next operator as part of it.
        if (sign) right.code = 0;
        continue;
      }
      break;
    }
    code = apply(incoming->op, left, &right);
    if (code >= 128) return code;
    *incoming = next;
  }
  return 0;
}

// Runs the statement at position through its compiled program (compiled at its first run):
// true with the statement's value, or with the code of its assignment, as the scan would have
// left them, and *follower the slot of the statement behind it (null at the end); false when
// there is no program or it declined, and the caller scans.
bool run_program(CompiledSlot* slot, StringValue text, std::uint16_t position, ExpressionToken* token, Side* side,
                 ResultCode* code, CompiledSlot** follower) {
  *follower = nullptr;
  if (!slot) return false;
  if (slot->program_state == 0) {
    // Set before compiling, so a statement that cannot be compiled is not tried again. State 0 is
    // untried, 1 has a program, 2 has none.
    slot->program_state = 2;
    if (StatementProgram* program = statement_program_compile(text, position)) {
      statement_cache_keep_program(slot, program);
      slot->program_state = 1;
    }
  }
  if (slot->program_state != 1) return false;
  ProgramOutcome outcome;
  // The program gets only the nesting levels still free, which keeps the common limit in force.
  const bool ran = statement_program_run(slot->program, text, kMaxDepth - g_depth, &outcome);
  statement_cache_count_program(!ran);
  if (!ran) return false;
  side->text = outcome.text;
  side->target = false;
  side->number_field = false;
  side->code = 0;
  // Only the position of the next statement is filled in, because that is the one part of the
  // token the caller needs after a successful run.
  token->next = outcome.next;
  *code = outcome.code;
  *follower = statement_program_follower(slot->program, text);
  return true;
}

// Runs the statements of the text in order and leaves the value of the last one run as the single
// entry above the mark. It returns an error, an informational code or the kind of the value; since
// a code hides the kind, callers rely on is_text.
ResultCode evaluate_statements(StringValue text, bool top_level, bool* is_text) {
  const DepthGuard depth;
  if (depth.too_deep()) return record_error(1, origin::exp_exec, rc::out_of_memory, rc::out_of_memory);
  const StackMark mark = work_stack_mark();
  std::uint16_t position = 0;
  bool evaluated = false;
  bool last_text = false;
  ResultCode last_code = 0;
  const std::uint16_t length = text.pointer ? text.length : 0;
  CompiledSlot* follower = nullptr;  // the next statement's slot, as the last program knew it
  while (position < length) {
    // Discards the value of the previous statement; its effects on variables remain.
    work_stack_release(mark);
    const std::uint16_t start = position;
    ExpressionToken token;
    // When the last program named a follower that has a program of its own, the scan is skipped,
    // so the token stays unfilled until run_program succeeds.
    const bool known = follower && follower->program_state == 1;
    CompiledSlot* slot = known ? follower : statement_cache_scan(text, position, &token);
    Side side;
    ResultCode code = 0;
    if (!run_program(slot, text, position, &token, &side, &code, &follower)) {
      // The program declined and the scan had been skipped, so the token must be filled before the
      // operand is evaluated.
      if (known) slot = statement_cache_scan(text, position, &token);
      code = evaluate_operand(&token, &side, slot);
      if (code < 128) code = climb(0, &side, &token);
      // A target pushes no value and apply clears the flag, so a flag still set means there is no
      // result to return.
      if (code < 128 && side.target) code = report_operand(rc::syntax_error, &side.token);
    }
    if (code >= 128) {
      work_stack_release(mark);
      record_error(1, origin::exp_exec, code, code);
      // Nested levels only record the error; the outermost one reports it, with the text from the
      // failing statement onward.
      if (top_level) {
        report_error(code, string_value_make(text.pointer + start, static_cast<std::uint16_t>(length - start)), 1);
      }
      return code;
    }
    evaluated = true;
    last_text = side.text;
    last_code = side.code;
    // Cancellation ends the remaining statements without being an error; the value of this one
    // stays as the result.
    if (last_code == rc::cancelled) break;
    // Moves forward by at least one byte, so the loop ends even if the scan made no progress.
    position = token.next > position ? token.next : static_cast<std::uint16_t>(position + 1);
  }
  // A text without statements has the value 0, a number.
  if (!evaluated) {
    work_stack_release(mark);
    const ResultCode code = number_push(0);
    if (code != 0) return code;
    *is_text = false;
    return result_kind::number;
  }
  // The text is replaced by an empty one, but the informational code is still returned below.
  if (last_text && last_code == rc::atypical_type) {
    work_stack_release(mark);
    work_stack_push(sv(""));
  }
  *is_text = last_text;
  if (last_code != 0 && last_code != rc::empty_expression) return last_code;
  return last_text ? result_kind::text : result_kind::number;
}

// Prepares and evaluates afresh; the result is one entry above the caller's mark.
ResultCode evaluate_fresh(StringValue text, bool* is_text) {
  const StackMark mark = work_stack_mark();
  StringValue prepared;
  std::uint16_t detail = 0;
  ResultCode code = expression_prepare_text(text, &prepared, &detail);
  if (code != 0) {
    work_stack_release(mark);
    record_error(1, origin::exp_exec, code, code);
    // The offset given by the preparation lets the report show the text from the place where it
    // failed.
    report_error(code, string_value_make(text.pointer + detail, static_cast<std::uint16_t>(text.length - detail)), 1);
    return code;
  }
  code = evaluate_statements(prepared, true, is_text);
  // A prepared text that differs from the caller's lies on the stack below the result and is
  // removed here; when both are the same there is nothing in between.
  if (code < 128 && prepared.pointer != text.pointer) work_stack_return(mark, work_stack_top());
  if (code >= 128) work_stack_release(mark);
  return code;
}

// Evaluates a text, through its compiled form when the statement cache has one; the result is
// one entry above the caller's mark.
ResultCode evaluate_text(StringValue text, bool* is_text) {
  *is_text = false;
  const ResultCode text_code = string_value_code(text);
  if (text_code != 0) return record_error(1, origin::exp_exec, text_code, text_code);
  CompiledStatement* compiled = statement_cache_acquire(text);
  // Sets the enclosing compiled statement aside so that scans of this text are not matched with
  // its slots; it is put back before returning.
  CompiledStatement* before = statement_cache_enter(nullptr);
  ResultCode code = 0;
  const StackMark mark = work_stack_mark();
  if (compiled && statement_cache_reserve(compiled) == 0) {
    // As evaluate_fresh, with the prepared text and its tokens from the cache.
    statement_cache_enter(compiled);
    code = evaluate_statements(statement_cache_prepared(compiled), true, is_text);
    if (code < 128 && statement_cache_reserves(compiled)) work_stack_return(mark, work_stack_top());
    if (code >= 128) work_stack_release(mark);
  } else {
    // Drops anything an unsuccessful reservation left, so the uncached path starts from the same
    // mark.
    work_stack_release(mark);
    code = evaluate_fresh(text, is_text);
  }
  // Reached on success and failure alike, which keeps enter and release paired; the enclosing
  // statement is restored before this one is given up.
  statement_cache_enter(before);
  statement_cache_release(compiled);
  return code;
}

}  // namespace

// The value stays on the work stack for the caller, which must read and release it; codes from 128
// up leave no value.
ResultCode expression_evaluate(StringValue text) {
  bool is_text = false;
  return evaluate_text(text, &is_text);
}

// Takes a text that needs no preparation and bypasses the lookup in the statement cache. As it is
// not run as top level, an error is recorded but the statement itself is not reported.
ResultCode expression_evaluate_prepared(StringValue text) {
  bool is_text = false;
  return evaluate_statements(text, false, &is_text);
}

// Answers 1 for true and 0 for false, or passes on a code from rc::cancelled upward, so callers
// must not treat every non-zero answer as true.
ResultCode expression_condition(StringValue text) {
  // An empty condition holds. Only a non-null pointer takes this way out; a null one goes on to
  // the evaluation.
  if (text.pointer && text.length == 0) return 1;
  const StackMark mark = work_stack_mark();
  bool is_text = false;
  const ResultCode code = evaluate_text(text, &is_text);
  ResultCode result = 0;
  if (code >= rc::cancelled) {
    result = code;
  } else {
    // A text value counts as false whatever it contains; a number is true when it is not 0.
    result = !is_text && number_from_top() != 0 ? 1 : 0;
  }
  work_stack_release(mark);
  return result;
}

// Errors and text results both give 0, which the caller cannot tell from a genuine zero.
std::int16_t expression_integer(StringValue text) {
  const StackMark mark = work_stack_mark();
  bool is_text = false;
  const ResultCode code = evaluate_text(text, &is_text);
  std::int16_t result = 0;
  if (code < 128 && !is_text) result = number_to_integer();
  work_stack_release(mark);
  return result;
}

// The returned text occupies one entry of the work stack and lasts until the caller releases it. A
// number is formatted with the current precision, and an error comes back as an error value with
// nothing left on the stack.
StringValue expression_text(StringValue text) {
  const StackMark mark = work_stack_mark();
  bool is_text = false;
  const ResultCode code = evaluate_text(text, &is_text);
  if (code >= 128) {
    work_stack_release(mark);
    return string_value_error(code);
  }
  if (is_text) return work_stack_return(mark, work_stack_top());
  const StringValue shown = number_format(number_from_top(), number_precision());
  return work_stack_return(mark, shown);
}

// Run for its effects alone: the value is dropped and informational codes become 0, leaving only
// errors to be returned.
ResultCode expression_execute(StringValue text) {
  const StackMark mark = work_stack_mark();
  bool is_text = false;
  const ResultCode code = evaluate_text(text, &is_text);
  work_stack_release(mark);
  return code >= 128 ? code : 0;
}

// Replaces the previous function; passing null brings back the empty answers that evaluate_call
// gives without one.
void expression_set_application_function(ApplicationFunction function) { g_application_function = function; }
