// Owns nothing but the table "tallyra_numbers" (name text primary key, last bigint), made when a
// take finds it missing (42P01) and the take then run again. INSERT ... ON CONFLICT DO UPDATE takes the row lock, so concurrent
// takes of one series serialise on the server; the row is never lowered (GREATEST).
#include "runtime/data/sql_numbers.h"

#include <charconv>
#include <cstring>
#include <string>

#include "runtime/core/last_error.h"
#include "runtime/data/sql_database.h"
#include "runtime/startup/error_detail.h"

namespace {

ResultCode make_table() {
  return sql_database_create("CREATE TABLE IF NOT EXISTS tallyra_numbers (name text PRIMARY KEY, last bigint NOT NULL)");
}

}  // namespace

ResultCode sql_number_take(StringValue name, std::int64_t floor, std::int64_t* out) {
  *out = 0;
  if (string_value_code(name)) return string_value_code(name);
  std::string bound = std::to_string(floor);
  SqlText parameters[] = {{name.pointer, name.length}, {bound.data(), static_cast<int>(bound.size())}};
  SqlResult* result = nullptr;
  const char* take =
      "INSERT INTO tallyra_numbers AS n VALUES ($1, $2::bigint + 1) ON CONFLICT (name) "
      "DO UPDATE SET last = GREATEST(n.last, $2::bigint) + 1 RETURNING last";
  ResultCode code = sql_database_run(take, 2, parameters, &result);
  if (code && std::strcmp(sql_error_state(sql_database()), "42P01") == 0) {
    record_error(2, 0, 0, 0);
    error_detail_clear();
    code = make_table();
    if (code == 0) code = sql_database_run(take, 2, parameters, &result);
  }
  if (code) return code;
  int length = 0;
  const char* value = sql_value(result, 0, 0, &length);
  std::int64_t number = 0;
  bool ok = value && std::from_chars(value, value + length, number).ec == std::errc();
  sql_result_free(result);
  if (!ok) return kSqlError;
  *out = number;
  return 0;
}

ResultCode sql_number_read(StringValue name, std::int64_t* out) {
  *out = 0;
  if (string_value_code(name)) return string_value_code(name);
  SqlText parameters[] = {{name.pointer, name.length}};
  SqlResult* result = nullptr;
  ResultCode code = sql_database_run("SELECT last FROM tallyra_numbers WHERE name = $1", 1, parameters, &result);
  if (code) return code;
  bool ok = true;
  if (sql_rows(result) > 0) {
    int length = 0;
    const char* value = sql_value(result, 0, 0, &length);
    ok = value && std::from_chars(value, value + length, *out).ec == std::errc();
  }
  sql_result_free(result);
  return ok ? 0 : kSqlError;
}

ResultCode sql_number_forget(StringValue name) {
  if (string_value_code(name)) return string_value_code(name);
  SqlText parameters[] = {{name.pointer, name.length}};
  return sql_database_run("DELETE FROM tallyra_numbers WHERE name = $1", 1, parameters, nullptr);
}

ResultCode sql_number_table_create() { return make_table(); }
