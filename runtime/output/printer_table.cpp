// The printer table in memory: environment entry 9/0 holds the built-in record 0 followed
// by the 96-byte records of "QZPRNP00.DAT" (its first 160 bytes skipped; a partial last
// record is dropped). The entry is filled on first use; a missing file gives record 0 alone,
// so nothing here fails for bad installation data.
#include "runtime/output/printer_table.h"

#include <cstring>

#include "runtime/core/work_stack.h"
#include "runtime/startup/file_channel.h"
#include "runtime/startup/app_paths.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/path_files.h"

const char kPrinterControlCharacters[] = "\x0F\x12\x0E\x14\x10\x11\x1C\x1D\x1E\x1F";

namespace {

constexpr std::uint16_t kTableEntry = 0;
// Records kept from the file (the store holds the whole table in one entry).
constexpr std::uint16_t kMaxPrinterRecords = 64;

StringValue table_text() { return env_read(env::misc, kTableEntry); }

}  // namespace

std::uint16_t printer_control_index(char c) {
  const void* at = c ? std::memchr(kPrinterControlCharacters, c, 10) : nullptr;
  return at ? static_cast<std::uint16_t>(static_cast<const char*>(at) - kPrinterControlCharacters) : 0xFFFF;
}

ResultCode printer_table_load() {
  if (table_text().length >= kPrinterRecordSize) return 0;
  const StackMark mark = work_stack_mark();
  StringValue path = sv(kPrinterTableName);
  if (file_size_by_name(path) == 0) path = find_in_folders(app_path(app_path_kind::def), path);
  const FilePosition size = path.length ? file_size_by_name(path) : 0;
  std::uint32_t records = size > kPrinterTableHeader ? (size - kPrinterTableHeader) / kPrinterRecordSize : 0;
  if (records > kMaxPrinterRecords) records = kMaxPrinterRecords;
  StringValue bytes = sv("");
  if (records) {
    bytes = read_file_part(path, kPrinterTableHeader, static_cast<std::int32_t>(records * kPrinterRecordSize));
    if (!bytes.pointer) bytes = sv("");
  }
  char record0[kPrinterRecordSize] = {};
  record0[kPrinterCodeWidth * kPrinterCodeSize] = 80;
  record0[kPrinterCodeLines * kPrinterCodeSize] = 72;
  ResultCode code = work_stack_concat(StringValue{record0, kPrinterRecordSize}, bytes);
  if (!code) code = env_write(env::misc, kTableEntry, work_stack_top());
  work_stack_release(mark);
  return code;
}

StringValue printer_code(std::uint16_t code, std::uint16_t printer_index) {
  if (code >= kPrinterCodeCount) return string_value_error(rc::data_error);
  if (printer_table_load()) return sv("");
  const StringValue table = table_text();
  const std::uint32_t records = table.length / kPrinterRecordSize;
  const std::uint32_t record = printer_index < records ? printer_index : 0;
  const char* at = table.pointer + record * kPrinterRecordSize + code * kPrinterCodeSize;
  std::uint16_t length = kPrinterCodeSize;
  while (length && at[length - 1] == 0) --length;
  return StringValue{at, length};
}
