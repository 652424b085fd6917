// Compiled statement programs.
//
// Owns: nothing global. A program belongs to the compiled statement that holds it (freed with
// it) and points at slots of that statement, which stay in place as long as it lives.
//
// What is compiled: the compiler walks the statement's tokens exactly as the scan climbs them
// (expression_evaluate.cpp: evaluate_operand and climb), but emits a step where the scan would
// compute, in the order the scan computes. It takes number and text literals, variables whose
// name neither the resolver nor the constants answer ("_", "."), parentheses holding one
// statement, empty operands (signs), the operators, the built-ins that read nothing but their
// arguments (those a direct call takes, builtin_direct.cpp), and one assignment to such a
// variable at the start. Anything else (fields, arrays, application functions, other built-ins,
// chained or inner assignments, a text the scan would refuse as written) leaves the statement
// to the scan. The steps and the decisions of the climb depend only on the tokens, which depend
// only on the prepared text; what may change between runs (a variable's index, a literal's value
// at the current _PRECIS, the operators' scale and flags) is read through the slots and the
// shared operator functions on every run, as the scan reads it.
//
// How a run stays the scan's equal: every step before the assignment only computes (literals,
// variable reads, operators, built-ins that touch nothing), so a run may decline at any point
// before it, releasing the work stack to where it began, and the scan then does the whole
// statement itself. A run declines on whatever it does not reproduce: any error or informational
// code of a step, operand kinds the operator or the assignment refuses, and a built-in's number
// result that is not 8 bytes. What is left is room:
// - The work stack: the scan pushes every value it computes; a run keeps numbers, literals and
//   variables' texts in registers and pushes only what it must (a built-in's result, a joined
//   text). It counts what the scan would hold beyond what it holds itself, checks that every
//   push of the scan would fit on top of that, and runs a built-in above entries of that size,
//   so the function has no more room than under the scan. Whatever fails for room in the scan
//   therefore fails here first, and the run declines.
// - The environment store: a direct call keeps its argument values aside while the store stays
//   clear of its limits; the run checks that room for everything it holds before each call and
//   declines otherwise.
// - Nesting: a run needs no depth, the scan does; the compiler counts the levels the scan would
//   take and the run declines when they would pass the limit.
// The assignment then runs with the value as the one entry above the caller's mark, exactly as
// the scan holds it, through the same variable functions; its errors are reported as the scan
// reports them.
//
// Bad input: a statement the compiler does not take costs one failed compile (it is marked and
// scanned from then on); compiling stops kMaxCompileDepth levels deep, so a refused compile costs
// at most that many levels whatever the text; a run that declines costs its steps so far.
#include "runtime/expr/statement_program.h"

#include <bit>
#include <cstring>
#include <vector>

#include "runtime/core/number_value.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/builtin_args.h"
#include "runtime/expr/builtin_dispatch.h"
#include "runtime/expr/builtin_table.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/expression_operators.h"
#include "runtime/expr/slot_operands.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/error_detail.h"

namespace {

constexpr std::size_t kMaxSteps = 128;
constexpr int kMaxRegisters = 32;
// Deepest nesting compiled: deeper statements are scanned (the scan's own limit is 200 levels);
// a failing compile thus costs at most this many levels whatever the text.
constexpr int kMaxCompileDepth = 64;

enum class StepKind : std::uint8_t { zero, number, text, integer_variable, number_variable, text_variable, binary, call };

struct ProgramStep {
  StepKind kind;
  std::uint8_t op;          // binary: the operator
  std::uint8_t argc;        // call: arguments written
  std::uint16_t missing;    // call: a bit per empty argument
  CompiledSlot* slot;       // the operand's slot (literals, variables, calls)
  const BuiltinEntry* entry;  // call
};

// What the climb knows of a side while compiling.
constexpr int kKindNumber = 0;
constexpr int kKindText = 1;
constexpr int kKindUnknown = 2;  // a built-in's result: known when it runs

struct CompileSide {
  bool target;
  bool empty;  // an empty operand (the scan's code 123)
  int kind;
  ExpressionToken token;
  CompiledSlot* slot;
};

struct Compiler {
  StatementProgram* program;
  int registers;
  bool assigned;
  bool direct;  // inside the arguments of a call found direct-possible (whose check covers them)
};

}  // namespace

struct StatementProgram {
  std::vector<ProgramStep> steps;
  CompiledSlot* target = nullptr;  // the assigned variable's slot, null without assignment
  bool target_integer = false;     // it is an integer variable
  bool follower_known = false;     // follower was looked for
  CompiledSlot* follower = nullptr;  // the next statement's slot (statement_program_follower)
  const char* base = nullptr;      // the start of the prepared text
  std::uint16_t next = 0;          // where the list goes on, from base
  std::uint16_t depth = 0;         // nesting levels the scan takes below the statement's list
  int max_registers = 0;
};

namespace {

bool compile_climb(Compiler* c, std::uint16_t min_precedence, CompileSide* left, ExpressionToken* incoming, int depth);
bool compile_single(Compiler* c, StringValue text, int depth, int* kind);

bool emit(Compiler* c, ProgramStep step, int register_change) {
  StatementProgram* p = c->program;
  if (p->steps.size() >= kMaxSteps) return false;
  c->registers += register_change;
  if (c->registers > p->max_registers) p->max_registers = c->registers;
  p->steps.push_back(step);
  return c->registers <= kMaxRegisters;
}

void note_depth(Compiler* c, int depth) {
  if (depth > c->program->depth) c->program->depth = static_cast<std::uint16_t>(depth);
}

bool name_is_plain(StringValue name) { return name.length > 0 && name.pointer[0] != '_' && name.pointer[0] != '.'; }

// The step reading a variable token, or false when its name is not a plain stored variable whose
// kind agrees with the token's.
bool variable_step(const ExpressionToken* token, StepKind* kind) {
  const StringValue name = expression_operand(token);
  if (!name_is_plain(name)) return false;
  const bool text = (token->kind & operand::text) != 0;
  switch (variable_kind(name)) {
    case var_kind::integer: *kind = StepKind::integer_variable; return !text;
    case var_kind::number: *kind = StepKind::number_variable; return !text;
    case var_kind::text: *kind = StepKind::text_variable; return text;
    default: return false;
  }
}

// A built-in call as a direct call evaluates it: each argument one statement, then the function.
bool compile_call(Compiler* c, const ExpressionToken* token, CompiledSlot* slot, int depth) {
  const StringValue raw = expression_call_arguments(token);
  const BuiltinEntry* entry = builtin_entry(token->builtin);
  // The check of the outermost call covers every call in its arguments.
  if (!entry || !entry->function || (!c->direct && !builtin_direct_possible(token->builtin, raw))) return false;
  const bool outer_direct = c->direct;
  c->direct = true;
  StringValue arguments[kBuiltinMaxEvaluated];
  std::uint16_t count = 0;
  builtin_split_arguments(raw, arguments, &count);
  if (count > kBuiltinMaxEvaluated) return false;
  std::uint16_t missing = 0;
  int given = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (!arguments[i].length) {
      missing = static_cast<std::uint16_t>(missing | (1u << i));
      continue;
    }
    int kind = kKindNumber;
    if (!compile_single(c, arguments[i], depth + 1, &kind)) return false;
    ++given;
  }
  c->direct = outer_direct;
  return emit(c, ProgramStep{StepKind::call, 0, static_cast<std::uint8_t>(count), missing, slot, entry}, 1 - given);
}

// evaluate_operand's decisions, emitting the step of the operand.
bool compile_operand(Compiler* c, const ExpressionToken* token, CompiledSlot* slot, CompileSide* side, int depth,
                     bool target_allowed) {
  *side = CompileSide{false, false, kKindNumber, *token, slot};
  if (token->op == op::assign) {
    side->target = true;
    return target_allowed;
  }
  const std::uint16_t kind = token->kind;
  if (kind == operand::group) return compile_single(c, expression_call_arguments(token), depth + 1, &side->kind);
  if (token->operand_length == 0) {
    side->empty = true;
    return emit(c, ProgramStep{StepKind::zero, 0, 0, 0, nullptr, nullptr}, 1);
  }
  if (!slot || (kind & operand::call) || (kind & operand::field)) return false;
  if (kind & operand::builtin) {
    side->kind = kKindUnknown;
    return compile_call(c, token, slot, depth);
  }
  StepKind step = StepKind::zero;
  if (kind & operand::variable) {
    if (!variable_step(token, &step)) return false;
    side->kind = step == StepKind::text_variable ? kKindText : kKindNumber;
  } else if (kind == operand::text) {
    step = StepKind::text;
    side->kind = kKindText;
  } else if (kind == operand::number_literal) {
    step = StepKind::number;
  } else {
    return false;
  }
  return emit(c, ProgramStep{step, 0, 0, 0, slot, nullptr}, 1);
}

// apply's part: the assignment (kept for the end) or an operator step.
bool compile_apply(Compiler* c, std::uint16_t number, CompileSide* left, const CompileSide* right) {
  if (c->assigned) return false;
  if (number == op::assign) {
    const ExpressionToken* target = &left->token;
    const std::uint16_t kind = target->kind;
    StepKind step = StepKind::zero;
    if (!left->target || !left->slot || (kind & (operand::call | operand::builtin | operand::field)) ||
        !(kind & operand::variable) || !variable_step(target, &step)) {
      return false;
    }
    // A value of the wrong kind is the scan's 128.
    if (right->kind != kKindUnknown && (right->kind == kKindText) != (step == StepKind::text_variable)) return false;
    c->program->target = left->slot;
    c->program->target_integer = step == StepKind::integer_variable;
    c->assigned = true;
    left->kind = right->kind;
  } else {
    if (left->target || right->target) return false;
    if (left->kind != kKindUnknown && right->kind != kKindUnknown && left->kind != right->kind) return false;
    if (!emit(c, ProgramStep{StepKind::binary, static_cast<std::uint8_t>(number), 0, 0, nullptr, nullptr}, -1)) return false;
    if (left->kind == kKindText && right->kind == kKindText) {
      left->kind = number == op::plus ? kKindText : kKindNumber;
    } else if (left->kind == kKindUnknown || right->kind == kKindUnknown) {
      left->kind = kKindUnknown;
    }
  }
  left->target = false;
  left->empty = false;
  return true;
}

// climb's walk, emitting instead of computing.
bool compile_climb(Compiler* c, std::uint16_t min_precedence, CompileSide* left, ExpressionToken* incoming, int depth) {
  if (depth > kMaxCompileDepth) return false;
  note_depth(c, depth);
  while (incoming->op != op::none && incoming->precedence >= min_precedence) {
    ExpressionToken next;
    CompiledSlot* slot = statement_cache_scan(incoming->text, incoming->next, &next);
    CompileSide right;
    if (!compile_operand(c, &next, slot, &right, depth, false)) return false;
    // The scan's syntax error, or a decision it takes on a kind known only when it runs.
    if (right.empty && (left->kind != kKindNumber || next.op == op::none)) return false;
    for (;;) {
      const bool sign = right.empty;
      if (next.op != op::none &&
          (next.precedence > incoming->precedence || sign || (incoming->op == op::assign && next.op == op::assign))) {
        if (!compile_climb(c, next.precedence, &right, &next, depth + 1)) return false;
        if (sign) right.empty = false;
        continue;
      }
      break;
    }
    if (!compile_apply(c, incoming->op, left, &right)) return false;
    *incoming = next;
  }
  return true;
}

// A segment the scan evaluates as a list (parentheses, an argument) holding exactly one statement
// without assignment; its kind into *kind.
bool compile_single(Compiler* c, StringValue text, int depth, int* kind) {
  if (depth > kMaxCompileDepth) return false;
  note_depth(c, depth);
  if (text.length == 0) {
    *kind = kKindNumber;
    return emit(c, ProgramStep{StepKind::zero, 0, 0, 0, nullptr, nullptr}, 1);
  }
  ExpressionToken token;
  CompiledSlot* slot = statement_cache_scan(text, 0, &token);
  CompileSide side;
  const bool outer_assigned = c->assigned;
  if (!compile_operand(c, &token, slot, &side, depth, false)) return false;
  if (!compile_climb(c, 0, &side, &token, depth + 1)) return false;
  if (side.target || side.empty || token.next < text.length || c->assigned != outer_assigned) return false;
  *kind = side.kind;
  return true;
}

// A value of a run. A text is either an entry of the work stack (the one above mark) or a view
// of bytes that stay in place while the statement computes (a literal kept by its slot, a
// variable's value in the store, which nothing before the assignment writes).
struct Register {
  std::int64_t number;
  StringValue view;  // a text not on the stack; null pointer: an entry or a number
  StackMark mark;    // the work-stack mark before the value
  bool text;
};

StringValue register_text(const Register& r) {
  return r.view.pointer ? r.view : work_stack_entry(static_cast<StackMark>(r.mark + 1));
}

constexpr std::uint32_t round4(std::uint32_t n) { return (n + 3u) & ~3u; }

// What the scan holds on the work stack beyond what the run holds: an entry for every number and
// every view the run holds in its registers instead.
struct Extra {
  std::uint32_t entries;
  std::uint32_t bytes;
};

std::uint32_t extra_bytes(const Register& r) { return r.text ? round4(r.view.length) : 8u; }
bool held_aside(const Register& r) { return !r.text || r.view.pointer; }

// Takes a register the scan would have pushed: true when that push fits the scan's stack.
bool take(Extra* extra, const Register& r) {
  if (!held_aside(r)) return true;
  extra->entries += 1;
  extra->bytes += extra_bytes(r);
  return work_stack_fits(extra->entries, extra->bytes);
}

void give_back(Extra* extra, const Register& r) {
  if (!held_aside(r)) return;
  extra->entries -= 1;
  extra->bytes -= extra_bytes(r);
}

// A call step on the registers holding its given arguments; false to decline.
bool run_call(const ProgramStep& step, Register* registers, int* count, Extra* extra) {
  const int missing = std::popcount(step.missing);
  const int given = step.argc - missing;
  Register* first = registers + *count - given;
  const StackMark base = given ? first->mark : work_stack_mark();
  // Room in the store for every value held as if a direct call kept them all.
  std::uint32_t bytes = static_cast<std::uint32_t>(missing);
  for (int i = 0; i < *count; ++i) bytes += registers[i].text ? register_text(registers[i]).length : 8u;
  if (!builtin_direct_room(static_cast<std::uint32_t>(*count + missing), bytes)) return false;
  // The call's arguments as builtin_call_start gives them, the values kept aside (so group 35,
  // which builtin_call_start would count, is never read).
  BuiltinArgs args;
  args.token = &step.slot->token;
  args.raw = expression_call_arguments(&step.slot->token);
  args.base = 0;
  args.count = step.argc;
  if (builtin_check_count(&args, step.entry->minimum, step.entry->maximum) != 0) return false;
  StringValue values[kBuiltinMaxEvaluated];
  std::int64_t numbers[kBuiltinMaxEvaluated];
  for (int i = 0, g = 0; i < step.argc; ++i) {
    if (step.missing & (1u << i)) {
      values[i] = StringValue{&kMissingArgument, 1};
      args.kinds[i] = arg_kind::missing;
      continue;
    }
    const Register& r = first[g++];
    give_back(extra, r);  // a direct call keeps its arguments off the stack
    if (r.text) {
      values[i] = register_text(r);
      args.kinds[i] = arg_kind::text;
    } else {
      numbers[i] = r.number;
      values[i] = StringValue{reinterpret_cast<const char*>(&numbers[i]), 8};
      args.kinds[i] = arg_kind::number;
    }
  }
  args.evaluated = step.argc;
  args.values = values;
  // The function runs above what the scan holds in entries of its own, so it has no more room
  // than there.
  if (extra->entries) {
    for (int i = 0; i < *count - given; ++i) {
      if (held_aside(registers[i]) && work_stack_alloc(static_cast<std::uint16_t>(extra_bytes(registers[i])), 0xFF) != 0) return false;
    }
  }
  const StackMark call_mark = work_stack_mark();
  std::uint16_t kind = 0;
  const ResultCode code = builtin_call_result(call_mark, step.entry->function(&args, &kind));
  if (code != 0) return false;
  *count -= given;
  Register& result = registers[(*count)++];
  result.mark = base;
  result.view = StringValue{nullptr, 0};
  if (kind == result_kind::text) {
    result.text = true;
    result.number = 0;
    return call_mark == base || string_value_code(work_stack_return(base, work_stack_top())) == 0;
  }
  const StringValue top = work_stack_top();
  if (kind != result_kind::number || top.length != 8) return false;
  result.text = false;
  result.number = number_from_value(top);
  work_stack_release(base);
  return take(extra, result);
}

// Puts a text register on the stack as the entry above its mark would be; false when it does not fit.
bool push_text(Register* r) {
  if (!r->view.pointer) return true;
  if (work_stack_push(r->view) != 0) return false;
  r->view = StringValue{nullptr, 0};
  return true;
}

// An operator step on the top two registers; false to decline.
bool run_binary(std::uint16_t number, Register* registers, int* count, Extra* extra) {
  Register right = registers[--*count];
  Register& left = registers[*count - 1];
  give_back(extra, right);
  give_back(extra, left);
  if (!left.text && !right.text) {
    if (expression_apply_numbers(number, left.number, right.number, &left.number) != 0) return false;
    return take(extra, left);
  }
  if (!left.text || !right.text) return false;
  // Both as entries on top, in order (a right entry under a left view is pushed again above it).
  StackMark at = left.mark;
  if (left.view.pointer) {
    at = work_stack_mark();
    if (!push_text(&left)) return false;
    if (!right.view.pointer) right.view = work_stack_entry(static_cast<StackMark>(right.mark + 1));
  }
  if (!push_text(&right)) return false;
  // Joined in place or compared: the result takes the left one's place, nothing more at any time.
  if (expression_apply_texts(number, at, register_text(Register{0, {nullptr, 0}, at, true}), work_stack_top()) != 0) {
    return false;
  }
  if (number != op::plus) {
    left.text = false;
    left.number = number_from_top();
    work_stack_release(left.mark);
    return take(extra, left);
  }
  if (at != left.mark && string_value_code(work_stack_return(left.mark, work_stack_top())) != 0) return false;
  return work_stack_fits(extra->entries, extra->bytes);
}

// The steps up to the value; false to decline.
bool run_steps(const StatementProgram* program, Register* registers, int* count, Extra* extra) {
  for (const ProgramStep& step : program->steps) {
    if (step.kind == StepKind::binary) {
      if (!run_binary(step.op, registers, count, extra)) return false;
      continue;
    }
    if (step.kind == StepKind::call) {
      if (!run_call(step, registers, count, extra)) return false;
      continue;
    }
    Register& r = registers[*count];
    r.mark = work_stack_mark();
    r.text = false;
    r.number = 0;
    r.view = StringValue{nullptr, 0};
    switch (step.kind) {
      case StepKind::zero: break;
      case StepKind::number:
        if (slot_number_value(expression_operand(&step.slot->token), step.slot, &r.number) != 0) return false;
        break;
      case StepKind::text: {
        CompiledSlot* slot = step.slot;
        if (!slot->literal_known) {
          if (slot_text_literal(expression_operand(&slot->token), slot) != 0) return false;
          work_stack_release(r.mark);
        }
        r.view = string_value_make(slot->literal.data(), static_cast<std::uint16_t>(slot->literal.size()));
        r.text = true;
        break;
      }
      case StepKind::integer_variable: {
        const VariableRef& ref = slot_variable(expression_operand(&step.slot->token), step.slot);
        r.number = number_scale(ref.index == 0xFFFF ? 0 : state_word_get(ref.index), number_precision());
        break;
      }
      case StepKind::number_variable: {
        const VariableRef& ref = slot_variable(expression_operand(&step.slot->token), step.slot);
        r.number = ref.index == 0xFFFF ? 0 : number_variable_get(ref.index);
        break;
      }
      case StepKind::text_variable: {
        const VariableRef& ref = slot_variable(expression_operand(&step.slot->token), step.slot);
        r.view = ref.index == 0xFFFF ? sv("") : text_variable_get(ref.index);
        if (!r.view.pointer) return false;
        r.text = true;
        break;
      }
      case StepKind::binary:
      case StepKind::call:
        break;
    }
    if (!take(extra, r)) return false;
    ++*count;
  }
  return *count == 1;
}

// The assignment of the value on top (the one entry above base), as the scan's assign does it
// for a variable; its code, reported as the scan reports it.
ResultCode run_assignment(CompiledSlot* slot, bool integer, StackMark base) {
  const StringValue name = expression_operand(&slot->token);
  const StringValue value = work_stack_top();
  ResultCode code = 0;
  if (work_stack_fits(integer ? 2 : 1, round4(value.length) + (integer ? 8u : 0u))) {
    // Room for the copies the scan makes, which leave the value where it is: stored only.
    code = slot_variable_store(name, slot, value);
    if (code == 0 && integer) {
      const StackMark mark = work_stack_mark();
      code = expression_push_as_integer(value);
      if (code == 0) std::memcpy(const_cast<char*>(value.pointer), work_stack_top().pointer, 8);
      work_stack_release(mark);
    }
  } else {
    code = slot_variable_assign(name, slot, value);
    if (code == 0 && integer) code = expression_push_as_integer(value);
    if (code == 0 && string_value_code(work_stack_return(base, work_stack_top())) != 0) return rc::out_of_memory;
  }
  if (code >= 128) report_error(code, name, 1);
  return code;
}

}  // namespace

StatementProgram* statement_program_compile(StringValue text, std::uint16_t position) {
  auto* program = new StatementProgram;
  Compiler c{program, 0, false, false};
  ExpressionToken token;
  CompiledSlot* slot = statement_cache_scan(text, position, &token);
  CompileSide side;
  bool ok = slot && compile_operand(&c, &token, slot, &side, 0, true) && compile_climb(&c, 0, &side, &token, 1) &&
            !side.target && !side.empty && c.registers == 1;
  if (ok) {
    program->base = slot->token.text.pointer;
    const std::size_t next = static_cast<std::size_t>(text.pointer - program->base) + token.next;
    ok = next <= 0xFFFF;
    program->next = static_cast<std::uint16_t>(next);
  }
  if (!ok) {
    delete program;
    return nullptr;
  }
  return program;
}

void statement_program_free(StatementProgram* program) { delete program; }

CompiledSlot* statement_program_follower(StatementProgram* program, StringValue text) {
  if (!program->follower_known) {
    const std::size_t next = program->next - static_cast<std::size_t>(text.pointer - program->base);
    if (next < text.length) {
      ExpressionToken token;
      program->follower = statement_cache_scan(text, static_cast<std::uint16_t>(next), &token);
    }
    program->follower_known = true;
  }
  return program->follower;
}

std::size_t statement_program_bytes(const StatementProgram* program) {
  return sizeof(StatementProgram) + program->steps.capacity() * sizeof(ProgramStep);
}

bool statement_program_run(const StatementProgram* program, StringValue text, int depth_room, ProgramOutcome* outcome) {
  if (program->depth > depth_room) return false;
  const StackMark base = work_stack_mark();
  Register registers[kMaxRegisters + 1];  // a step sets up the register behind the last
  int count = 0;
  Extra extra{0, 0};
  bool ok = run_steps(program, registers, &count, &extra);
  Register& value = registers[0];
  CompiledSlot* target = program->target;
  if (ok && target && ((target->token.kind & operand::text) != 0) != value.text) ok = false;
  // The value as the one entry above the caller's mark, where the scan holds it.
  if (ok && !value.text) {
    work_stack_release(base);
    ok = number_push(value.number) == 0;
  } else if (ok) {
    ok = push_text(&value);
  }
  if (!ok) {
    work_stack_release(base);
    return false;
  }
  outcome->code = target ? run_assignment(target, program->target_integer, base) : 0;
  outcome->text = value.text;
  outcome->next = static_cast<std::uint16_t>(program->next - (text.pointer - program->base));
  return true;
}
