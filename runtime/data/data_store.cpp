// Owns the choice of where the data files live (the backend pointer of data_file_backend.cpp,
// which start-up sets through here) and a counter for the tokens of units. The choice is made
// once at start; a failed connection at start leaves the files on disk in use, nothing installed.
#include "runtime/data/data_store.h"

#include <cstdio>
#include <random>
#include <string>

#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/data_file_backend.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/sql_backend.h"
#include "runtime/data/sql_database.h"
#include "runtime/data/sql_numbers.h"
#include "runtime/data/sql_tables.h"
#include "runtime/data/sql_transaction.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/file_channel.h"

namespace {

std::uint64_t g_units = 0;

std::string logical_name(std::uint16_t file) {
  const StackMark mark = work_stack_mark();
  StringValue name = file_logical_name(file);
  std::string text = string_value_code(name) ? std::string() : std::string(sv_view(name));
  work_stack_release(mark);
  return text;
}

// The series of a file's document numbers.
std::string number_series(std::uint16_t file) {
  std::string series = "number ";
  series += logical_name(file);
  return series;
}

// The count of a file's emptyings (its numbering's period).
std::string period_series(std::uint16_t file) {
  std::string series = "period ";
  series += logical_name(file);
  return series;
}

// A token unique to this call: 128 random bits (drawn for each token, so that processes forked
// from one another never share one), then a counter.
std::string fresh_token() {
  std::random_device device;
  char token[48];
  std::snprintf(token, sizeof token, "%08x%08x%08x%08x %llu", device(), device(), device(), device(),
                static_cast<unsigned long long>(++g_units));
  return token;
}

// Deletes a file by path; true when it is gone (also when it was never there).
bool remove_path(std::uint16_t file, std::uint16_t kind) {
  const StackMark mark = work_stack_mark();
  StringValue path = data_file_path(file, kind);
  bool gone = false;
  if (!string_value_code(path)) {
    gone = file_delete(path) == 0;
    if (!gone) {
      StringValue first = read_file_part(path, 0, 1);
      gone = string_value_code(first) != 0;
    }
  }
  work_stack_release(mark);
  return gone;
}

struct EmptyTable {
  std::uint16_t file;
};

ResultCode empty_table(void* context) {
  const std::uint16_t file = static_cast<EmptyTable*>(context)->file;
  if (ResultCode code = sql_table_create(file)) return code;
  if (ResultCode code = sql_table_empty(file)) return code;
  const std::string series = number_series(file);
  if (ResultCode code = sql_number_forget(StringValue{series.data(), static_cast<std::uint16_t>(series.size())}))
    return code;
  const std::string period = period_series(file);
  std::int64_t next = 0;
  return sql_number_take(StringValue{period.data(), static_cast<std::uint16_t>(period.size())}, 0, &next);
}

}  // namespace

ResultCode data_store_start() {
  if (!sql_configured() || data_store_on_server()) return 0;
  for (std::uint16_t attempt = 1;; ++attempt) {
    ResultCode code = sql_database_connect();
    if (code == 0) code = sql_tables_create();
    if (code == 0) code = sql_transaction_table_create();
    if (code == 0) code = sql_number_table_create();
    if (code == 0) break;
    const bool lost = sql_database() == nullptr;
    if (!lost || !sql_database_ask_lost(attempt)) {
      sql_database_close();
      return code;
    }
  }
  data_file_set_backend(sql_data_file_backend());
  state_word_flag(sysvar::aux_stat, kAuxStatServer, true);
  return 0;
}

void data_store_stop() {
  if (data_store_on_server()) data_file_set_backend(nullptr);
  state_word_flag(sysvar::aux_stat, kAuxStatServer, false);
}

bool data_store_on_server() { return data_file_backend() != nullptr && data_file_backend() == sql_data_file_backend(); }

bool data_unit_open() { return data_store_on_server() && sql_database_unit_open(); }

ResultCode data_unit_run(StringValue token, DataUnit unit, void* context, bool* already) {
  if (already) *already = false;
  if (!data_store_on_server() || data_unit_open()) return unit(context);
  std::string made;
  if (string_value_code(token) || token.length == 0) {
    made = fresh_token();
    token = StringValue{made.data(), static_cast<std::uint16_t>(made.size())};
  }
  return sql_transaction_run(token, unit, context, already);
}

ResultCode data_number_take(std::uint16_t file, std::int64_t last, std::int64_t* out) {
  *out = last + 1;
  if (!data_store_on_server()) return 0;
  const std::string series = number_series(data_file_resolve(file));
  return sql_number_take(StringValue{series.data(), static_cast<std::uint16_t>(series.size())}, last, out);
}

ResultCode data_number_period(std::uint16_t file, std::int64_t* out) {
  *out = 0;
  if (!data_store_on_server()) return 0;
  const std::string period = period_series(data_file_resolve(file));
  return sql_number_read(StringValue{period.data(), static_cast<std::uint16_t>(period.size())}, out);
}

ResultCode data_file_empty(std::uint16_t file) {
  const std::uint16_t f = data_file_resolve(file);
  if (f == 0) return record_error(1, origin::data_file, 168, 168);
  if (data_file_is_open(f)) data_file_close(f);
  if (data_store_on_server()) {
    EmptyTable context{f};
    return data_unit_run(StringValue{"", 0}, empty_table, &context);
  }
  bool gone = remove_path(f, dict::kind_data);
  if (!remove_path(f, dict::kind_index)) gone = false;
  return gone ? 0 : rc::file_io;
}
