// Fills the backend table with the record operations of sql_records; keeps no state of its own.
#include "runtime/data/sql_backend.h"

#include <string>

#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/sql_locks.h"
#include "runtime/data/sql_records.h"
#include "runtime/data/sql_tables.h"

namespace {

ResultCode with_lock_name(std::uint16_t file, ResultCode (*action)(StringValue)) {
  const StackMark mark = work_stack_mark();
  StringValue name = file_logical_name(file);
  // The name is copied out before the stack is released, so the action can use the work stack
  // freely without overwriting its own argument. A name that cannot be read becomes an empty text.
  std::string text = string_value_code(name) ? std::string() : std::string(sv_view(name));
  work_stack_release(mark);
  return action(StringValue{text.data(), static_cast<std::uint16_t>(text.size())});
}

ResultCode open_table(std::uint16_t file, std::uint16_t exclusive) {
  // The table comes first; if creating it fails, no lock is requested.
  if (ResultCode code = sql_table_create(file)) return code;
  return exclusive ? with_lock_name(file, sql_lock_take) : 0;
}

void close_table(std::uint16_t file, bool exclusive) {
  // The release result is dropped, as closing has no way to report it.
  if (exclusive) with_lock_name(file, sql_lock_release);
}

// The entries are matched by position, so their order must follow the members of DataFileBackend.
const DataFileBackend kBackend = {open_table,        close_table,       sql_record_seek,   sql_record_step,  sql_record_read,
                                  sql_record_insert, sql_record_update, sql_record_delete, sql_record_count,
                                  sql_record_at};

}  // namespace

const DataFileBackend* sql_data_file_backend() { return &kBackend; }
