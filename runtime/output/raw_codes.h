#pragma once
// Raw device codes: text variables that hold bytes for the printer itself (a cash drawer's pulse,
// a paper cut) rather than text. A template field whose expression is exactly one of them is sent
// to the device unchanged: no letter translation, no control-character expansion, no column.
#include "runtime/core/string_value.h"

// Sets the comma list of the variable names (the application's device code variables).
void set_raw_code_variables(StringValue names);
// Whether an expression is exactly one of those names.
bool is_raw_code_variable(StringValue expression);
