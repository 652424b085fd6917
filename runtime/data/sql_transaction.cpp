// Owns the table "tallyra_units" (token text primary key, stored_at timestamptz), made when a
// unit first finds it missing. Rows are the tokens of stored units; they are small and are kept.
// A unit's body runs with a transaction open: statements it runs are never retried one by one
// (sql_database_run leaves that to this loop), so a loss in the middle undoes and redoes the
// whole unit.
#include "runtime/data/sql_transaction.h"

#include <cstring>

#include "runtime/core/last_error.h"
#include "runtime/data/sql_database.h"
#include "runtime/startup/error_detail.h"

namespace {

constexpr char kCreate[] = "CREATE TABLE IF NOT EXISTS tallyra_units (token text PRIMARY KEY, stored_at timestamptz NOT NULL DEFAULT now())";

constexpr int kContendedRuns = 20;

bool connection_gone() { return sql_database() == nullptr; }

// Ends the unit's transaction without storing anything of it.
void undo() {
  if (!connection_gone()) sql_run(sql_database(), "ROLLBACK", 0, nullptr, nullptr);
  sql_database_set_unit_open(false);
}

}  // namespace

ResultCode sql_transaction_run(StringValue token, SqlUnit unit, void* context, bool* already) {
  if (already) *already = false;
  if (string_value_code(token)) return string_value_code(token);
  SqlText parameters[] = {{token.pointer, token.length}};
  int contended_runs = 0;
  for (std::uint16_t attempt = 1;; ++attempt) {
    // BEGIN outside a transaction: a loss there is retried by sql_database_run itself.
    ResultCode code = sql_database_run("BEGIN", 0, nullptr, nullptr);
    if (code) return code;
    sql_database_set_unit_open(true);
    SqlResult* result = nullptr;
    code = sql_database_run("SELECT 1 FROM tallyra_units WHERE token = $1", 1, parameters, &result);
    if (code && std::strcmp(sql_error_state(sql_database()), "42P01") == 0) {
      undo();
      record_error(2, 0, 0, 0);
      error_detail_clear();
      if (ResultCode made = sql_database_create(kCreate)) return made;
      --attempt;
      continue;
    }
    const bool stored = code == 0 && sql_rows(result) > 0;
    sql_result_free(result);
    if (code == 0 && stored) {
      undo();
      if (already) *already = true;
      return 0;
    }
    if (code == 0) code = unit(context);
    if (code == 0) code = sql_database_run("INSERT INTO tallyra_units (token) VALUES ($1)", 1, parameters, nullptr);
    if (code == 0) code = sql_database_run("COMMIT", 0, nullptr, nullptr);
    sql_database_set_unit_open(false);
    if (code == 0) return 0;
    if (!connection_gone()) {
      // The unit's own failure (or the server's refusal): everything of it is undone. A unit that
      // lost a deadlock against another till's (or could not be serialised) runs again.
      const char* state = sql_error_state(sql_database());
      const bool contended = std::strcmp(state, "40P01") == 0 || std::strcmp(state, "40001") == 0;
      undo();
      if (!contended || ++contended_runs > kContendedRuns) return code;
      record_error(2, 0, 0, 0);
      error_detail_clear();
      --attempt;
      continue;
    }
    if (!sql_database_ask_lost(attempt)) return code;
  }
}

ResultCode sql_transaction_table_create() { return sql_database_create(kCreate); }
