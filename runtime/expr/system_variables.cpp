// System variables, constant texts and display variables.
#include "runtime/expr/system_variables.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/number_text.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/environment_store.h"

// The order must match the sysvar constants: _DEVHIG stands fifth and dev_hig is 4. A name
// inserted in the middle would shift all that follow, so the list and the constants change
// together.
const char kSystemIntegerList[] =
    "_AUXSTAT,_RELRES,_CURFIL,_CUREDFLD,_DEVHIG=24,_DEVWID=80,_DEVLIN,_DEVPOS,_DEVPAG,_CURROW,_STAT,"
    "_LASTKEY=4,_SGN,_UPSTAT=1,_IER,_SYSCOMPAT,_SQLSTK,_COUNT,_HCOUNT,_ADMSTAT,_COMPAT,_SCRSTAT,_LMAX,"
    "_LNUM,_LLST,_HNUM,_SAFE,_LB=128,_AUX,_KEYMAP,_SERIAL,_TRACE=1,_PRECIS=2,_BYEAR=2000,_BKYEAR=80,_DX,"
    "_INHND,_OUTHND,_DATE,_DOCST,_WMAXROW,_USER01,_USER02,_USER03";
const char kSystemTextList[] = "_ACUM$,_ACUMX$,_LTEXT$";

namespace {

// Creates the variables of one "NAME[=default]" list; integer defaults are stored.
ResultCode create_list(const char* list, std::uint16_t kind) {
  // Walks the list in place: "_DEVHIG=24" creates _DEVHIG, then stores 24 at the index just
  // returned. A failure stops the walk and leaves the earlier variables created.
  const char* p = list;
  while (*p) {
    const char* end = std::strchr(p, ',');
    if (!end) end = p + std::strlen(p);
    // The search ends at this item's comma; otherwise _AUXSTAT, which has no default, would pick
    // up the "=" of a later item.
    const char* equals = static_cast<const char*>(std::memchr(p, '=', static_cast<std::size_t>(end - p)));
    const char* name_end = equals ? equals : end;
    const StringValue name = string_value_make(p, static_cast<std::uint16_t>(name_end - p));
    const std::uint16_t index = variable_create(name, kind);
    if (index == 0xFFFF) return rc::var_name_error;
    if (equals && kind == var_kind::integer) {
      const auto value = static_cast<std::int16_t>(
          text_to_int64(string_value_make(equals + 1, static_cast<std::uint16_t>(end - equals - 1))));
      const ResultCode code = state_word_set(index, value);
      if (code != 0) return code;
    }
    // After the last item, p stays on the terminating zero, which ends the loop.
    p = *end ? end + 1 : end;
  }
  return 0;
}

}  // namespace

ResultCode system_variables_init() {
  // The reset comes before both create_list calls, since the fixed indexes count on the lists
  // being created from a clean start.
  variables_reset();
  for (std::uint16_t list = 0; list < 4; ++list) {
    // Writes only to entries that already exist: with a count of 2, entries 0 and 1 are written
    // and 2 and 3 skipped.
    if (env_count(var_list::env_group) > list) {
      const ResultCode code = env_write(var_list::env_group, list, sv(""));
      if (code != 0) return code;
    }
  }
  env_pop_to(var_list::text_values_group, 0);
  value_table_free(table::integer_variables);
  value_table_free(table::number_variables);
  const ResultCode code = create_list(kSystemIntegerList, var_kind::integer);
  if (code != 0) return code;
  return create_list(kSystemTextList, var_kind::text);
}

StringValue constant_text(StringValue name) {
  if (!name.pointer || name.length < 2 || name.pointer[0] != '.') return string_value_error(rc::nothing);
  const char c = name.pointer[1];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return string_value_error(rc::nothing);
  // The view drops the dot and is bounded by the length, so name needs no terminating zero. The
  // comparisons are case-sensitive: ".LF$" passes the letter test but matches nothing.
  const std::string_view rest(name.pointer + 1, name.length - 1);
  if (rest == "lf$") return sv("\r\n");
  if (rest == "tab$") return sv("\t");
  if (rest == "pchr$") return sv("\\");
  if (rest == "null$") return sv("");
  return string_value_error(rc::nothing);
}

// For n = 3 this reads "_V3$"; a value of "N12" gives 'N' and 12, "N" gives 'N' and 0, and an
// empty value gives a space and 0. On 181 neither output is written.
ResultCode read_display_variable(std::uint16_t n, char* letter, std::int32_t* number) {
  char name[16];
  // The longest name, "_V65535$", takes 8 characters, so it fits the buffer.
  const int length = std::snprintf(name, sizeof name, "_V%u$", static_cast<unsigned>(n));
  const VariableRef ref = variable_lookup(string_value_make(name, static_cast<std::uint16_t>(length)));
  if (ref.index == 0xFFFF) return 181;
  const StringValue value = text_variable_get(ref.index);
  *letter = value.length > 0 ? value.pointer[0] : ' ';
  *number = value.length > 1
                ? static_cast<std::int32_t>(text_to_int64(string_value_make(value.pointer + 1, static_cast<std::uint16_t>(value.length - 1))))
                : 0;
  return 0;
}
