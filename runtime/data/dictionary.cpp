/*
 * Keeps the data dictionary in three value tables for files, fields and keys, with the names,
 * folders and relation texts in environment groups that share the tables' row numbers. Definitions
 * come in order: define_file opens a file, define_field appends to the file defined last, and
 * define_key or dictionary_complete_keys adds keys once the fields they cover exist. Lookups then
 * go through file_entry, which turns a file number from 1 into a table row. On top of these
 * lookups, field_reference parses field texts, key_value cuts keys out of records and
 * data_file_path builds paths. Temporary texts live on the work stack between a mark and its
 * release.
 */
#include "runtime/data/dictionary.h"

#include <cstring>

#include "runtime/core/last_error.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/path_files.h"
#include "runtime/startup/path_text.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"

namespace {

// Running number of the last file that has been given keys (define_key fills the gap before it).
std::uint16_t g_keyed_up_to = 0;
// Folder stored for a file line whose folder item is empty.
char g_default_folder[256];
// Bytes in use in the default folder, which has no terminating zero. While this is 0, a file line
// without a folder gets an empty one.
std::uint16_t g_default_folder_length = 0;

// Null for file 0 as well: without that test, file - 1 would wrap to row 65535.
FileDefinition* file_entry(std::uint16_t file) {
  if (file == 0) return nullptr;
  return static_cast<FileDefinition*>(value_table_get(dict::file_table, static_cast<std::uint16_t>(file - 1)));
}

// The row count doubles as the index of the next free row, which is how define_field and
// define_key append.
std::uint16_t field_total() { return value_table_info(dict::field_table, 0); }
std::uint16_t key_total() { return value_table_info(dict::key_table, 0); }

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Read afresh on each call, so names must be stored and looked up under the same setting to match.
bool names_keep_case() { return (static_cast<std::uint16_t>(state_word_get(sysvar::aux_stat)) & 8) != 0; }

// The name as stored and compared: small letters unless _AUXSTAT has bit 8 (pushed on the work stack).
StringValue comparable_name(StringValue name) {
  // The caller's own text comes back here without a copy; otherwise the result lies on the work
  // stack and lasts until the caller releases its mark.
  if (names_keep_case() || name.length == 0) return name;
  if (work_stack_push(name) != 0) return string_value_error(rc::out_of_memory);
  // The pushed copy is lowered in place, which leaves the caller's text as it was. Letters outside
  // A to Z stay unchanged.
  StringValue copy = work_stack_top();
  char* bytes = const_cast<char*>(copy.pointer);
  for (std::uint16_t i = 0; i < copy.length; ++i) bytes[i] = lower_ascii(bytes[i]);
  return copy;
}

// Default key: one segment from offset 0 to the end of field "N_LINE", else of field 1.
ResultCode add_default_key(std::uint16_t file) {
  // A file that already has a key is left alone, so calling this again for the same file adds
  // nothing.
  FileDefinition* entry = file_entry(file);
  if (!entry || entry->key_count != 0) return 0;
  // Field names are compared byte for byte, so N_LINE must be stored in capitals to be found.
  std::uint16_t field = field_number_by_name(file, sv("N_LINE"));
  if (field == 0xFFFF) field = 1;
  const FieldDefinition* definition = field_definition(file, field);
  KeySegment segment{0, 0};
  // The key covers the record from its start through this field: a field at offset 10 with width 4
  // gives length 14. A file without fields gets length 0.
  if (definition) segment.length = static_cast<std::uint16_t>(definition->offset + definition->width);
  KeyDefinition key{};
  key.file = file;
  key.number = 1;
  key.segment_count = 1;
  key.length = segment.length;
  key.segments[0] = segment;
  if (!value_table_set(dict::key_table, key_total(), &key, sizeof key)) return rc::struct_memory;
  entry->key_count = 1;
  return 0;
}

// An empty text is not a number, so an empty field part is never read as field 0.
bool all_digits(StringValue text) {
  if (text.length == 0) return false;
  for (std::uint16_t i = 0; i < text.length; ++i)
    if (text.pointer[i] < '0' || text.pointer[i] > '9') return false;
  return true;
}

// Stops once the value reaches 100000, so it cannot overflow: "1234567" gives 123456. The result
// is inexact by then, but still above 65535 and thus beyond any file or field number.
std::uint32_t digits_value(StringValue text) {
  std::uint32_t value = 0;
  for (std::uint16_t i = 0; i < text.length && value < 100000; ++i) value = value * 10 + (text.pointer[i] - '0');
  return value;
}

// Bytes from 0xC0 up count as letters, so a logical name may begin with an accented one. The
// unsigned cast is needed because such bytes are negative where char is signed.
bool is_letter(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0xC0;
}

// The error code is returned even when the detail text cannot be built; in that case nothing is
// reported.
FieldReference malformed_reference(StringValue text) {
  StackMark mark = work_stack_mark();
  if (work_stack_concat(sv("Field:"), text) == 0) report_error(rc::data_error, work_stack_top(), 0);
  work_stack_release(mark);
  return FieldReference{rc::data_error, 0, 0, 0xFFFF};
}

}  // namespace

void dictionary_reset() {
  value_table_free(dict::file_table);
  value_table_free(dict::field_table);
  value_table_free(dict::key_table);
  for (std::uint16_t group : {env::file_names, env::file_folders, env::field_names, env::relations})
    env_pop_to(group, 0);
  // Has to restart with the tables: left at 5, a later key for file 3 would no longer give files 1
  // and 2 their default keys first.
  g_keyed_up_to = 0;
  g_default_folder_length = 0;
}

void dictionary_set_default_folder(StringValue folder) {
  std::uint16_t n = folder.pointer ? folder.length : 0;
  // A longer folder is cut to 256 bytes without an error.
  if (n > sizeof g_default_folder) n = sizeof g_default_folder;
  if (n) std::memcpy(g_default_folder, folder.pointer, n);
  g_default_folder_length = n;
}

ResultCode define_file(std::uint8_t kind, StringValue logical_name, StringValue folder) {
  std::uint16_t count = file_count();
  if (count >= dict::max_files) return rc::file_out_of_bounds;
  if (string_value_code(logical_name) != 0) return string_value_code(logical_name);
  StackMark mark = work_stack_mark();
  // Stored in the same form that file_number_by_name gives the name it looks for, so a plain byte
  // comparison suffices there.
  StringValue name = comparable_name(logical_name);
  if (string_value_code(name) != 0) {
    work_stack_release(mark);
    return string_value_code(name);
  }
  if (!folder.pointer || folder.length == 0) folder = StringValue{g_default_folder, g_default_folder_length};
  // The texts go in before the table row. file_count grows with the row, so a failed write leaves
  // the count unchanged and the next definition reuses the same index.
  ResultCode code = env_write(env::file_names, count, name);
  if (code == 0) code = env_write(env::file_folders, count, folder);
  if (code == 0) code = env_write(env::relations, count, sv(""));
  work_stack_release(mark);
  if (code != 0) return code;
  FileDefinition entry{};
  entry.number = static_cast<std::uint8_t>(count + 1);
  entry.kind = kind;
  // Provisional until define_field stores the file's first field and sets it again.
  entry.first_field = field_total();
  if (!value_table_set(dict::file_table, count, &entry, sizeof entry)) return rc::struct_memory;
  return 0;
}

ResultCode define_field(StringValue name, std::uint16_t width, char type) {
  // Fields go to the newest file alone. This keeps a file's fields contiguous in the field table,
  // which the first_field + field - 1 lookups depend on.
  std::uint16_t file = file_count();
  FileDefinition* entry = file_entry(file);
  if (!entry) return rc::file_out_of_bounds;
  // Both record buffers of a file share one 16-bit environment entry.
  if (entry->record_length + width > dict::max_record_length) return rc::data_out_of_bounds;
  // Index 0xFFFF is kept free because FieldReference uses it for "no field".
  std::uint16_t index = field_total();
  if (index == 0xFFFF) return rc::data_out_of_bounds;
  // The name is stored as given, not lowered like a file name, so capitals matter when a field is
  // looked up.
  ResultCode code = env_write(env::field_names, index, name);
  if (code != 0) return code;
  FieldDefinition field{};
  field.file = file;
  field.number = static_cast<std::uint16_t>(entry->field_count + 1);
  field.offset = entry->record_length;
  field.width = width;
  field.type = static_cast<std::uint8_t>(type);
  if (!value_table_set(dict::field_table, index, &field, sizeof field)) return rc::struct_memory;
  // Fetched again so that the update does not rest on a pointer taken before the table write.
  entry = file_entry(file);
  if (entry->field_count == 0) entry->first_field = index;
  entry->field_count = field.number;
  // The old record length was the new field's offset: at length 10, a field of width 4 starts at
  // 10 and the length becomes 14.
  entry->record_length = static_cast<std::uint16_t>(entry->record_length + width);
  return 0;
}

ResultCode define_key(std::uint16_t file, const KeySegment* segments, std::uint16_t count) {
  FileDefinition* entry = file_entry(file);
  // The count is checked before the copy below, since KeyDefinition has room for max_segments
  // entries.
  if (!entry || count == 0 || count > dict::max_segments) return rc::data_error;
  // Fills the gap before this file: with g_keyed_up_to at 1 and a key for file 4, files 2 and 3
  // get default keys now. Keys should therefore come in ascending file order; a key defined for
  // file 2 after that becomes its key 2, behind the default.
  while (g_keyed_up_to + 1 < file) {
    ++g_keyed_up_to;
    ResultCode code = add_default_key(g_keyed_up_to);
    if (code != 0) return code;
  }
  // Moves upward only, so a further key for an earlier file does not reopen the gap.
  if (g_keyed_up_to < file) g_keyed_up_to = file;
  entry = file_entry(file);
  KeyDefinition key{};
  key.file = file;
  key.number = static_cast<std::uint16_t>(entry->key_count + 1);
  key.segment_count = count;
  // Segment order is the order of the parts in the key value. Segments of lengths 4 and 6 give a
  // key length of 10.
  for (std::uint16_t i = 0; i < count; ++i) {
    key.segments[i] = segments[i];
    key.length = static_cast<std::uint16_t>(key.length + segments[i].length);
  }
  if (!value_table_set(dict::key_table, key_total(), &key, sizeof key)) return rc::struct_memory;
  entry->key_count = key.number;
  return 0;
}

// Also reaches the files after the last one given a key, which the gap filling in define_key never
// gets to.
void dictionary_complete_keys() {
  std::uint16_t count = file_count();
  for (std::uint16_t file = 1; file <= count; ++file) add_default_key(file);
  if (g_keyed_up_to < count) g_keyed_up_to = count;
}

ResultCode add_relation_text(std::uint16_t file, StringValue text) {
  if (!file_entry(file)) return rc::bad_file_number;
  if (string_value_code(text) != 0) return string_value_code(text);
  StackMark mark = work_stack_mark();
  StringValue old = env_read(env::relations, static_cast<std::uint16_t>(file - 1));
  ResultCode code = 0;
  // The first text is stored without a separator, so adding "a" and then "b" gives "a:b".
  if (old.length == 0) {
    code = env_write(env::relations, static_cast<std::uint16_t>(file - 1), text);
  } else {
    // The joined text is built on the work stack before the entry it was read from is overwritten.
    code = work_stack_concat(old, sv(":"));
    if (code == 0) code = work_stack_concat(work_stack_top(), text);
    if (code == 0) code = env_write(env::relations, static_cast<std::uint16_t>(file - 1), work_stack_top());
  }
  work_stack_release(mark);
  return code;
}

std::uint16_t file_count() { return value_table_info(dict::file_table, 0); }

const FileDefinition* file_definition(std::uint16_t file) { return file_entry(file); }

const FieldDefinition* field_definition(std::uint16_t file, std::uint16_t field) {
  const FileDefinition* entry = file_entry(file);
  if (!entry || field == 0 || field > entry->field_count) return nullptr;
  return static_cast<const FieldDefinition*>(
      value_table_get(dict::field_table, static_cast<std::uint16_t>(entry->first_field + field - 1)));
}

// Searches the whole key table, because keys are appended in the order they are defined and one
// file's keys need not be adjacent.
const KeyDefinition* key_definition(std::uint16_t file, std::uint16_t key) {
  const FileDefinition* entry = file_entry(file);
  if (!entry || key == 0 || key > entry->key_count) return nullptr;
  std::uint16_t total = key_total();
  for (std::uint16_t i = 0; i < total; ++i) {
    auto* definition = static_cast<const KeyDefinition*>(value_table_get(dict::key_table, i));
    if (definition->file == file && definition->number == key) return definition;
  }
  return nullptr;
}

StringValue file_logical_name(std::uint16_t file) {
  if (!file_entry(file)) return sv("");
  return env_read(env::file_names, static_cast<std::uint16_t>(file - 1));
}

StringValue file_folder(std::uint16_t file) {
  if (!file_entry(file)) return sv("");
  return env_read(env::file_folders, static_cast<std::uint16_t>(file - 1));
}

StringValue file_relation_texts(std::uint16_t file) {
  if (!file_entry(file)) return sv("");
  return env_read(env::relations, static_cast<std::uint16_t>(file - 1));
}

StringValue field_name(std::uint16_t file, std::uint16_t field) {
  const FileDefinition* entry = file_entry(file);
  if (!entry || field == 0 || field > entry->field_count) return sv("");
  return env_read(env::field_names, static_cast<std::uint16_t>(entry->first_field + field - 1));
}

// Errors and unknown names both give 0, which is no valid file number. define_file accepts
// duplicate names; the lowest file number wins here.
std::uint16_t file_number_by_name(StringValue name) {
  if (string_value_code(name) != 0) return 0;
  StackMark mark = work_stack_mark();
  StringValue wanted = comparable_name(name);
  std::uint16_t found = 0;
  if (string_value_code(wanted) == 0) {
    std::uint16_t count = file_count();
    for (std::uint16_t file = 1; file <= count && !found; ++file) {
      StringValue stored = env_read(env::file_names, static_cast<std::uint16_t>(file - 1));
      if (stored.length == wanted.length && std::memcmp(stored.pointer, wanted.pointer, wanted.length) == 0)
        found = file;
    }
  }
  work_stack_release(mark);
  return found;
}

// Compares exact bytes, capitals included; of two fields with the same name, the first is found.
std::uint16_t field_number_by_name(std::uint16_t file, StringValue name) {
  const FileDefinition* entry = file_entry(file);
  if (!entry || string_value_code(name) != 0) return 0xFFFF;
  for (std::uint16_t field = 1; field <= entry->field_count; ++field) {
    StringValue stored = env_read(env::field_names, static_cast<std::uint16_t>(entry->first_field + field - 1));
    if (stored.length == name.length && std::memcmp(stored.pointer, name.pointer, name.length) == 0) return field;
  }
  return 0xFFFF;
}

// In "total{3}" the brace is at 5 and the length is 8, so the file part has 8 - 5 - 2 = 1
// character, "3", and the field part is "total".
FieldReference field_reference(StringValue text) {
  if (string_value_code(text) != 0) return FieldReference{string_value_code(text), 0, 0, 0xFFFF};
  std::uint16_t open = 0xFFFF;
  // Stops at the first opening brace; a closing brace before it makes the text malformed.
  for (std::uint16_t i = 0; i < text.length; ++i) {
    if (text.pointer[i] == '{') {
      open = i;
      break;
    }
    if (text.pointer[i] == '}') return malformed_reference(text);
  }
  // Once these tests pass, the closing brace lies behind the opening one, so the length
  // subtraction below cannot wrap.
  if (open == 0xFFFF || text.length < 2 || text.pointer[text.length - 1] != '}') return malformed_reference(text);
  StringValue file_part{text.pointer + open + 1, static_cast<std::uint16_t>(text.length - open - 2)};
  StringValue field_part{text.pointer, open};
  std::uint16_t file = 0;
  // The first character decides how the file part is read: nothing means the current file, a
  // letter a logical name, digits a number. A mixed text such as "3a" becomes file 0 and is
  // refused below.
  if (file_part.length == 0) {
    file = static_cast<std::uint16_t>(state_word_get(sysvar::cur_fil));
  } else if (is_letter(file_part.pointer[0])) {
    file = file_number_by_name(file_part);
  } else if (all_digits(file_part)) {
    std::uint32_t number = digits_value(file_part);
    // Clamped because a bare cast would turn 65537 into file 1; 65535 is above the file limit and
    // is refused.
    file = number > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(number);
  } else {
    file = 0;
  }
  // This error is returned without being reported, unlike the malformed and unknown-field cases.
  if (file == 0 || file > file_count()) return FieldReference{rc::file_out_of_bounds, file, 0, 0xFFFF};
  // The name is tried before the number, so a field named "12" takes precedence over field number
  // 12.
  std::uint16_t field = field_number_by_name(file, field_part);
  if (field == 0xFFFF) {
    if (!all_digits(field_part)) return FieldReference{report_field_error(rc::data_out_of_bounds, file, 0), file, 0, 0xFFFF};
    std::uint32_t number = digits_value(field_part);
    // Number 0 counts as a malformed reference, not as a field out of bounds.
    if (number == 0) return malformed_reference(text);
    if (number > file_entry(file)->field_count)
      return FieldReference{report_field_error(rc::data_out_of_bounds, file, static_cast<std::uint16_t>(number > 0xFFFF ? 0xFFFF : number)),
                            file, 0, 0xFFFF};
    field = static_cast<std::uint16_t>(number);
  }
  return FieldReference{0, file, field, static_cast<std::uint16_t>(file_entry(file)->first_field + field - 1)};
}

std::uint16_t field_offset(std::uint16_t file, std::uint16_t field) {
  const FieldDefinition* d = field_definition(file, field);
  return d ? d->offset : 0;
}

std::uint16_t field_width(std::uint16_t file, std::uint16_t field) {
  const FieldDefinition* d = field_definition(file, field);
  return d ? d->width : 0;
}

char field_type(std::uint16_t file, std::uint16_t field) {
  const FieldDefinition* d = field_definition(file, field);
  return d ? static_cast<char>(d->type) : '\0';
}

std::uint16_t record_length(std::uint16_t file) {
  const FileDefinition* entry = file_entry(file);
  return entry ? entry->record_length : 0;
}

std::uint16_t key_count(std::uint16_t file) {
  const FileDefinition* entry = file_entry(file);
  return entry ? entry->key_count : 0;
}

// With out null this just gives the count; otherwise out needs room for that many segments, at
// most dict::max_segments.
std::uint16_t key_segments(std::uint16_t file, std::uint16_t key, KeySegment* out) {
  const KeyDefinition* definition = key_definition(file, key);
  if (!definition) return 0;
  if (out) std::memcpy(out, definition->segments, sizeof(KeySegment) * definition->segment_count);
  return definition->segment_count;
}

std::uint16_t key_length(std::uint16_t file, std::uint16_t key) {
  const KeyDefinition* definition = key_definition(file, key);
  return definition ? definition->length : 0;
}

// The value has the key's full length whatever the record's length. With a record of 10 bytes, a
// segment at offset 8 of length 6 copies 2 bytes and adds 4 blanks.
void key_value_into(const KeyDefinition* key, const char* record, std::uint16_t length, char* out) {
  for (std::uint16_t s = 0; s < key->segment_count; ++s) {
    const KeySegment& segment = key->segments[s];
    // A segment starting at or past the record's end has nothing available; the test keeps the
    // unsigned difference from wrapping.
    std::uint16_t available = segment.offset < length ? static_cast<std::uint16_t>(length - segment.offset) : 0;
    std::uint16_t take = segment.length < available ? segment.length : available;
    if (take) std::memcpy(out, record + segment.offset, take);
    if (take < segment.length) std::memset(out + take, ' ', segment.length - take);
    out += segment.length;
  }
}

// An error value passed as the record comes back unchanged. On success the value stays on top of
// the work stack, for the caller to release.
StringValue key_value(std::uint16_t file, std::uint16_t key, StringValue record) {
  if (string_value_code(record) != 0) return record;
  const KeyDefinition* definition = key_definition(file, key);
  if (!definition) return string_value_error(rc::data_out_of_bounds);
  if (work_stack_alloc(definition->length, 0xFF) != 0) return string_value_error(rc::out_of_memory);
  StringValue out = work_stack_top();
  key_value_into(definition, record.pointer, record.length, const_cast<char*>(out.pointer));
  return out;
}

StringValue data_file_path(std::uint16_t file, std::uint16_t kind) {
  if (!file_entry(file)) return string_value_error(rc::data_out_of_bounds);
  StackMark mark = work_stack_mark();
  StringValue name = file_logical_name(file);
  if (kind == dict::kind_name) return work_stack_return(mark, name);
  std::uint16_t compat = static_cast<std::uint16_t>(state_word_get(sysvar::compat));
  if (kind == dict::kind_temporary) {
    StringValue path = temp_file_path(name);
    if (string_value_code(path) != 0) return work_stack_return(mark, path);
    // The temporary path is also pushed on the aux group. It uses the full logical name, since the
    // cut to 8 characters comes later.
    env_push(env::aux, path);
    return work_stack_return(mark, path);
  }
  // Two compat bits change the path: 8 cuts the name to 8 characters ("customers" becomes
  // "customer"), and 2 turns the index kind into kind_index_compat, hence another extension.
  if ((compat & 8) && name.length > 8) name.length = 8;
  if (kind == dict::kind_index && (compat & 2)) kind = dict::kind_index_compat;
  StringValue extension = file_kind_name(kind);
  StringValue folder = file_folder(file);
  // Copy the folder and name first: the environment store may move while the path is built.
  if (work_stack_concat(folder, sv("")) != 0) return work_stack_return(mark, string_value_error(rc::out_of_memory));
  StringValue folder_copy = work_stack_top();
  if (work_stack_concat(name, sv("")) != 0) return work_stack_return(mark, string_value_error(rc::out_of_memory));
  StringValue name_copy = work_stack_top();
  StringValue joined = join_path(folder_copy, name_copy);
  if (string_value_code(joined) != 0) return work_stack_return(mark, joined);
  if (work_stack_concat(joined, sv(".")) != 0 || work_stack_concat(work_stack_top(), extension) != 0)
    return work_stack_return(mark, string_value_error(rc::out_of_memory));
  return work_stack_return(mark, work_stack_top());
}

// Returns code whatever happens, so callers can report and return in one expression.
ResultCode report_field_error(ResultCode code, std::uint16_t file, std::uint16_t field) {
  StackMark mark = work_stack_mark();
  StringValue detail = string_value_format(64, "(File:%u, Field:%u)", static_cast<unsigned>(file), static_cast<unsigned>(field));
  if (string_value_code(detail) == 0) report_error(code, detail, 0);
  work_stack_release(mark);
  return code;
}

// Field 0 passes for a defined file, whereas field_definition gives null for it.
ResultCode check_file_field(std::uint16_t file, std::uint16_t field) {
  const FileDefinition* entry = file_entry(file);
  if (!entry || field > entry->field_count) return report_field_error(rc::data_out_of_bounds, file, field);
  return 0;
}

bool record_fits_fields(std::uint16_t file, const char* bytes, std::uint16_t length) {
  const FileDefinition* definition = file_definition(file);
  // Without a definition there is nothing to contradict the record, so it is accepted.
  if (!definition) return true;
  for (std::uint16_t field = 1; field <= definition->field_count; ++field) {
    const char type = field_type(file, field);
    // Skips the types that are neither N, L nor a character from '0' up to just before 'A'.
    if (type != 'N' && type != 'L' && (type >= 'A' || type < '0')) continue;
    const std::uint16_t offset = field_offset(file, field), width = field_width(file, field);
    // A short record is checked as far as it goes, and a field wholly past its end passes. The
    // zero byte needs its own test because strchr also finds the terminator and would accept it.
    for (std::uint16_t i = offset; i < offset + width && i < length; ++i)
      if (bytes[i] == 0 || !std::strchr(" 0123456789+-.,", bytes[i])) return false;
  }
  return true;
}
