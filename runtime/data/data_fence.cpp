// Owns whether this process believes it holds the exclusive fence (taken by data_fence_exclusive,
// cleared by data_fence_release). The server is asked each time it matters: a session lost and
// made anew holds nothing, whatever this process believes. The lock's key is the pair
// (21574, 1): a class of its own, apart from the exclusive opens of data files (sql_locks). Also
// owns the logical name of the file whose stores take the fence (data_fence_cover) and the serial
// of the unit that took it shared last (taken once per unit; a unit run again takes it again).
#include "runtime/data/data_fence.h"

#include <cstring>
#include <string>

#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/data_store.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/sql_database.h"
#include "runtime/startup/error_detail.h"

namespace {

constexpr char kName[] = "cierre de caja";
bool g_taken = false;
std::string g_covered;               // the logical name of the covered file, empty for none
std::uint64_t g_shared_unit = 0;     // the unit (serial) that took the fence shared last

std::string logical_name(std::uint16_t file) {
  StackMark mark = work_stack_mark();
  StringValue name = file ? file_logical_name(file) : StringValue{nullptr, 0};
  std::string text = file == 0 || string_value_code(name) ? std::string() : std::string(sv_view(name));
  work_stack_release(mark);
  return text;
}

// 175 recorded, with the fence named in the detail.
ResultCode held_elsewhere() {
  record_error(2, 0, 0, 0);
  error_detail_clear();
  report_error(kFenceHeld, sv(kName), 0);
  return record_error(1, origin::data_file, kFenceHeld, kFenceHeld);
}

// Runs a statement whose one value is a boolean; 0 with *yes set, or 162.
ResultCode ask(const char* statement, bool* yes) {
  SqlResult* result = nullptr;
  if (ResultCode code = sql_database_run(statement, 0, nullptr, &result)) return code;
  int length = 0;
  const char* value = sql_value(result, 0, 0, &length);
  *yes = value && length == 1 && value[0] == 't';
  sql_result_free(result);
  return 0;
}

}  // namespace

ResultCode data_fence_shared() {
  if (!data_store_on_server()) return 0;
  const bool in_unit = sql_database_unit_open();
  if (in_unit && g_shared_unit == sql_database_unit_serial()) return 0;
  bool taken = false;
  if (ResultCode code = ask("SELECT pg_try_advisory_xact_lock_shared(21574, 1)", &taken)) return code;
  if (!taken) return held_elsewhere();
  if (in_unit) g_shared_unit = sql_database_unit_serial();
  return 0;
}

void data_fence_cover(std::uint16_t file) { g_covered = logical_name(data_file_resolve(file)); }

ResultCode data_fence_for(std::uint16_t file) {
  if (!data_store_on_server() || g_covered.empty() || logical_name(data_file_resolve(file)) != g_covered) return 0;
  return data_fence_shared();
}

ResultCode data_fence_exclusive() {
  if (!data_store_on_server() || data_fence_held()) return 0;
  g_taken = false;
  // A bounded wait: the saves holding it shared end within moments; a closing elsewhere does not.
  const bool in_unit = sql_database_unit_open();
  const char* wait = in_unit ? "SET LOCAL lock_timeout = '5s'" : "SET lock_timeout = '5s'";
  if (ResultCode code = sql_database_run(wait, 0, nullptr, nullptr)) return code;
  ResultCode code = sql_database_run("SELECT pg_advisory_lock(21574, 1)", 0, nullptr, nullptr);
  const bool timed_out = code && sql_database() && std::strcmp(sql_error_state(sql_database()), "55P03") == 0;
  if (sql_database() && !in_unit) sql_database_run("SET lock_timeout = 0", 0, nullptr, nullptr);
  if (timed_out) return held_elsewhere();
  if (code) return code;
  g_taken = true;
  return 0;
}

bool data_fence_held() {
  if (!data_store_on_server()) return true;
  if (!g_taken || !sql_database()) return false;
  bool held = false;
  const ResultCode code = ask("SELECT EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND classid = 21574 "
                              "AND objid = 1 AND objsubid = 2 AND mode = 'ExclusiveLock' AND granted "
                              "AND pid = pg_backend_pid())",
                              &held);
  if (code || !held) g_taken = false;
  return held && code == 0;
}

void data_fence_release() {
  if (!data_store_on_server() || !g_taken) return;
  g_taken = false;
  if (!sql_database()) return;
  bool released = false;
  if (ask("SELECT pg_advisory_unlock(21574, 1)", &released)) {
    record_error(2, 0, 0, 0);
    error_detail_clear();
  }
}
