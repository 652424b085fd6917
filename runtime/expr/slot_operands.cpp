// Operands through the slots of a compiled statement.
#include "runtime/expr/slot_operands.h"

#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/environment_store.h"

// A dot followed by a letter is tried as a name, so ".5" goes straight to the number reading. A
// name the store does not know (0xFFFF) falls through and is treated as a number too.
ResultCode number_literal_push(StringValue operand) {
  if (operand.length > 1 && operand.pointer[0] == '.') {
    const char c = operand.pointer[1];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      const std::uint16_t number = env_name_number(string_value_make(operand.pointer + 1, static_cast<std::uint16_t>(operand.length - 1)));
      if (number != 0xFFFF) return number_push_integer(static_cast<std::int16_t>(number));
    }
  }
  // A literal beyond the number form would wrap to another amount.
  if (!number_text_fits(operand)) return rc::calculation_error;
  return number_push(number_parse(operand));
}

ResultCode slot_number_value(StringValue operand, CompiledSlot* slot, std::int64_t* value) {
  const std::int16_t precision = number_precision();
  // A literal read at precision 2 is read again once the precision is 4, since the kept amount
  // holds only for the precision stored beside it.
  if (!slot->number_known || slot->number_precision != precision) {
    const StackMark mark = work_stack_mark();
    const ResultCode code = number_literal_push(operand);
    // Leaves before the slot is touched, so a passing failure such as a full work stack is not
    // remembered and the next call reads the literal again. A calculation error is kept, with 0 as
    // its number.
    if (code != 0 && code != rc::calculation_error) return code;
    slot->number = code == 0 ? number_from_top() : 0;
    slot->number_code = code;
    slot->number_precision = precision;
    slot->number_known = true;
    // Only after number_from_top has taken the value, which lies above the mark until here.
    work_stack_release(mark);
  }
  *value = slot->number;
  return slot->number_code;
}

ResultCode slot_number_push(StringValue operand, CompiledSlot* slot) {
  std::int64_t value = 0;
  const ResultCode code = slot_number_value(operand, slot, &value);
  return code ? code : number_push(value);
}

ResultCode slot_text_literal(StringValue operand, CompiledSlot* slot) {
  if (slot->literal_known) {
    return work_stack_push(string_value_make(slot->literal.data(), static_cast<std::uint16_t>(slot->literal.size())));
  }
  const StringValue value = token_normalise(operand);
  const ResultCode code = string_value_code(value);
  // The slot takes its own copy, because the normalised text lives on the work stack and does not
  // outlast this evaluation.
  if (code == 0) statement_cache_keep_literal(slot, value);
  return code;
}

const VariableRef& slot_variable(StringValue name, CompiledSlot* slot) {
  const std::uint32_t epoch = variables_epoch();
  if (slot->var_epoch != epoch) {
    slot->var = variable_lookup(name);
    slot->var_epoch = epoch;
  } else if (slot->var.index == 0xFFFF) {
    // A variable may be created without a new epoch, so a missing one (0xFFFF) is looked up at
    // each use until found.
    slot->var.index = variable_lookup(name).index;
  }
  return slot->var;
}

namespace {

// The target's reference, emptied when the variables' epoch changed.
VariableRef* target_reference(CompiledSlot* slot) {
  const std::uint32_t epoch = variables_epoch();
  if (slot->var_epoch != epoch) {
    // Index 0xFFFF marks the reference as unresolved, so an index from an earlier epoch cannot
    // reach another variable.
    slot->var = VariableRef{0, 0, 0xFFFF};
    slot->var_epoch = epoch;
  }
  return &slot->var;
}

}  // namespace

ResultCode slot_variable_assign(StringValue name, CompiledSlot* slot, StringValue value) {
  return variable_assign_ref(name, target_reference(slot), value);
}

ResultCode slot_variable_store(StringValue name, CompiledSlot* slot, StringValue value) {
  return variable_store_ref(name, target_reference(slot), value);
}
