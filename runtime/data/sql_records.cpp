// Stateless: every call is one statement (the insert two: the number, then the row) on the
// runtime's connection. Key order is the server's order of the bytea key columns, which is byte
// order, as the index of a file on disk orders its keys; the indexes (_keyN, _rec) serve every
// seek and step.
#include "runtime/data/sql_records.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/sql_database.h"
#include "runtime/data/sql_tables.h"

namespace {

std::string hex(const char* bytes, std::size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    out += digits[static_cast<unsigned char>(bytes[i]) >> 4];
    out += digits[static_cast<unsigned char>(bytes[i]) & 15];
  }
  return out;
}

std::string key_column(std::uint16_t key) { return "\"_key" + std::to_string(key) + "\""; }

// Inside a unit (a transaction) a record read is locked until the unit ends: a till that reads a
// counter to change it waits for another till changing the same record, then reads its result,
// so no change is lost. Outside a unit reads take no locks.
std::string lock_clause() { return sql_database() && sql_in_transaction(sql_database()) ? " FOR UPDATE" : ""; }

// Runs a SELECT of the record columns (and the key column when key is given) and takes its first
// row: 0 with *number and out, 2 for no row, or the failure.
ResultCode first_row(std::uint16_t file, const std::string& statement, int count, const SqlText* parameters,
                     std::uint32_t* number, char* out, std::string* key_bytes = nullptr) {
  SqlResult* result = nullptr;
  if (ResultCode code = sql_database_run(statement.c_str(), count, parameters, &result)) return code;
  ResultCode status = data_status::end;
  if (sql_rows(result) > 0) {
    status = sql_row_record(file, result, 0, number, out) ? data_status::found : kSqlError;
    if (key_bytes) {
      int length = 0;
      const char* value = sql_value(result, 0, sql_columns(result) - 1, &length);
      key_bytes->assign(value ? value : "", static_cast<std::size_t>(length));
    }
  }
  sql_result_free(result);
  return status;
}

}  // namespace

ResultCode sql_record_read(std::uint16_t file, std::uint32_t number, char* out) {
  std::string text = std::to_string(number);
  SqlText parameters[] = {{text.data(), static_cast<int>(text.size())}};
  std::uint32_t found = 0;
  ResultCode code = first_row(
      file, "SELECT " + sql_record_columns(file) + " FROM " + sql_table_name(file) + " WHERE \"_rec\" = $1" + lock_clause(),
      1, parameters, &found, out);
  return code == data_status::end ? data_status::not_found : code;
}

ResultCode sql_record_seek(std::uint16_t file, std::uint16_t key, StringValue value, std::uint32_t* number, char* out) {
  if (!key_definition(file, key)) return kSqlError;
  std::string digits = hex(value.pointer, value.length);
  SqlText parameters[] = {{digits.data(), static_cast<int>(digits.size())}};
  std::string key_bytes;
  ResultCode code = first_row(file,
                              "SELECT " + sql_record_columns(file) + ", " + key_column(key) + " FROM " + sql_table_name(file) +
                                  " WHERE " + key_column(key) + " >= decode($1, 'hex') ORDER BY " + key_column(key) +
                                  ", \"_rec\" LIMIT 1" + lock_clause(),
                              1, parameters, number, out, &key_bytes);
  if (code != data_status::found) return code;
  // bytea comes back as "\x" and hexadecimal digits.
  bool starts = key_bytes.size() >= 2 + digits.size() && key_bytes.compare(2, digits.size(), digits) == 0;
  return starts ? data_status::found : data_status::not_found;
}

ResultCode sql_record_step(std::uint16_t file, std::uint16_t key, std::uint32_t from, const char* record,
                           int direction, std::uint32_t* number, char* out) {
  if (!key_definition(file, key)) return kSqlError;
  const std::string column = key_column(key);
  const char* order = direction > 0 ? "" : " DESC";
  std::string statement = "SELECT " + sql_record_columns(file) + " FROM " + sql_table_name(file);
  std::string digits, text;
  std::vector<SqlText> parameters;
  if (from != kNoRecord) {
    digits = sql_key_hex(file, key, record);
    text = std::to_string(from);
    parameters = {{digits.data(), static_cast<int>(digits.size())}, {text.data(), static_cast<int>(text.size())}};
    statement += " WHERE (" + column + ", \"_rec\") " + (direction > 0 ? ">" : "<") + " (decode($1, 'hex'), $2::bigint)";
  }
  statement += " ORDER BY " + column + order + ", \"_rec\"" + order + " LIMIT 1" + lock_clause();
  return first_row(file, statement, static_cast<int>(parameters.size()), parameters.data(), number, out);
}

ResultCode sql_record_insert(std::uint16_t file, const char* record, std::uint32_t* number) {
  *number = kNoRecord;
  // A sequence takes no lock that lasts: tills storing into one table at once do not wait for
  // each other's units, and a number once taken is never handed out again.
  SqlResult* result = nullptr;
  const std::string sequence = sql_record_sequence(file);
  SqlText parameters[] = {{sequence.data(), static_cast<int>(sequence.size())}};
  if (ResultCode code = sql_database_run("SELECT nextval($1::regclass)", 1, parameters, &result)) return code;
  int length = 0;
  const char* value = sql_value(result, 0, 0, &length);
  std::int64_t taken = -1;
  if (value) std::from_chars(value, value + length, taken);
  sql_result_free(result);
  if (taken < 0 || taken >= static_cast<std::int64_t>(kNoRecord)) return kSqlError;
  if (ResultCode code = sql_row_store(file, static_cast<std::uint32_t>(taken), record, false)) return code >= 128 ? code : kSqlError;
  *number = static_cast<std::uint32_t>(taken);
  return 0;
}

ResultCode sql_record_update(std::uint16_t file, std::uint32_t number, const char* record) {
  return sql_row_store(file, number, record, true);
}

ResultCode sql_record_delete(std::uint16_t file, std::uint32_t number) {
  std::string text = std::to_string(number);
  SqlText parameters[] = {{text.data(), static_cast<int>(text.size())}};
  SqlResult* result = nullptr;
  if (ResultCode code = sql_database_run(("DELETE FROM " + sql_table_name(file) + " WHERE \"_rec\" = $1").c_str(), 1,
                                         parameters, &result))
    return code;
  const long changed = sql_rows_changed(result);
  sql_result_free(result);
  return changed == 1 ? 0 : data_status::not_found;
}

ResultCode sql_record_count(std::uint16_t file, std::uint32_t* count) {
  *count = 0;
  SqlResult* result = nullptr;
  if (ResultCode code = sql_database_run(("SELECT count(*) FROM " + sql_table_name(file)).c_str(), 0, nullptr, &result))
    return code;
  int length = 0;
  const char* value = sql_value(result, 0, 0, &length);
  *count = value ? static_cast<std::uint32_t>(std::strtoul(std::string(value, static_cast<std::size_t>(length)).c_str(), nullptr, 10)) : 0;
  sql_result_free(result);
  return 0;
}

ResultCode sql_record_at(std::uint16_t file, std::uint16_t key, std::uint32_t position, std::uint32_t* number) {
  *number = kNoRecord;
  if (!key_definition(file, key)) return data_status::end;
  std::string text = std::to_string(position);
  SqlText parameters[] = {{text.data(), static_cast<int>(text.size())}};
  SqlResult* result = nullptr;
  const std::string statement = "SELECT \"_rec\" FROM " + sql_table_name(file) + " ORDER BY " + key_column(key) +
                                ", \"_rec\" OFFSET $1::bigint LIMIT 1";
  if (ResultCode code = sql_database_run(statement.c_str(), 1, parameters, &result)) return code;
  int length = 0;
  const char* value = sql_value(result, 0, 0, &length);
  ResultCode status = data_status::end;
  if (value) {
    *number = static_cast<std::uint32_t>(std::strtoul(std::string(value, static_cast<std::size_t>(length)).c_str(), nullptr, 10));
    status = data_status::found;
  }
  sql_result_free(result);
  return status;
}
