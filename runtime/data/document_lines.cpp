/*
 * Turns grid lines into records of a line file, erases the records of a document and builds the
 * key text that addresses them. write_document_lines fills the file's record buffer through
 * grid_line_to_record and can store each line as a new record. delete_document_lines erases what
 * lies under a key prefix, such as the one document_line_key takes from the record now in the
 * buffer. They all work on the file's one working record, so a caller that needs it after a delete
 * must keep a copy.
 */
#include "runtime/data/document_lines.h"

#include <cstring>

#include "runtime/core/last_error.h"
#include "runtime/core/number_text.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/data_store.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/line_grid.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"

const char kLineNumberField[] = "N_LINE";

namespace {

// Gives 0xFFFF when the file has no such field, which the callers test for.
std::uint16_t line_field(std::uint16_t file) { return field_number_by_name(file, sv(kLineNumberField)); }

// The text "N_LINE" holds for a line number, as write_field formats it (0 gives the field's blank form).
StringValue line_number_text(std::uint16_t file, std::uint16_t field, std::uint32_t line) {
  // The number is written into the real field, read back and the field's old bytes restored, so
  // the text matches what a stored record holds, whatever the field's width and type.
  StackMark mark = work_stack_mark();
  char* bytes = record_buffer_bytes(file);
  if (!bytes) return string_value_error(rc::file_not_init);
  std::uint16_t offset = field_offset(file, field);
  std::uint16_t width = field_width(file, field);
  // The fill only reserves the bytes; the copy below overwrites them.
  StringValue saved = work_stack_fill(width, 0xFF);
  if (saved.pointer == nullptr) return saved;
  std::memcpy(const_cast<char*>(saved.pointer), bytes + offset, width);
  StringValue number = line == 0 ? StringValue{"", 0} : integer_to_text(static_cast<std::int32_t>(line), 10);
  ResultCode code = string_value_code(number);
  if (code == 0) code = write_field(file, field, number);
  StringValue stored = code == 0 ? read_field(file, field, record_half::working) : string_value_error(code);
  // The old bytes go back even when the write failed, so the caller's record is unchanged either
  // way.
  bytes = record_buffer_bytes(file);
  if (bytes) std::memcpy(bytes + offset, saved.pointer, width);
  return work_stack_return(mark, stored);
}

}  // namespace

ResultCode grid_line_to_record(std::uint16_t file, LineGrid* grid, std::uint16_t line, StringValue statements) {
  // Set before the statements run, so they can read which line they are working on.
  state_word_set(sysvar::lnum, static_cast<std::int16_t>(line));
  for (std::uint16_t c = 1; c <= grid->column_count; ++c) {
    std::uint16_t link = grid->links[c - 1];
    // A link is the number of the field that the column fills; 0 marks a column that is not
    // stored.
    if (link == 0) continue;
    ResultCode code = write_field(file, link, grid_cell(grid, static_cast<std::int16_t>(line), c));
    if (code != 0) return code;
  }
  // The statements run last and so see the whole line in the record; after a failed write they do
  // not run.
  if (statements.pointer == nullptr || statements.length == 0) return 0;
  return expression_execute(statements);
}

ResultCode write_document_lines(std::uint16_t file, LineGrid* grid, std::uint16_t first, std::uint16_t last,
                                bool with_insert, StringValue statements, StringValue selector, StringValue check) {
  std::uint16_t f = data_file_resolve(file);
  if (f == 0) return report_field_error(rc::data_out_of_bounds, file, 0);
  std::uint16_t number_field = line_field(f);
  // Lines count from 1. A last below first writes nothing and returns 0.
  if (first == 0) first = 1;
  // The counter is wider than last, so a last of 65535 ends the loop instead of wrapping to 0.
  for (std::uint32_t line = first; line <= last; ++line) {
    StackMark mark = work_stack_mark();
    state_word_set(sysvar::lnum, static_cast<std::int16_t>(line));
    ResultCode code = 0;
    if (number_field != 0xFFFF) {
      StringValue number = integer_to_text(static_cast<std::int32_t>(line), 10);
      code = number.pointer ? write_field(f, number_field, number) : string_value_code(number);
    }
    work_stack_release(mark);
    // The cells are written after the number, so a column linked to "N_LINE" would replace it.
    if (code == 0) code = grid_line_to_record(f, grid, static_cast<std::uint16_t>(line), statements);
    if (code == 0 && with_insert) code = store_record_with_updates(store_flag::insert, f, selector, check);
    // Lines stored before the failing one are not undone here.
    if (result_is_error(code)) return code;
  }
  return 0;
}

namespace {
// The context handed to delete_lines through data_unit_run. Its texts must stay valid for every
// run, so delete_document_lines points them at its own copies.
struct DeleteLines {
  std::uint16_t file;
  StringValue prefix, selector, check;
};

// Deletes every record under the prefix; run again whole after a lost connection (the server undid
// the deletes of the run before, and the finds start from the prefix again).
ResultCode delete_lines(void* context) {
  const DeleteLines* d = static_cast<const DeleteLines*>(context);
  for (;;) {
    // Each pass finds the first record still left under the prefix, since the one before it has
    // been erased.
    ResultCode status = data_file_find(d->file, -1, d->prefix, find_flag::read);
    if (result_is_error(status)) return status;
    // Nothing left to find is the normal end, and also the result for a document with no records.
    if (status != data_status::found) return 0;
    // The count must fall with each erase: 7 before and 7 after ends in an internal error.
    std::uint32_t before = data_file_live_count(d->file);
    ResultCode code = store_record_with_updates(store_flag::erase, d->file, d->selector, d->check);
    if (result_is_error(code)) return code;
    // A delete that removed nothing would find the same record for ever.
    if (data_file_live_count(d->file) >= before) return record_error(1, origin::data_file, rc::internal, rc::internal);
  }
}
}  // namespace

ResultCode delete_document_lines(std::uint16_t file, StringValue prefix, StringValue selector, StringValue check) {
  std::uint16_t f = data_file_resolve(file);
  if (f == 0) return report_field_error(rc::data_out_of_bounds, file, 0);
  StackMark mark = work_stack_mark();
  // The texts may point into a record buffer that the finds below overwrite, or into the
  // environment store, which a failure's detail changes.
  DeleteLines d{f, prefix, selector, check};
  // Error and empty texts become "" and need no copy; the others are repointed to their copy on
  // the work stack.
  for (StringValue* text : {&d.prefix, &d.selector, &d.check}) {
    if (string_value_code(*text) || text->length == 0) {
      *text = sv("");
      continue;
    }
    if (work_stack_push(*text) != 0) return work_stack_release(mark), rc::out_of_memory;
    *text = work_stack_top();
  }
  // On the server the whole document goes in one unit, or none of it.
  ResultCode code = data_unit_run(StringValue{"", 0}, delete_lines, &d);
  // Released only now, because each run reads the copies through d.
  work_stack_release(mark);
  return code;
}

StringValue document_line_key(std::uint16_t file, std::int32_t line) {
  StackMark mark = work_stack_mark();
  std::uint16_t f = data_file_resolve(file);
  if (f == 0) return string_value_error(report_field_error(rc::data_out_of_bounds, file, 0));
  StringValue record = record_buffer(f, record_half::working);
  if (record.pointer == nullptr) return record;
  std::uint16_t key = current_key(f);
  // The line number is cut from the end of this value, so it has to be the last part of the
  // current key.
  StringValue value = key_value(f, key, record);
  if (value.pointer == nullptr) return value;
  std::uint16_t number_field = line_field(f);
  std::uint16_t cut = 0;
  if (number_field != 0xFFFF) {
    // With a 10-character key and an "N_LINE" 3 wide, the first 7 characters remain as the
    // document's part.
    cut = field_width(f, number_field);
  } else {
    // Without "N_LINE" the key's last segment is taken as the line part: segments of 7 and 3 also
    // leave 7 characters.
    KeySegment segments[dict::max_segments];
    std::uint16_t count = key_segments(f, key, segments);
    if (count > 0) cut = segments[count - 1].length;
  }
  // Keeps the subtraction below from wrapping when the field is wider than the key value.
  if (cut > value.length) cut = value.length;
  StringValue head{value.pointer, static_cast<std::uint16_t>(value.length - cut)};
  // A file without "N_LINE" gets the head alone, whatever line was asked for.
  if (line < 0 || number_field == 0xFFFF) return work_stack_return(mark, head);
  StringValue number = line_number_text(f, number_field, static_cast<std::uint32_t>(line));
  if (number.pointer == nullptr) {
    work_stack_release(mark);
    return number;
  }
  if (work_stack_concat(head, number) != 0) return string_value_error(rc::out_of_memory);
  return work_stack_return(mark, work_stack_top());
}
