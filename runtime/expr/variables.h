#pragma once
// Variables: named values whose kind follows from the name ("$" text, "#" number,
// "(" array, "@" not storable, otherwise integer). Names live in four comma lists of
// the environment store (group 12), indexed by a hash so that a lookup costs the
// same whatever the number of variables; a variable's index is its position in its list.
// Values travel in internal form: texts as their bytes, integers and numbers as the
// 8 bytes of the number form.
#include <cstdint>

#include "runtime/core/string_value.h"

namespace var_kind {
constexpr std::uint16_t not_storable = 0;  // "@"
constexpr std::uint16_t integer = 2;
constexpr std::uint16_t text = 3;
constexpr std::uint16_t number = 6;
constexpr std::uint16_t array = 16;  // "("
}  // namespace var_kind

// Name lists in environment group 12 (entry = list number).
namespace var_list {
constexpr std::uint16_t env_group = 12;
constexpr std::uint16_t integers = 0;
constexpr std::uint16_t numbers = 1;
constexpr std::uint16_t texts = 2;
constexpr std::uint16_t arrays = 3;
constexpr std::uint16_t text_values_group = 13;  // environment group of text values
}  // namespace var_list

struct VariableRef {
  std::uint16_t kind;   // var_kind
  std::uint16_t list;   // var_list (0xFFFF for a kind that is not stored)
  std::uint16_t index;  // 0xFFFF when the name is not in its list
};

// Name resolver of hook slot 0: mode 1 reads, mode 5 writes the work stack's top; {null, 163} = not mine.
using VariableResolver = StringValue (*)(StringValue name, std::uint16_t mode);

// Kind number of a name (first of "@", "(", "$", "#" found; else integer).
std::uint16_t variable_kind(StringValue name);
// {kind, list, index} of a name; index 0xFFFF when absent.
VariableRef variable_lookup(StringValue name);
// Appends the name to its kind's list; the new index, or 0xFFFF when the store refuses.
std::uint16_t variable_create(StringValue name, std::uint16_t kind);
// Assigns a value in internal form; on success the value is left as the work stack's top. Failures are recorded (origin 4).
ResultCode variable_assign(StringValue name, StringValue value);
// variable_assign with the name's reference known to the caller: *ref is what variable_lookup gave
// for the name in the current variables_epoch(), or has index 0xFFFF to be looked up (and filled in,
// a created variable's index too).
ResultCode variable_assign_ref(StringValue name, VariableRef* ref, StringValue value);
// The store of variable_assign_ref for a name the resolver does not answer (not starting with
// "_"), leaving the work stack as it was: the variable created when new and the value stored;
// 0 or the code, recorded as variable_assign_ref records it.
ResultCode variable_store_ref(StringValue name, VariableRef* ref, StringValue value);
// Pushes the variable's value in internal form (0 or the empty text when absent); 0 or a code.
ResultCode variable_read(StringValue name);
// variable_read, returning the pushed value (or {null, code}).
StringValue variable_read_value(StringValue name);
// Pushes n in number form and assigns it.
ResultCode variable_assign_integer(StringValue name, std::int16_t n);
// Stores an entered text: unless is_text, the displayed number is read as a number first.
ResultCode variable_store_text(StringValue name, StringValue text, bool is_text);
// Pushes text converted to a kind's internal form (2 integer, 3 text, 6 number; other kinds 147).
ResultCode text_to_kind(std::uint16_t kind, StringValue text);

// Direct access to integer variable n (value table 7): 0 when missing.
std::int16_t state_word_get(std::uint16_t n);
ResultCode state_word_set(std::uint16_t n, std::int16_t value);
// Whether any of the bits is set.
bool state_word_test(std::uint16_t n, std::uint16_t bits);
// Sets (on) or clears the bits; whether any of them is now set.
bool state_word_flag(std::uint16_t n, std::uint16_t bits, bool on);
// Number variable n (value table 8): 0 when missing.
std::int64_t number_variable_get(std::uint16_t n);
ResultCode number_variable_set(std::uint16_t n, std::int64_t value);
// Text variable n (environment group 13): the empty text beyond the last; valid until the next store write.
StringValue text_variable_get(std::uint16_t n);
// Writes entry n of group 13 (an existing one or exactly one behind the last).
ResultCode text_variable_set(std::uint16_t n, StringValue text);

// Forgets the name index (called by system_variables_init, and by tests after a fresh store).
void variables_reset();
// Changes whenever the name index is forgotten (a reset or a new pool): an index that
// variable_lookup found stays the variable's index while this number stays the same.
std::uint32_t variables_epoch();
// Number of names in a list (for diagnostics and tests).
std::uint16_t variable_count(std::uint16_t list);
