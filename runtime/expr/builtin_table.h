#pragma once
// The built-in function table: names in call-number order, argument counts,
// evaluation modes and the functions of each family (builtin_*.cpp). The table
// knows every name and number; the families of the layers above (files and data
// files) register their functions into it at start, as Lua's libraries do.
#include <cstdint>

#include "runtime/expr/builtin_args.h"

// "_#,FN#FLEN,...,SQLCHILD": the function list; a function's number is its position.
extern const char kBuiltinList[];

namespace builtin_mode {
constexpr std::uint8_t all = 0;    // every argument evaluated (at most 16)
constexpr std::uint8_t none = 1;   // raw argument text only
constexpr std::uint8_t first = 2;  // the first evaluated, the rest raw
constexpr std::uint8_t four = 3;   // at most four evaluated
}  // namespace builtin_mode

// A built-in: leaves its result as the top entry, sets *kind (0 number, 1 text), returns 0,
// an informational code, or an error.
using BuiltinFunction = ResultCode (*)(const BuiltinArgs* args, std::uint16_t* kind);

struct BuiltinEntry {
  const char* name;
  std::uint16_t minimum;
  std::uint16_t maximum;
  std::uint8_t mode;
  BuiltinFunction function;
};

// Stores the function list, its commas turned into zero bytes, as environment entry 0/8
// (the «.funclist» entry); called once at start-up after the store exists.
ResultCode builtin_list_store();
// Entry of call number n (1-based), null outside the table. The function of a name whose library
// has not registered it is null; a call to it answers 148.
const BuiltinEntry* builtin_entry(std::uint16_t number);
// Installs the function of a listed name (exact spelling), as a library above the expression
// layer does at start (the files and data files family: builtin_files_register). 0, or 147 for a
// name that is not in the list or is served by the expression layer itself.
ResultCode builtin_register(const char* name, BuiltinFunction function);

// The arguments of a call of entry in token with count arguments written, none evaluated yet, their
// base the entries of group 35 now; 0, or 147 when count is outside the entry's range.
ResultCode builtin_call_start(const BuiltinEntry* entry, const ExpressionToken* token, std::uint16_t count,
                              BuiltinArgs* args);
// The end of a call begun at mark: an error releases to the mark, a result is left as the one
// entry above it (the empty text when the function left none); the code, or 145.
ResultCode builtin_call_result(StackMark mark, ResultCode code);
// Pushes onto group 35 the arguments that running direct calls keep aside (builtin_direct.cpp).
void builtin_direct_materialize();
// Whether a direct call could keep `entries` more values of `bytes` bytes in all aside without
// going over to group 35 (the store and what the running direct calls keep, within the margins).
bool builtin_direct_room(std::uint32_t entries, std::uint32_t bytes);

// Text family (builtin_text.cpp).
ResultCode builtin_slen(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_count_parm(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_chng(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_chrs(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_mids(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_text_parm(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_trim(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_envelop(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_exp(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_macro(const BuiltinArgs* args, std::uint16_t* kind);
// Control family (builtin_control.cpp).
ResultCode builtin_global_array(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_acum(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_chk_number(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_chk_text(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_sqlchild(const BuiltinArgs* args, std::uint16_t* kind);
// Dates, times and masks (builtin_format.cpp).
ResultCode builtin_valn(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_date(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_mask(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_time(const BuiltinArgs* args, std::uint16_t* kind);
// Environment, variables and the application (builtin_env.cpp).
ResultCode builtin_flds(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_exec(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_envron(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_env_access(const BuiltinArgs* args, std::uint16_t* kind);
// Sorted lists (builtin_sort.cpp).
ResultCode builtin_sort(const BuiltinArgs* args, std::uint16_t* kind);
