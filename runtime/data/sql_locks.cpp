// The advisory-lock key of a name is the pair (class, hashtext(name)): the class keeps these
// locks apart from any other use of advisory locks on the same database. The locks belong to the
// server session. Owns the list of names this process holds, so that a new session after a lost
// one takes them again; a name another till took while the connection was down cannot be had
// back and is dropped from the list (the data file then stands unlocked: its open is not undone).
#include "runtime/data/sql_locks.h"

#include <algorithm>

#include "runtime/core/last_error.h"
#include "runtime/data/sql_database.h"
#include "runtime/startup/error_detail.h"

namespace {

constexpr ResultCode kLocked = 175;
constexpr char kTake[] = "SELECT pg_try_advisory_lock(21573, hashtext($1))";

std::vector<std::string> g_held;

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

void on_session(bool reconnected) {
  if (!reconnected) {
    g_held.clear();
    return;
  }
  std::vector<std::string> names;
  names.swap(g_held);
  for (const std::string& name : names) {
    bool taken = false;
    StringValue value{name.data(), static_cast<std::uint16_t>(name.size())};
    if (run_lock(kTake, value, &taken) == 0 && taken) g_held.push_back(name);
  }
}

}  // namespace

ResultCode sql_lock_take(StringValue name) {
  bool taken = false;
  if (ResultCode code = run_lock(kTake, name, &taken)) return code;
  if (taken) {
    sql_database_set_session_hook(on_session);
    g_held.emplace_back(sv_view(name));
    return 0;
  }
  report_error(kLocked, name, 0);
  return record_error(1, origin::data_file, kLocked, kLocked);
}

ResultCode sql_lock_release(StringValue name) {
  if (string_value_code(name)) return string_value_code(name);
  auto held = std::find(g_held.begin(), g_held.end(), sv_view(name));
  if (held != g_held.end()) g_held.erase(held);
  bool released = false;
  return run_lock("SELECT pg_advisory_unlock(21573, hashtext($1))", name, &released);
}

const std::vector<std::string>& sql_locks_held() { return g_held; }
