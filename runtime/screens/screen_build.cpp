// Building screen records. The record's pool block (owner screens) holds, one after the other, the field
// records, the option text and the definition text; the record's StringValues point into it and live
// as long as the record. A record that cannot be built leaves nothing behind.
#include "runtime/screens/screen_build.h"

#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/option_scan.h"
#include "runtime/core/text_compare.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/expr/variables.h"
#include "runtime/screens/form_table.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/win/text_grid.h"

namespace {

constexpr std::uint16_t kUpdateRelationsGroup = 7;
// Kept in 32 bits so that the running sum compared with it cannot wrap; offsets up to this limit
// still fit the 16-bit value_offset.
constexpr std::uint32_t kMaxValuesWidth = 16384;
// This table and kListFlags share one index, the field_list constants, so an entry added or moved
// in one must be added or moved in the other.
const char* const kFieldLists[field_list::count] = {"FD$", "ASSIGN$", "ALARM$", "PERFORM$", "UPDFIELDS$", "WINDOWS$"};
const std::uint16_t kListFlags[field_list::count] = {0, field_flag::assigned, field_flag::alarm, field_flag::perform,
                                                     field_flag::update, field_flag::windows};

bool same_nocase(StringValue a, StringValue b) {
  if (a.length != b.length) return false;
  for (std::uint16_t i = 0; i < a.length; ++i)
    if (ascii_upper(a.pointer[i]) != ascii_upper(b.pointer[i])) return false;
  return true;
}

// The value span of an option in options, without enclosing quotes; false when absent.
bool option_span(StringValue options, const char* name, TextSpan* span) {
  if (option_locate(options, sv(name), false, span) != 0) return false;
  if (span->length >= 2) {
    char q = options.pointer[span->offset];
    // Quotes go only when both ends carry the same one: a five-character value at offset 8 with
    // quotes around it becomes offset 9, length 3. A lone quote character stays as it is.
    if ((q == '\'' || q == '"') && options.pointer[span->offset + span->length - 1] == q) {
      ++span->offset;
      span->length = static_cast<std::uint16_t>(span->length - 2);
    }
  }
  return true;
}

// Nothing is copied: the result points into text and lives no longer than it does.
StringValue span_text(StringValue text, TextSpan span) { return StringValue{text.pointer + span.offset, span.length}; }

// Item n of a list option as a span of the option text (length 0: empty or absent).
TextSpan list_option_item(StringValue options, const char* name, std::uint16_t n) {
  TextSpan value{0, 0};
  if (!option_span(options, name, &value)) return TextSpan{0, 0};
  TextSpan item = list_item_span(span_text(options, value), ',', n);
  // The item's offset counts from the start of the value, so the value's own offset is added to
  // make it count from the start of options. With the value 10,20 at offset 9, item 2 is at 3 in
  // the value and comes back as offset 12, length 2.
  return TextSpan{static_cast<std::uint16_t>(value.offset + item.offset), item.length};
}

// The value of a screen parameter: the option text, else a variable of the same name (without "%").
StringValue parameter(StringValue options, const char* name) {
  TextSpan span{0, 0};
  // An option that is present wins over the variable, even with an empty value.
  if (option_span(options, name, &span)) return span_text(options, span);
  std::size_t length = std::strlen(name);
  if (length && name[length - 1] == '%') {
    VariableRef ref = variable_lookup(StringValue{name, static_cast<std::uint16_t>(length - 1)});
    if (ref.index == 0xFFFF) return sv("");
    return string_value_format(12, "%d", state_word_get(ref.index));
  }
  // A name without "%" must belong to a text variable; another kind counts as absent and gives an
  // empty text.
  VariableRef ref = variable_lookup(sv(name));
  if (ref.index == 0xFFFF || ref.kind != var_kind::text) return sv("");
  return text_variable_get(ref.index);
}

std::int16_t int_parameter(StringValue options, const char* name) { return text_to_int(parameter(options, name)); }

// Position (1-based) of a screen variable in a comma list, compared without case; 0 when absent.
std::uint16_t position_in(StringValue list, StringValue name) {
  std::uint32_t cursor = 0;
  StringValue item;
  std::uint16_t n = 0;
  while (list.length && list_item_next(list, ',', &cursor, &item)) {
    ++n;
    // With a name listed twice the first position counts.
    if (same_nocase(text_trim(item, trim::both), name)) return n;
  }
  return 0;
}

// A data file named by a number or a logical name.
std::uint16_t file_by_text(StringValue text) {
  text = text_trim(text, trim::both);
  if (!text.length) return 0;
  // A leading digit decides for a number, so a logical name that starts with one is never looked
  // up. A number of 0 or less means no file.
  if (text.pointer[0] >= '0' && text.pointer[0] <= '9') {
    std::int16_t n = text_to_int(text);
    return n > 0 ? static_cast<std::uint16_t>(n) : 0;
  }
  return file_number_by_name(text);
}

// The lookups at the end of the file go through the current screen, so switch_form must have made
// the right form current first; build_screen works on its own record instead.
ScreenRecord* current_record() { return screen_record_get(current_screen()); }

}  // namespace

// Gives every field a variable name and puts the full list in front of the given options, which
// follow unchanged after a ":". For three fields with FD$ "NAME$", field 2 of type A and field 3
// of a type outside ABCDF, the new list is NAME$,_SCRF2$,_SCRF3#.
StringValue complete_field_variables(StringValue options, const FieldRecord* fields, std::uint16_t count) {
  StackMark mark = work_stack_mark();
  StringValue given = option_value(options, sv("FD$"), option_mode::unquoted);
  // An error value from the lookup is treated like a missing FD$, so all names are then generated.
  if (string_value_code(given)) given = sv("");
  StringValue list = work_stack_fill(0, ' ');
  for (std::uint16_t i = 1; i <= count; ++i) {
    StringValue item = text_trim(list_item(given, ',', i), trim::both);
    StringValue name = item;
    if (!item.length) {
      // strchr also finds the terminating zero, so a field with type 0 would pass as text without
      // the second test.
      bool text = std::strchr("ABCDF", fields[i - 1].type) != nullptr && fields[i - 1].type;
      name = string_value_format(16, text ? "_SCRF%u$" : "_SCRF%u#", static_cast<unsigned>(i));
    }
    list = i == 1 ? name : text_join(list, sv(","), name);
    if (string_value_code(list)) return work_stack_return(mark, list);
  }
  StringValue result = string_value_format(0xFFF0, "FD$=\"%.*s\"%s%.*s", list.length, list.pointer,
                                           options.length ? ":" : "", options.length, options.pointer);
  return work_stack_return(mark, result);
}

// Creates the record, copies fields and texts into its block, then resolves the options field by
// field. The number reaches *screen only at the end, so a caller that gets an error sees kNoForm.
// The caller's field array is not changed; the adjustments go to the copy.
ResultCode build_screen(const FieldRecord* fields, std::uint16_t count, StringValue definition, StringValue options,
                        StringValue key, std::uint16_t* screen) {
  StackMark mark = work_stack_mark();
  *screen = kNoForm;
  if (count > kMaxFormFields) return rc::out_of_bounds;
  StringValue completed = complete_field_variables(options, fields, count);
  if (string_value_code(completed)) {
    work_stack_release(mark);
    return string_value_code(completed);
  }
  std::uint16_t attributes = screen_attribute_count();
  std::uint16_t key_map = static_cast<std::uint16_t>(int_parameter(completed, "KEYMAP%") ? 1 : 0);
  std::uint16_t number = screen_record_create(attributes, key_map);
  ScreenRecord* record = screen_record_get(number);
  if (!record) {
    work_stack_release(mark);
    return rc::out_of_memory;
  }
  // The two extra bytes leave one spare byte after each text: with 100 characters of options the
  // definition starts at 101 of the text area.
  std::uint32_t size = static_cast<std::uint32_t>(count) * sizeof(FieldRecord) + completed.length + definition.length + 2;
  void* block = pool_alloc(owner::screens, size);
  record = screen_record_get(number);
  if (!block) {
    // screen_record_release refuses a record that is in use, so the count is cleared before giving
    // up the record.
    record->references = 0;
    screen_record_release(number);
    work_stack_release(mark);
    return rc::out_of_memory;
  }
  record->block = block;
  record->fields = static_cast<FieldRecord*>(block);
  if (count) std::memcpy(record->fields, fields, count * sizeof(FieldRecord));
  char* texts = static_cast<char*>(block) + count * sizeof(FieldRecord);
  std::memcpy(texts, completed.pointer, completed.length);
  record->options = StringValue{texts, completed.length};
  std::memcpy(texts + completed.length + 1, definition.pointer, definition.length);
  record->definition = StringValue{texts + completed.length + 1, definition.length};
  record->field_count = count;
  // A key is cut to 11 characters, which leaves room for the closing zero.
  std::uint16_t key_length = key.length < sizeof record->key - 1 ? key.length : sizeof record->key - 1;
  std::memcpy(record->key, key.pointer, key_length);
  record->key[key_length] = 0;
  // From here on the options are read from the record's own copy, because the spans stored below
  // are offsets into that text and must outlast the work stack.
  StringValue opts = record->options;

  // Screen-wide parameters.
  std::uint16_t main_file = static_cast<std::uint16_t>(file_by_text(span_text(opts, list_option_item(opts, "FILEDEF$", static_cast<std::uint16_t>(count + 1)))));
  // The item after the last field's names the main file, item 4 for three fields. A number above
  // dict::max_files counts as none, also because the record keeps it in 8 bits.
  record->main_file = static_cast<std::uint8_t>(main_file <= dict::max_files ? main_file : 0);
  std::int16_t begin = int_parameter(opts, "BEGINFLD%");
  record->type_field = static_cast<std::uint16_t>(begin > 1 ? begin - 1 : 0);
  record->group7_mark = env_count(kUpdateRelationsGroup);
  record->index_flags = static_cast<std::uint8_t>((int_parameter(opts, "UNICNDX%") ? 1 : 0) | (int_parameter(opts, "AUTONDX%") ? 2 : 0));
  option_span(opts, "SET$", &record->set_option);
  record->check_option = list_option_item(opts, "IK$(1)", 1);
  option_span(opts, "RELOPT%", &record->relopt_option);
  StringValue fd = parameter(opts, "FD$");
  StringValue bounds = parameter(opts, "BOUNDS$");
  if (bounds.length) {
    record->first_bound = position_in(fd, text_trim(list_item(bounds, ',', 1), trim::both));
    record->last_bound = position_in(fd, text_trim(list_item(bounds, ',', 2), trim::both));
    // The range needs both ends: if either name is not in FD$, both become 0 and no range applies.
    if (!record->first_bound || !record->last_bound) record->first_bound = record->last_bound = 0;
  }
  StringValue edit = parameter(opts, "EDIT$");
  StringValue noedit = parameter(opts, "NOEDIT$");
  StringValue hidden = parameter(opts, "HIDDEN$");
  TextSpan perform_span{0, 0};
  // Only the presence of PERFORM$ matters here: a field for which it has no item still gets no
  // option of its own below.
  bool has_perform = option_locate(opts, sv("PERFORM$"), false, &perform_span) == 0;
  TextGrid grid = get_text_grid();
  std::uint16_t offset = 0;

  for (std::uint16_t i = 1; i <= count; ++i) {
    FieldRecord& f = record->fields[i - 1];
    for (std::uint16_t l = 0; l < field_list::count; ++l) {
      f.list[l] = list_option_item(opts, kFieldLists[l], i);
      // Flags are only added, so those already set in the given field record stay. List 0, FD$, is
      // left out because it stands for no flag.
      if (l && f.list[l].length) f.flags |= kListFlags[l];
    }
    StringValue variable = text_trim(span_text(opts, f.list[field_list::fd]), trim::both);
    if (!has_perform) {
      // An option named after the field's variable with "$" appended: its PERFORM$ and UPDFIELDS$.
      StackMark inner = work_stack_mark();
      StringValue name = string_value_format(80, "%.*s$", variable.length, variable.pointer);
      TextSpan own{0, 0};
      // For the variable CITY$ the option looked for is CITY$$. Its whole value, not one list
      // item, then serves as both the PERFORM$ and the UPDFIELDS$ entry.
      if (!string_value_code(name) && option_span(opts, work_stack_cstring(name), &own) && own.length) {
        f.list[field_list::perform] = own;
        f.list[field_list::update] = own;
        f.flags |= field_flag::perform | field_flag::update;
      }
      work_stack_release(inner);
    }
    std::int16_t width = text_to_int(span_text(opts, list_option_item(opts, "WIDTHS$", i)));
    // A width of 0 or less keeps the length from the definition. Only length changes; the space in
    // the value buffer follows display_width.
    if (width > 0) f.length = static_cast<std::uint16_t>(width);
    StringValue type = text_trim(span_text(opts, list_option_item(opts, "TYPES$", i)), trim::both);
    if (type.length) f.type = type.pointer[0];
    if (text_to_int(span_text(opts, list_option_item(opts, "CLEAR$", i))) == 0) f.flags |= field_flag::no_clear;
    // Binding: FILEDEF$ item «file;field», else the main file's field named like the variable.
    StringValue def = text_trim(span_text(opts, list_option_item(opts, "FILEDEF$", i)), trim::both);
    if (def.length) {
      // The item 2;5 binds to field 5 of file 2, while a second part that does not start with a
      // digit is looked up as a field name.
      std::uint16_t file = file_by_text(list_item(def, ';', 1));
      StringValue field_text = text_trim(list_item(def, ';', 2), trim::both);
      std::uint16_t field = field_text.length && field_text.pointer[0] >= '0' && field_text.pointer[0] <= '9'
                                ? static_cast<std::uint16_t>(text_to_int(field_text))
                                : field_number_by_name(file, field_text);
      // The binding is made only if the dictionary knows the field; otherwise the field keeps the
      // binding state it came with.
      if (field_definition(file, field)) {
        f.file = static_cast<std::uint8_t>(file);
        f.file_field = field;
        f.flags |= field_flag::bound;
      }
    } else if (record->main_file && !(f.flags & field_flag::bound)) {
      std::uint16_t field = field_number_by_name(record->main_file, variable);
      if (field != 0xFFFF && field_definition(record->main_file, field)) {
        f.file = record->main_file;
        f.file_field = field;
        f.flags |= field_flag::bound;
        // The dictionary's width and type A replace what WIDTHS$ and TYPES$ set above, so this
        // step has to come after them.
        f.type = 'A';
        field_widths('A', field_width(record->main_file, field), &f.display_width, &f.input_length);
        f.length = f.input_length;
      }
    }
    if ((f.flags & field_flag::bound) && f.file == record->main_file && record->main_file) f.flags |= field_flag::main_file;
    // The first match decides: hidden, then not editable (NOEDIT$ or a field of another file),
    // then the place in EDIT$, then screen order. With EDIT$ "B$,A$" the field B$ gets 1, A$ gets
    // 2 and a field not listed gets 0, which leaves it not editable.
    if (position_in(hidden, variable)) {
      f.edit_order = kHiddenField;
    } else if (position_in(noedit, variable) || ((f.flags & field_flag::bound) && f.file != record->main_file)) {
      f.edit_order = 0;
    } else if (edit.length) {
      f.edit_order = position_in(edit, variable);
    } else {
      f.edit_order = i;
    }
    if (f.edit_order && f.edit_order != kHiddenField) f.flags |= field_flag::editable;
    if (grid.columns > 0 && f.column <= grid.columns) {
      // Columns count from 1, so on 80 columns a field at column 71 has room for 10 characters and
      // a longer one is cut.
      std::uint16_t room = static_cast<std::uint16_t>(grid.columns - f.column + 1);
      if (f.length > room) f.length = room;
    }
    f.value_offset = offset;
    // Tested before the offset grows, so a total of exactly kMaxValuesWidth still passes. Display
    // widths of 10, 5 and 8 give the offsets 0, 10 and 15 and a total of 23.
    if (static_cast<std::uint32_t>(offset) + f.display_width > kMaxValuesWidth) {
      // The value buffers of a form hold at most kMaxValuesWidth bytes.
      record->references = 0;
      screen_record_release(number);
      work_stack_release(mark);
      return report_error(rc::out_of_bounds, sv("WIDTHS"), 0);
    }
    offset = static_cast<std::uint16_t>(offset + f.display_width);
  }
  record->values_width = offset;
  *screen = number;
  work_stack_release(mark);
  return 0;
}

std::uint16_t find_screen_by_key(StringValue key) {
  std::uint16_t count = value_table_info(kScreenTable, 0);
  // Searches from the highest number down, so of several records with the same key the
  // highest-numbered one is found. Records without a block, made by screen_record_create alone,
  // are passed over.
  for (std::uint16_t i = count; i-- > 0;) {
    ScreenRecord* record = screen_record_get(i);
    if (record && record->block && std::strlen(record->key) == key.length && std::memcmp(record->key, key.pointer, key.length) == 0)
      return i;
  }
  return kNoForm;
}

StringValue screen_field_list_item(std::uint16_t n, std::uint16_t which) {
  ScreenRecord* record = current_record();
  FieldRecord* f = field_record(n);
  if (!record || !f || which >= field_list::count) return sv("");
  // The text lies in the record's block, so it must not be used after the screen record is
  // released.
  return span_text(record->options, f->list[which]);
}

StringValue screen_option(StringValue name) {
  ScreenRecord* record = current_record();
  if (!record || !record->block) return sv("");
  StackMark mark = work_stack_mark();
  const char* c_name = work_stack_cstring(name);
  TextSpan span{0, 0};
  bool found = option_span(record->options, c_name, &span);
  // The zero-terminated name may go now, since the span refers to the record's option text and not
  // to the work stack.
  work_stack_release(mark);
  return found ? span_text(record->options, span) : sv("");
}

StringValue field_variable(std::uint16_t n) { return text_trim(screen_field_list_item(n, field_list::fd), trim::both); }

std::uint16_t field_by_variable(StringValue name) {
  ScreenRecord* record = current_record();
  if (!record || !record->block) return 0;
  for (std::uint16_t n = 1; n <= record->field_count; ++n)
    if (same_nocase(field_variable(n), text_trim(name, trim::both))) return n;
  return 0;
}

FieldRecord* field_record(std::uint16_t n) {
  ScreenRecord* record = current_record();
  // Field numbers start at 1; 0, a number past the last field or no current screen gives null,
  // which callers use to test whether a number is a field.
  if (!record || !record->fields || n == 0 || n > record->field_count) return nullptr;
  return &record->fields[n - 1];
}

std::uint16_t screen_field_count() {
  ScreenRecord* record = current_record();
  return record ? record->field_count : 0;
}
