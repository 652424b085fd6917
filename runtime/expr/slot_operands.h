#pragma once
// Operands through the slots of a compiled statement (statement_cache.h): what a slot keeps of a
// literal or a variable is used again while it is still what a fresh scan would find.
#include <cstdint>

#include "runtime/core/string_value.h"
#include "runtime/expr/statement_cache.h"
#include "runtime/expr/variables.h"

// Pushes the value of a number literal (a ".name" of the store's names as its number); 155
// for a literal beyond the number form.
ResultCode number_literal_push(StringValue operand);
// The value of a number literal through its slot, read once per _PRECIS: 0 with *value, 155,
// or 145 when the first reading finds no room.
ResultCode slot_number_value(StringValue operand, CompiledSlot* slot, std::int64_t* value);
// slot_number_value, pushed.
ResultCode slot_number_push(StringValue operand, CompiledSlot* slot);
// Pushes a text literal through its slot: normalised once, the kept bytes pushed later.
ResultCode slot_text_literal(StringValue operand, CompiledSlot* slot);
// The slot's reference of its variable, looked up again when the variables' epoch changed and
// while the variable does not exist.
const VariableRef& slot_variable(StringValue name, CompiledSlot* slot);
// variable_assign through the target's slot: the lookup is done once per epoch.
ResultCode slot_variable_assign(StringValue name, CompiledSlot* slot, StringValue value);
// variable_store_ref through the target's slot.
ResultCode slot_variable_store(StringValue name, CompiledSlot* slot, StringValue value);
