/*
 * Holds each file's record as two equal halves of one environment entry, the working copy first
 * and the copy as last read behind it, and edits them in place. Access goes through
 * record_buffer_bytes, which accepts an entry only while its size is twice the current record
 * length, so record_buffer_reset must have run for that length before anything else works. Field
 * reads and writes add the dictionary's offset to one half. Comparing the halves is what tells
 * whether the record was changed.
 */
#include "runtime/data/record_buffer.h"

#include <cstring>

#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/expr/number_format.h"
#include "runtime/startup/environment_store.h"

namespace {

// The resolved file and its buffer length (2 L), or 0 when the file is not defined.
std::uint16_t resolve(std::uint16_t file, std::uint32_t* size) {
  // The product is 32 bits wide so that a long record shows up as too large: 2 * 40000 stays
  // 80000, where 16 bits would wrap to 14464.
  std::uint16_t f = data_file_resolve(file);
  *size = f ? 2u * record_length(f) : 0;
  return f;
}

}  // namespace

ResultCode record_buffer_reset(std::uint16_t file) {
  std::uint32_t size = 0;
  std::uint16_t f = resolve(file, &size);
  if (f == 0) return report_field_error(rc::data_out_of_bounds, file, 0);
  // A StringValue length has 16 bits, so a record of 32767 bytes (65534 for both halves) still
  // fits and one of 32768 is refused before the cast below could cut the size to 0.
  if (size > 0xFFFF) return rc::data_out_of_bounds;
  StackMark mark = work_stack_mark();
  StringValue blanks = work_stack_fill(static_cast<std::uint16_t>(size), ' ');
  ResultCode code = string_value_code(blanks);
  // Files count from 1 and entries from 0, so file 1 lives in entry 0. A failed fill skips the
  // write and leaves the old entry as it was.
  if (code == 0) code = env_write(env::record_buffers, static_cast<std::uint16_t>(f - 1), blanks);
  work_stack_release(mark);
  return code;
}

char* record_buffer_bytes(std::uint16_t file) {
  std::uint32_t size = 0;
  std::uint16_t f = resolve(file, &size);
  // A record length of 0 also gives null, which record_buffer then reports as file_not_init.
  if (f == 0 || size == 0) return nullptr;
  StringValue entry = env_read(env::record_buffers, static_cast<std::uint16_t>(f - 1));
  // An entry made for 30-byte records has 60 bytes; once the record length is 40 the check wants
  // 80 and refuses it, since field offsets could otherwise run past its end.
  if (entry.length != size) return nullptr;
  return const_cast<char*>(entry.pointer);
}

StringValue record_buffer(std::uint16_t file, std::uint16_t which) {
  std::uint32_t size = 0;
  std::uint16_t f = resolve(file, &size);
  if (f == 0) return string_value_error(report_field_error(rc::data_out_of_bounds, file, 0));
  char* bytes = record_buffer_bytes(f);
  if (!bytes) return string_value_error(rc::file_not_init);
  std::uint16_t length = static_cast<std::uint16_t>(size / 2);
  if (which == record_half::as_read) return StringValue{bytes + length, length};
  if (which == record_half::both) return StringValue{bytes, static_cast<std::uint16_t>(size)};
  // Any number other than 2 or 3 lands here and gets the working half.
  return StringValue{bytes, length};
}

ResultCode clear_record(std::uint16_t file, std::uint16_t mark) {
  StringValue both = record_buffer(file, record_half::both);
  if (string_value_code(both) != 0) return string_value_code(both);
  // Both halves become equal, so record_changed gives 0 right after a clear.
  std::memset(const_cast<char*>(both.pointer), ' ', both.length);
  if (mark) {
    DataFileControl* cb = data_file_control(file);
    if (cb) cb->status = data_status::cleared;
  }
  return 0;
}

ResultCode record_changed(std::uint16_t file) {
  StringValue both = record_buffer(file, record_half::both);
  if (string_value_code(both) != 0) return string_value_code(both);
  std::uint16_t length = static_cast<std::uint16_t>(both.length / 2);
  // The 1 for "changed" shares its type with the error codes, so a caller has to compare with 1
  // and not just test for non-zero.
  return std::memcmp(both.pointer, both.pointer + length, length) != 0 ? 1 : 0;
}

ResultCode copy_record_buffer(std::uint16_t file, std::uint16_t direction) {
  StringValue both = record_buffer(file, record_half::both);
  if (string_value_code(both) != 0) return string_value_code(both);
  char* bytes = const_cast<char*>(both.pointer);
  std::uint16_t length = static_cast<std::uint16_t>(both.length / 2);
  // The halves lie side by side without overlap, so memcpy is enough. After either direction
  // record_changed gives 0.
  if (direction == 1) std::memcpy(bytes + length, bytes, length);
  else if (direction == 2) std::memcpy(bytes, bytes + length, length);
  else return rc::data_error;
  return 0;
}

StringValue read_field(std::uint16_t file, std::uint16_t field, std::uint16_t which) {
  std::uint16_t f = data_file_resolve(file);
  ResultCode code = check_file_field(f, field);
  // Field 0 is refused here even when check_file_field accepts it, because the code below needs a
  // definition with an offset and a width.
  if (code == 0 && field == 0) code = report_field_error(rc::data_out_of_bounds, f, field);
  if (code != 0) return string_value_error(code);
  // Asking for both halves is turned into the working half; an offset is valid only within a
  // single record.
  StringValue buffer = record_buffer(f, which == record_half::as_read ? record_half::as_read : record_half::working);
  if (string_value_code(buffer) != 0) return buffer;
  const FieldDefinition* definition = field_definition(f, field);
  StringValue bytes{buffer.pointer + definition->offset, definition->width};
  StackMark mark = work_stack_mark();
  // Until here the bytes point into the store. The caller gets a work-stack text, which later
  // writes to the buffer do not alter.
  return work_stack_return(mark, bytes);
}

ResultCode write_field(std::uint16_t file, std::uint16_t field, StringValue text) {
  std::uint16_t f = data_file_resolve(file);
  ResultCode code = check_file_field(f, field);
  if (code == 0 && field == 0) code = report_field_error(rc::data_out_of_bounds, f, field);
  if (code != 0) return code;
  if (string_value_code(text) != 0) return string_value_code(text);
  const FieldDefinition* definition = field_definition(f, field);
  StackMark mark = work_stack_mark();
  StringValue formatted = format_field(static_cast<char>(definition->type), text, definition->width);
  // The length must match exactly because the copy below takes width bytes whatever the text
  // holds. Formatting comes before the buffer is touched, so a refused text leaves the record
  // unchanged.
  if (string_value_code(formatted) != 0 || formatted.length != definition->width) {
    work_stack_release(mark);
    code = record_error(1, origin::buffer_field, rc::bad_file_number, rc::bad_file_number);
    return report_field_error(code, f, field);
  }
  StringValue buffer = record_buffer(f, record_half::working);
  code = string_value_code(buffer);
  if (code == 0) std::memcpy(const_cast<char*>(buffer.pointer) + definition->offset, formatted.pointer, definition->width);
  // The formatted text may lie above the mark, so the release waits until it has been copied.
  work_stack_release(mark);
  return code;
}

ResultCode write_field_by_reference(StringValue reference, StringValue text) {
  FieldReference parsed = field_reference(reference);
  if (parsed.code != 0) return parsed.code;
  return write_field(parsed.file, parsed.field, text);
}
