// The built-in call-out of the evaluator: name lookup, argument evaluation onto
// environment group 35, the count check, the call and the cut-back.
#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/builtin_dispatch.h"
#include "runtime/expr/builtin_table.h"
#include "runtime/startup/environment_store.h"

// The names stand in the same order as kTable, so a name's place in this list equals its function
// number; change both together.
const char kBuiltinList[] =
    "_#,FN#FLEN,FN#SLEN,FN#PARM,FN#VALN,FN#ACUM,CHK#,FILEFIND,FILEREL,FILELOCATE,FILESEL,FN$CHNG,FN$CHRS,"
    "FN$DATE,FN$FLDS,FN$MASK,FN$MIDS,FN$PARM,FN$TRIM,ENVELOP$,CHK$,SORT$,EXEC$,READ$,WRITE,MACRO$,ENVRON$,"
    "_$,KEY$,TIME$,IER,EXP$,SQLCHILD";

namespace {

using namespace builtin_mode;

// Each row gives name, least and greatest argument count, evaluation mode and function. A row's
// position plus 1 is the number that builtin_lookup returns, so moving a row renumbers the
// functions. A null function marks an open slot: calls to it end with feature_removed until
// builtin_register fills it.
BuiltinEntry kTable[] = {
    {"_#", 1, 3, all, builtin_global_array},
    {"FN#FLEN", 1, 1, all, nullptr},
    {"FN#SLEN", 1, 1, all, builtin_slen},
    {"FN#PARM", 1, 3, all, builtin_count_parm},
    {"FN#VALN", 1, 3, all, builtin_valn},
    {"FN#ACUM", 1, 4, none, builtin_acum},
    {"CHK#", 1, 0xFFFF, first, builtin_chk_number},
    {"FILEFIND", 1, 4, all, nullptr},
    {"FILEREL", 3, 4, four, nullptr},
    {"FILELOCATE", 1, 2, all, nullptr},
    {"FILESEL", 1, 2, all, nullptr},
    {"FN$CHNG", 2, 4, all, builtin_chng},
    {"FN$CHRS", 1, 2, all, builtin_chrs},
    {"FN$DATE", 0, 2, all, builtin_date},
    {"FN$FLDS", 1, 2, none, builtin_flds},
    {"FN$MASK", 2, 3, all, builtin_mask},
    {"FN$MIDS", 2, 3, all, builtin_mids},
    {"FN$PARM", 1, 3, all, builtin_text_parm},
    {"FN$TRIM", 1, 2, all, builtin_trim},
    {"ENVELOP$", 1, 2, all, builtin_envelop},
    {"CHK$", 1, 0xFFFF, first, builtin_chk_text},
    {"SORT$", 1, 4, all, builtin_sort},
    {"EXEC$", 1, 2, all, builtin_exec},
    {"READ$", 1, 3, all, nullptr},
    {"WRITE", 3, 3, all, nullptr},
    {"MACRO$", 1, 3, all, builtin_macro},
    {"ENVRON$", 1, 2, all, builtin_envron},
    {"_$", 0, 3, all, builtin_env_access},
    {"KEY$", 0, 4, all, nullptr},
    {"TIME$", 0, 2, all, builtin_time},
    {"IER", 0, 1, all, nullptr},
    {"EXP$", 1, 0xFFFF, first, builtin_exp},
    {"SQLCHILD", 0, 0xFFFF, none, builtin_sqlchild},
};
constexpr std::uint16_t kTableSize = sizeof kTable / sizeof kTable[0];
// Slots whose function came from builtin_register (they may be registered again).
bool g_registered_slot[kTableSize] = {};

// Folds only the caller's name to upper case, so a table entry with a lower-case letter could not
// match in the folding pass.
bool name_equals(StringValue name, const char* entry, bool upper) {
  std::size_t n = std::strlen(entry);
  if (n != name.length) return false;
  for (std::size_t i = 0; i < n; ++i)
    if ((upper ? ascii_upper(name.pointer[i]) : name.pointer[i]) != entry[i]) return false;
  return true;
}

// Evaluates the arguments the mode asks for and pushes them onto group 35.
ResultCode push_arguments(const BuiltinEntry* entry, BuiltinArgs* args, const StringValue* arguments) {
  // The limit is how many leading arguments get evaluated; the rest stay raw, and the function
  // evaluates them itself if it needs them.
  std::uint16_t limit = 0;
  switch (entry->mode) {
    case all: limit = kBuiltinMaxEvaluated; break;
    case first: limit = 1; break;
    case four: limit = 4; break;
    default: limit = 0; break;
  }
  // Only the first 16 argument texts are kept by the split, so a longer call is refused here
  // instead of losing arguments.
  if (entry->mode == all && args->count > kBuiltinMaxEvaluated) return rc::syntax_error;
  for (std::uint16_t i = 0; i < args->count && i < kBuiltinMaxEvaluated; ++i) {
    if (i >= limit) break;
    const StringValue argument = arguments[i];
    StackMark mark = work_stack_mark();
    ResultCode code = 0;
    if (!argument.length) {
      args->kinds[i] = arg_kind::missing;
      // An empty argument still takes an entry, which keeps later ones in position: in a call with
      // (a,,c), c remains argument 3.
      code = env_push(kBuiltinArgumentGroup, StringValue{&kMissingArgument, 1});
    } else {
      bool is_text = false;
      // Evaluation comes before the push because the text may itself contain a built-in call. That
      // inner call takes its base above the entries already pushed and cuts the group back to it,
      // so the outer arguments stay contiguous.
      code = builtin_evaluate(argument, &is_text);
      if (code) return code;
      args->kinds[i] = is_text ? arg_kind::text : arg_kind::number;
      code = env_push(kBuiltinArgumentGroup, work_stack_top());
    }
    work_stack_release(mark);
    if (code) return code;
    // Advanced only after a successful push, so kind_of never reports a kind for an argument that
    // was not stored.
    args->evaluated = static_cast<std::uint16_t>(i + 1);
  }
  return 0;
}

}  // namespace

ResultCode builtin_list_store() {
  char list[sizeof kBuiltinList];
  // Stores the list with zero bytes between names; the closing zero is left out of the length, so
  // "A,B" becomes 3 bytes.
  for (std::size_t i = 0; i < sizeof kBuiltinList; ++i) list[i] = kBuiltinList[i] == ',' ? '\0' : kBuiltinList[i];
  return env_write(env::settings, env::funclist, StringValue{list, static_cast<std::uint16_t>(sizeof kBuiltinList - 1)});
}

const BuiltinEntry* builtin_entry(std::uint16_t number) {
  return number >= 1 && number <= kTableSize ? &kTable[number - 1] : nullptr;
}

// The name must match the table exactly, case included. Unknown names and slots with a fixed
// function give syntax_error.
ResultCode builtin_register(const char* name, BuiltinFunction function) {
  if (!name) return rc::syntax_error;
  for (BuiltinEntry& entry : kTable) {
    if (std::strcmp(entry.name, name) != 0) continue;
    // The expression layer's own functions are fixed; only the open slots take a function.
    if (entry.function && !g_registered_slot[&entry - kTable]) return rc::syntax_error;
    entry.function = function;
    // Remembers that the slot was open, since after the first registration its function is no
    // longer null.
    g_registered_slot[&entry - kTable] = true;
    return 0;
  }
  return rc::syntax_error;
}

std::uint16_t builtin_lookup(StringValue name) {
  if (!name.pointer || !name.length) return 0;
  // An exact match in the whole table wins over a case-folded one; "chk#" fails the first pass and
  // gives 7 in the second.
  for (int pass = 0; pass < 2; ++pass)
    for (std::uint16_t i = 0; i < kTableSize; ++i)
      if (name_equals(name, kTable[i].name, pass == 1)) return static_cast<std::uint16_t>(i + 1);
  return 0;
}

// The arguments array needs room for 16 entries. The count goes on beyond that, so a call with 20
// arguments reports 20 with 16 texts stored, and the count checks see the real number.
void builtin_split_arguments(StringValue raw, StringValue* arguments, std::uint16_t* count) {
  std::uint16_t position = 0;
  StringValue argument;
  *count = 0;
  while (expression_next_argument(raw, &position, &argument) && *count < 0xFFFF) {
    if (*count < kBuiltinMaxEvaluated) arguments[*count] = argument;
    ++*count;
  }
}

ResultCode builtin_call_split(std::uint16_t number, const ExpressionToken* token, const StringValue* arguments,
                              std::uint16_t count, std::uint16_t* kind) {
  *kind = 0;
  const BuiltinEntry* entry = builtin_entry(number);
  if (!entry) return rc::syntax_error;
  if (!entry->function) return rc::feature_removed;
  // Direct calls still running keep their arguments aside: group 35 must hold them first.
  builtin_direct_materialize();
  // Taken before anything is evaluated, so builtin_call_result can drop whatever the arguments and
  // the function left behind.
  StackMark mark = work_stack_mark();
  BuiltinArgs args;
  ResultCode code = builtin_call_start(entry, token, count, &args);
  if (code == 0) code = push_arguments(entry, &args, arguments);
  if (code == 0) code = entry->function(&args, kind);
  // Runs on failure too, including a rejected argument count or a half-finished push, so the group
  // returns to its size before the call.
  env_pop_to(kBuiltinArgumentGroup, args.base);
  return builtin_call_result(mark, code);
}

ResultCode builtin_call_start(const BuiltinEntry* entry, const ExpressionToken* token, std::uint16_t count,
                              BuiltinArgs* args) {
  *args = BuiltinArgs{};
  args->token = token;
  args->raw = expression_call_arguments(token);
  // Must be set before the count check below, because the caller cuts back to base even when that
  // check fails.
  args->base = env_count(kBuiltinArgumentGroup);
  args->count = count;
  return builtin_check_count(args, entry->minimum, entry->maximum);
}

ResultCode builtin_call_result(StackMark mark, ResultCode code) {
  // Lower codes are not failures and go back to the caller together with the result.
  if (code >= 128) {
    work_stack_release(mark);
    return code;
  }
  // Exactly one result entry above the caller's mark.
  if (work_stack_mark() == mark) {
    // A function that left nothing yields an empty text, so the caller finds an entry to read.
    work_stack_push(sv(""));
  } else if (work_stack_mark() != mark + 1) {
    StringValue result = work_stack_return(mark, work_stack_top());
    if (ResultCode failed = string_value_code(result)) return failed;
  }
  return code;
}

ResultCode builtin_call(std::uint16_t number, const ExpressionToken* token, std::uint16_t* kind) {
  *kind = 0;
  const BuiltinEntry* entry = builtin_entry(number);
  if (!entry) return rc::syntax_error;
  if (!entry->function) return rc::feature_removed;
  // Filled only up to the count; push_arguments reads no further than that.
  StringValue arguments[kBuiltinMaxEvaluated];
  std::uint16_t count = 0;
  builtin_split_arguments(expression_call_arguments(token), arguments, &count);
  return builtin_call_split(number, token, arguments, count, kind);
}
