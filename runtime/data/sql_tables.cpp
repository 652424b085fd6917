// Table layout, creation, check and the copies between a data file and its table. Statements
// are built only from dictionary names, quoted as identifiers (inner quotes doubled); every value
// travels as a statement parameter, never inside the statement's text.
#include "runtime/data/sql_tables.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/record_buffer.h"
#include "runtime/data/sql_database.h"
#include "runtime/startup/error_detail.h"

namespace {

// Given by the push and pull when a row is no record of the dictionary or reads back different
// from its source. Codes from 128 up stop the pull's loops; lower ones let them go on.
constexpr ResultCode kBadRecord = 136;
constexpr ResultCode kBadTable = 163;
// First byte of a deleted record. The push skips such records, and the pull writes them to fill
// gaps between row numbers, so each record keeps its number in both directions.
constexpr char kDeletedMark = 27;

// A name a"b becomes "a""b", so a quote inside a name cannot end the identifier early.
std::string identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// A StringValue carrying a code becomes the empty string. Otherwise its bytes are copied, which
// lets callers release the work stack straight after.
std::string text_of(StringValue value) { return string_value_code(value) ? std::string() : std::string(sv_view(value)); }

std::string column_of_field(std::uint16_t file, std::uint16_t field) {
  const StackMark mark = work_stack_mark();
  std::string name = text_of(field_name(file, field));
  work_stack_release(mark);
  return identifier(name);
}

std::string key_column(std::uint16_t key) { return "\"_key" + std::to_string(key) + "\""; }

// The casts to unsigned matter where char is signed: byte E9 would be -23, and -23 >> 4 is -2, an
// index before the table. Unsigned, it gives "e9".
std::string hex(const char* bytes, std::size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// A caller that passes out owns the result and has to free it with sql_result_free.
ResultCode run(const std::string& statement, int count = 0, const SqlText* parameters = nullptr,
               SqlResult** out = nullptr) {
  return sql_database_run(statement.c_str(), count, parameters, out);
}

// Hands back the code it was given, so the caller returns the failure that caused the rollback and
// not the outcome of the ROLLBACK itself.
ResultCode rollback(ResultCode code) {
  sql_database_run("ROLLBACK", 0, nullptr, nullptr);
  return code;
}

ResultCode bad_record(ResultCode code, std::uint16_t file, std::uint32_t record) {
  const StackMark mark = work_stack_mark();
  std::string detail = text_of(file_logical_name(file)) + " record " + std::to_string(record);
  work_stack_release(mark);
  report_error(code, StringValue{detail.data(), static_cast<std::uint16_t>(detail.size())}, 0);
  return record_error(1, origin::data_file, code, code);
}

// Moves the record-number sequence past the largest record number of the table, when it is not.
ResultCode raise_sequence(std::uint16_t file) {
  const std::string sequence = sql_record_sequence(file);
  SqlText parameters[] = {{sequence.data(), static_cast<int>(sequence.size())}};
  // With largest row 41 and a sequence about to give 11, 41 >= 11 holds and setval makes the next
  // number 42. If the sequence would already give 50, no row passes the WHERE and it stays, so it
  // is never lowered here. An empty table has a null maximum, which also passes nothing. A
  // sequence not yet called gives last_value itself, hence the CASE.
  return run("SELECT setval($1::regclass, m) FROM (SELECT max(\"_rec\") AS m FROM " + sql_table_name(file) +
                 ") AS t WHERE m >= (SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM " + sequence + ")",
             1, parameters);
}

// "SELECT _rec, fields... FROM table ORDER BY _rec".
std::string select_records(std::uint16_t file) {
  // The definition is used unchecked: callers must have made sure the file exists. Column 0 is the
  // record number and column n is field n, the positions row_number and row_record read from.
  const FileDefinition* definition = file_definition(file);
  std::string statement = "SELECT \"_rec\"";
  for (std::uint16_t field = 1; field <= definition->field_count; ++field)
    statement += ", " + column_of_field(file, field);
  return statement + " FROM " + sql_table_name(file) + " ORDER BY \"_rec\"";
}

// The record of row r (after the "_rec" column) into out; false when a field has the wrong width.
bool row_record(std::uint16_t file, const SqlResult* result, int r, char* out) {
  const FileDefinition* definition = file_definition(file);
  for (std::uint16_t field = 1; field <= definition->field_count; ++field) {
    const FieldDefinition* f = field_definition(file, field);
    int length = 0;
    const char* value = sql_value(result, r, field, &length);
    // The width must match exactly: a shorter value would make the copy read past its end, a
    // longer one would be cut. On false, out may already hold the fields before this one.
    if (!value || length != f->width) return false;
    std::memcpy(out + f->offset, value, f->width);
  }
  return true;
}

bool row_number(const SqlResult* result, int r, std::uint32_t* number) {
  int length = 0;
  const char* value = sql_value(result, r, 0, &length);
  // Ten digits are enough for any 32-bit number, and ten digits cannot overflow the 64-bit sum, so
  // 9999999999 is refused by the range test below instead of wrapping to a valid number.
  if (!value || length == 0 || length > 10) return false;
  std::uint64_t n = 0;
  for (int i = 0; i < length; ++i) {
    if (value[i] < '0' || value[i] > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(value[i] - '0');
  }
  // kNoRecord itself is refused too, since it stands for the absence of a record.
  if (n >= kNoRecord) return false;
  *number = static_cast<std::uint32_t>(n);
  return true;
}

}  // namespace

std::string sql_table_name(std::uint16_t file) {
  if (!file_definition(file)) return std::string();
  const StackMark mark = work_stack_mark();
  std::string name = text_of(file_logical_name(file));
  work_stack_release(mark);
  return identifier(name);
}

// Each statement is IF NOT EXISTS, so a second run makes only what is lacking and leaves the
// columns of an existing table alone; sql_table_check is what reports differing ones. The column
// order (_rec, fields, keys) is relied on by sql_row_store, whose INSERT names no columns.
ResultCode sql_table_create(std::uint16_t file) {
  const FileDefinition* definition = file_definition(file);
  if (!definition) return record_error(1, origin::data_file, 168, 168);
  const std::string table = sql_table_name(file);
  std::string statement = "CREATE TABLE IF NOT EXISTS " + table + " (\"_rec\" bigint PRIMARY KEY";
  for (std::uint16_t field = 1; field <= definition->field_count; ++field)
    statement += ", " + column_of_field(file, field) + " text NOT NULL";
  for (std::uint16_t key = 1; key <= definition->key_count; ++key) statement += ", " + key_column(key) + " bytea NOT NULL";
  statement += ")";
  if (ResultCode code = sql_database_create(statement.c_str())) return code;
  for (std::uint16_t key = 1; key <= definition->key_count; ++key) {
    // Index names are unique per schema: the table's name goes into them.
    const StackMark mark = work_stack_mark();
    // The parts are joined before quoting: table STOCK, key 2 gives "STOCK_key2". Joining the
    // already quoted table name would leave quotes in the middle.
    std::string index = identifier(text_of(file_logical_name(file)) + "_key" + std::to_string(key));
    work_stack_release(mark);
    const std::string create = "CREATE INDEX IF NOT EXISTS " + index + " ON " + table + " (" + key_column(key) + ", \"_rec\")";
    if (ResultCode code = sql_database_create(create.c_str())) return code;
  }
  const std::string sequence = sql_record_sequence(file);
  // Record numbers start at 0 as in the data file, while a sequence by default starts at 1 and
  // refuses 0.
  const std::string create = "CREATE SEQUENCE IF NOT EXISTS " + sequence + " MINVALUE 0 START 0";
  if (ResultCode code = sql_database_create(create.c_str())) return code;
  // Must come last, as it reads both table and sequence. It matters when the sequence is new but
  // the table already has rows: starting at 0 would hand out numbers in use.
  return raise_sequence(file);
}

// Only the rows go. The sequence is not set back, so later inserts continue with higher numbers.
ResultCode sql_table_empty(std::uint16_t file) {
  if (!file_definition(file)) return record_error(1, origin::data_file, 168, 168);
  return run("DELETE FROM " + sql_table_name(file));
}

ResultCode sql_tables_create() {
  for (std::uint16_t file = 1; file <= file_count(); ++file)
    if (ResultCode code = sql_table_create(file)) return code;
  return 0;
}

ResultCode sql_table_check(std::uint16_t file) {
  const FileDefinition* definition = file_definition(file);
  if (!definition) return record_error(1, origin::data_file, 168, 168);
  const StackMark mark = work_stack_mark();
  std::string name = text_of(file_logical_name(file));
  work_stack_release(mark);
  // The catalogue holds names without quotes, so the plain name is compared here and not the
  // result of sql_table_name.
  SqlText parameters[] = {{name.data(), static_cast<int>(name.size())}};
  SqlResult* result = nullptr;
  if (ResultCode code = run("SELECT column_name, data_type FROM information_schema.columns WHERE table_schema = "
                            "current_schema() AND table_name = $1",
                            1, parameters, &result))
    return code;
  std::vector<std::string> expected = {"_rec"};
  for (std::uint16_t field = 1; field <= definition->field_count; ++field) {
    const StackMark m = work_stack_mark();
    expected.push_back(text_of(field_name(file, field)));
    work_stack_release(m);
  }
  for (std::uint16_t key = 1; key <= definition->key_count; ++key) expected.push_back("_key" + std::to_string(key));
  std::vector<std::string> found;
  for (int r = 0; r < sql_rows(result); ++r) {
    int length = 0;
    const char* value = sql_value(result, r, 0, &length);
    found.emplace_back(value ? value : "", static_cast<std::size_t>(length));
  }
  sql_result_free(result);
  std::string missing, extra;
  // The lists are compared both ways by name. Expecting _rec, CODE, _key1 and finding _rec, CODE,
  // OLD gives the detail "STOCK: missing _key1 not in the dictionary OLD".
  for (const std::string& column : expected)
    if (std::find(found.begin(), found.end(), column) == found.end()) missing += (missing.empty() ? "" : ",") + column;
  for (const std::string& column : found)
    if (std::find(expected.begin(), expected.end(), column) == expected.end()) extra += (extra.empty() ? "" : ",") + column;
  // A table that does not exist yields no columns at all; one phrase replaces the list of every
  // expected column.
  if (found.empty()) missing = "the table";
  if (missing.empty() && extra.empty()) return 0;
  std::string detail = name + ":";
  if (!missing.empty()) detail += " missing " + missing;
  if (!extra.empty()) detail += " not in the dictionary " + extra;
  report_error(kBadTable, StringValue{detail.data(), static_cast<std::uint16_t>(detail.size())}, 0);
  return record_error(1, origin::data_file, kBadTable, kBadTable);
}

ResultCode sql_table_push(std::uint16_t file, std::uint32_t* count) {
  *count = 0;
  DataFileControl* cb = data_file_control(file);
  const FileDefinition* definition = file_definition(file);
  if (!cb || !cb->is_open || !definition) return record_error(1, origin::data_file, rc::file_not_init, rc::file_not_init);
  // The table is made before BEGIN, outside the transaction that replaces its rows.
  if (ResultCode code = sql_table_create(file)) return code;
  const std::string table = sql_table_name(file);
  if (ResultCode code = run("BEGIN")) return code;
  // From this delete up to the COMMIT every failure goes through rollback, so a push that fails on
  // the way leaves the earlier rows in place.
  if (ResultCode code = run("DELETE FROM " + table)) return rollback(code);
  std::vector<char> record(cb->length);
  std::uint32_t pushed = 0;
  // The position in the file becomes the row's number. Records 0, 1 (deleted) and 2 give rows 0
  // and 2, with pushed at 2.
  for (std::uint32_t n = 0; n < cb->record_count; ++n) {
    if (ResultCode code = data_file_read_record(file, n, record.data())) return rollback(code);
    if (record[0] == kDeletedMark) continue;
    // sql_row_store returns 1 when it did not change exactly one row. That is a status and not a
    // failure code, so it is turned into kSqlError before it leaves the push.
    if (ResultCode code = sql_row_store(file, n, record.data(), false)) return rollback(code >= 128 ? code : kSqlError);
    ++pushed;
  }
  // Read back before the commit: the table holds exactly the file's live records, byte for byte.
  SqlResult* result = nullptr;
  if (ResultCode code = run(select_records(file), 0, nullptr, &result)) return rollback(code);
  std::vector<char> stored(cb->length);
  ResultCode verdict = static_cast<std::uint32_t>(sql_rows(result)) == pushed ? 0 : bad_record(kBadRecord, file, pushed);
  for (int r = 0; verdict == 0 && r < sql_rows(result); ++r) {
    std::uint32_t n = 0;
    // row_number has to run first, since it sets the n that the file is then read by. The
    // comparison covers the full record length, so bytes outside every field would count as a
    // difference unless they are zero.
    if (!row_number(result, r, &n) || !row_record(file, result, r, stored.data()) ||
        data_file_read_record(file, n, record.data()) != 0 || std::memcmp(stored.data(), record.data(), cb->length) != 0)
      verdict = bad_record(kBadRecord, file, n);
  }
  sql_result_free(result);
  if (verdict) return rollback(verdict);
  // The rows came with their own numbers, without using the sequence; unless it is raised past
  // them, a later sql_record_insert would draw a number already taken.
  if (ResultCode code = raise_sequence(file)) return rollback(code);
  // *count is set only after this succeeds, so it stays 0 on every failure.
  if (ResultCode code = run("COMMIT")) return code;
  *count = pushed;
  return 0;
}

ResultCode sql_table_pull(std::uint16_t file, std::uint32_t* count) {
  *count = 0;
  const FileDefinition* definition = file_definition(file);
  if (!definition) return record_error(1, origin::data_file, 168, 168);
  if (data_file_is_open(file)) data_file_close(file);
  const std::string table = sql_table_name(file);
  SqlResult* result = nullptr;
  // This one result serves the check, the writing and the reading back, so rows changed by others
  // meanwhile cannot make the three disagree.
  if (ResultCode code = run(select_records(file), 0, nullptr, &result)) return code;
  const int rows = sql_rows(result);
  const std::uint16_t length = definition->record_length;
  // Every row must be a record of this dictionary before the data file is touched.
  std::vector<char> record(length);
  std::uint32_t previous = kNoRecord;
  for (int r = 0; r < rows; ++r) {
    std::uint32_t n = 0;
    bool number_ok = row_number(result, r, &n);
    // A row starting with the deleted mark would turn into a deleted record in the file. Numbers
    // must rise strictly, because the writing below only appends and can never go back to a lower
    // number.
    if (!number_ok || !row_record(file, result, r, record.data()) || record[0] == kDeletedMark ||
        (previous != kNoRecord && n <= previous)) {
      sql_result_free(result);
      return bad_record(kBadRecord, file, number_ok ? n : 0);
    }
    previous = n;
  }
  // The data file starts empty: the old records and index go.
  const StackMark mark = work_stack_mark();
  std::string data_path = text_of(data_file_path(file, dict::kind_data));
  std::string index_path = text_of(data_file_path(file, dict::kind_index));
  work_stack_release(mark);
  // The old records cannot be had back after this, which is why all rows were checked first.
  fs_delete(data_path);
  fs_delete(index_path);
  ResultCode code = data_file_open(file, 0);
  // The number the next append will get, equal to the records appended so far.
  std::uint32_t next = 0;
  for (int r = 0; code < 128 && r < rows; ++r) {
    std::uint32_t n = 0;
    row_number(result, r, &n);
    char* buffer = record_buffer_bytes(file);
    if (!buffer) {
      code = 169;
      break;
    }
    // Fills the gap with deleted records. For rows 0 and 3, next is 1 after the first row; 1 and 2
    // are appended as deleted, and row 3 then lands at number 3. The buffer is fetched again after
    // each append instead of relying on the old pointer.
    for (; code < 128 && next < n; ++next) {
      std::memset(buffer, ' ', length);
      buffer[0] = kDeletedMark;
      code = data_file_append(file);
      buffer = record_buffer_bytes(file);
    }
    if (code >= 128 || !buffer) break;
    row_record(file, result, r, buffer);
    code = data_file_append(file);
    ++next;
  }
  // The index is built once, after all appends, and the file is then closed and opened again so
  // that the comparison reads the finished file.
  if (code < 128) code = data_file_rebuild_index(file);
  if (code < 128) code = data_file_close(file);
  // Read back: every row is its record, every other number a deleted one.
  if (code < 128) code = data_file_open(file, open_flag::read_only);
  std::vector<char> stored(length);
  for (int r = 0; code < 128 && r < rows; ++r) {
    std::uint32_t n = 0;
    row_number(result, r, &n);
    row_record(file, result, r, record.data());
    if (data_file_read_record(file, n, stored.data()) != 0 || std::memcmp(stored.data(), record.data(), length) != 0)
      code = bad_record(kBadRecord, file, n);
  }
  // Each row has been matched to its record, so an equal live count means that no further live
  // record exists.
  if (code < 128 && data_file_live_count(file) != static_cast<std::uint32_t>(rows)) code = bad_record(kBadRecord, file, next);
  sql_result_free(result);
  if (data_file_is_open(file)) data_file_close(file);
  if (code >= 128) return code;
  *count = static_cast<std::uint32_t>(rows);
  return 0;
}

// The suffix is needed because sequences share one set of names with tables and indexes in a
// schema. STOCK gives "STOCK _rec", with the space.
std::string sql_record_sequence(std::uint16_t file) {
  if (!file_definition(file)) return std::string();
  const StackMark mark = work_stack_mark();
  std::string name = text_of(file_logical_name(file));
  work_stack_release(mark);
  name += " _rec";
  return identifier(name);
}

// Keeps the column order row_record expects; anything more that a query selects, such as the key
// column in sql_record_seek, has to follow after these. An unknown file gives "_rec" alone.
std::string sql_record_columns(std::uint16_t file) {
  const FileDefinition* definition = file_definition(file);
  std::string columns = "\"_rec\"";
  for (std::uint16_t field = 1; definition && field <= definition->field_count; ++field)
    columns += ", " + column_of_field(file, field);
  return columns;
}

bool sql_row_record(std::uint16_t file, const SqlResult* result, int r, std::uint32_t* number, char* out) {
  return row_number(result, r, number) && row_record(file, result, r, out);
}

// Both the stored key columns and the starting point of sql_record_step come from here. They must
// agree byte for byte, or a step could repeat or skip records. The buffer starts as spaces over
// the full key length, so the result has two digits for each byte of the key.
std::string sql_key_hex(std::uint16_t file, std::uint16_t key, const char* record) {
  const KeyDefinition* k = key_definition(file, key);
  if (!k) return std::string();
  std::vector<char> bytes(k->length, ' ');
  key_value_into(k, record, record_length(file), bytes.data());
  return hex(bytes.data(), bytes.size());
}

ResultCode sql_row_store(std::uint16_t file, std::uint32_t number, const char* record, bool update) {
  const FileDefinition* definition = file_definition(file);
  if (!definition) return record_error(1, origin::data_file, 168, 168);
  // With 3 fields and 2 keys there are 6 parameters: $1 the record number, $2 to $4 the fields, $5
  // and $6 the keys. Placeholders count from 1 and the array from 0, so field 3 is parameters[3]
  // and $4.
  const int columns = 1 + definition->field_count + definition->key_count;
  std::vector<SqlText> parameters(static_cast<std::size_t>(columns));
  // Sized once and never grown: the parameters point into these strings, and moving them would
  // leave the pointers dangling.
  std::vector<std::string> keys(definition->key_count);
  std::string text = std::to_string(number);
  parameters[0] = {text.data(), static_cast<int>(text.size())};
  std::string statement = update ? "UPDATE " + sql_table_name(file) + " SET " : "INSERT INTO " + sql_table_name(file) + " VALUES ($1";
  for (std::uint16_t field = 1; field <= definition->field_count; ++field) {
    const FieldDefinition* f = field_definition(file, field);
    // Points straight into the caller's record without a copy, so the record must stay unchanged
    // until the statement has run.
    parameters[field] = {record + f->offset, f->width};
    std::string n = "$";  // appended, not «"$" + ...»: GCC 12 at -O3 misreads that as an overlapping copy
    n += std::to_string(field + 1);
    statement += update ? (field > 1 ? ", " : "") + column_of_field(file, field) + " = " + n : ", " + n;
  }
  for (std::uint16_t key = 1; key <= definition->key_count; ++key) {
    // Keys are worked out from the record on every store, updates included, so the key columns
    // always follow the fields.
    keys[key - 1] = sql_key_hex(file, key, record);
    parameters[definition->field_count + key] = {keys[key - 1].data(), static_cast<int>(keys[key - 1].size())};
    const std::string n = "decode($" + std::to_string(definition->field_count + key + 1) + ", 'hex')";
    statement += update ? ", " + key_column(key) + " = " + n : ", " + n;
  }
  // $1 is the first value of the INSERT and the condition of the UPDATE, which lets both share one
  // parameter layout.
  statement += update ? " WHERE \"_rec\" = $1" : ")";
  SqlResult* result = nullptr;
  if (ResultCode code = run(statement, columns, parameters.data(), &result)) return code;
  const long changed = sql_rows_changed(result);
  sql_result_free(result);
  // For an update, 1 means the row is gone, which sql_record_update passes on as not found.
  return changed == 1 ? 0 : 1;
}
