// The advisory-lock key of a name is the pair (class, hashtext(name)): the class keeps these
// locks apart from any other use of advisory locks on the same database. The locks belong to the
// server session; this module keeps no state.
#include "runtime/data/sql_locks.h"

#include "runtime/core/last_error.h"
#include "runtime/data/sql_database.h"
#include "runtime/startup/error_detail.h"

namespace {

constexpr ResultCode kLocked = 175;

ResultCode run_lock(const char* statement, StringValue name, bool* taken) {
  if (string_value_code(name)) return string_value_code(name);
  SqlText parameters[] = {{name.pointer, name.length}};
  SqlResult* result = nullptr;
  if (ResultCode code = sql_database_run(statement, 1, parameters, &result)) return code;
  int length = 0;
  const char* value = sql_value(result, 0, 0, &length);
  *taken = value && length == 1 && value[0] == 't';
  sql_result_free(result);
  return 0;
}

}  // namespace

ResultCode sql_lock_take(StringValue name) {
  bool taken = false;
  if (ResultCode code = run_lock("SELECT pg_try_advisory_lock(21573, hashtext($1))", name, &taken)) return code;
  if (taken) return 0;
  report_error(kLocked, name, 0);
  return record_error(1, origin::data_file, kLocked, kLocked);
}

ResultCode sql_lock_release(StringValue name) {
  bool released = false;
  return run_lock("SELECT pg_advisory_unlock(21573, hashtext($1))", name, &released);
}
