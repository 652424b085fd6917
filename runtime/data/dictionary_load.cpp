/*
 * Reads the dictionary file of a two-character prefix and then its relations file, and turns each
 * line into a file, field, key or relation definition. load_dictionary starts load_one, which
 * finds and opens one file and passes its lines to dictionary_load_line, where the two-digit
 * number at the start of a line picks the handler. An include line calls load_one again one level
 * deeper, so these functions recurse through each other. DictionaryLoadState carries the file base
 * from line to line. Key and relation lines are refused unless their file is already defined, so
 * file lines must come first.
 */
#include "runtime/data/dictionary_load.h"

#include <cstring>
#include <string>

#include "platform/fs/display_path.h"

#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/file_channel.h"
#include "runtime/startup/path_files.h"

// Picked by position: load_one takes item 1 as the dictionary and item 2 as the relations, so the
// first two must keep their places.
const char kDictionaryFileNames[] = "DICC.DAT,REL.DAT,RELUP.DAT,RELUPSQL.DAT,MENU.PPN";

namespace {

// Longer lines are cut to this length before parsing, not refused.
constexpr std::uint16_t kMaxLineLength = 512;
// An include found at depth 8 is refused, which also ends a dictionary that includes itself.
constexpr std::uint16_t kMaxIncludeDepth = 8;

// A run of characters read as a number, each non-digit counting as the digit 0.
std::uint32_t fixed_number(StringValue line, std::uint16_t start, std::uint16_t count) {
  std::uint32_t value = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t at = static_cast<std::uint16_t>(start + i);
    // Positions past the end read as 0 as well, so "7" read with a count of 2 gives 70 and "1 3"
    // with a count of 3 gives 103.
    char c = at < line.length ? line.pointer[at] : '0';
    value = value * 10 + ((c >= '0' && c <= '9') ? static_cast<std::uint32_t>(c - '0') : 0);
  }
  return value;
}

bool contains(StringValue text, char c) { return std::memchr(text.pointer, c, text.length) != nullptr; }

// A missing c gives a null pointer, while c as the last character gives an empty text with a
// pointer; the callers tell the two apart.
StringValue after_first(StringValue text, char c) {
  const void* at = std::memchr(text.pointer, c, text.length);
  if (!at) return StringValue{nullptr, 0};
  std::uint16_t offset = static_cast<std::uint16_t>(static_cast<const char*>(at) - text.pointer + 1);
  return StringValue{text.pointer + offset, static_cast<std::uint16_t>(text.length - offset)};
}

// Item n (1-based) of a plain "*"-separated text.
StringValue star_item(StringValue line, std::uint16_t n) {
  // For "01*AB$*02NAME" item 2 is "AB$" and item 3 is "02NAME". A missing item is an empty text at
  // the end of the line, not a null one.
  std::uint16_t start = 0;
  for (std::uint16_t item = 1; item < n; ++item) {
    const void* at = std::memchr(line.pointer + start, '*', line.length - start);
    if (!at) return StringValue{line.pointer + line.length, 0};
    start = static_cast<std::uint16_t>(static_cast<const char*>(at) - line.pointer + 1);
  }
  const void* end = std::memchr(line.pointer + start, '*', line.length - start);
  std::uint16_t stop = end ? static_cast<std::uint16_t>(static_cast<const char*>(end) - line.pointer) : line.length;
  return StringValue{line.pointer + start, static_cast<std::uint16_t>(stop - start)};
}

ResultCode load_one(StringValue folders, StringValue prefix, std::uint16_t which, std::uint16_t base,
                    std::uint16_t depth, bool* found);

// Item 2 is the folder and item 3 a two-digit kind followed by the name: "01*DATA*05CLI" defines
// kind 5, name "CLI", folder "DATA". A "$" in the folder makes the line an include instead.
ResultCode handle_file_line(StringValue line, DictionaryLoadState* state) {
  StringValue folder = text_trim(star_item(line, 2), trim::right);
  StringValue third = star_item(line, 3);
  StringValue name = text_trim(string_value_slice(third, 2, 0xFFFF), trim::right);
  if (contains(folder, '$')) {
    // An include: the dictionary of the application whose prefix begins the name item.
    StringValue include_name = text_trim(third, trim::right);
    // The two kind digits are optional on an include: "05AB" and "AB" both give the prefix "AB".
    if (include_name.length >= 2 && include_name.pointer[0] >= '0' && include_name.pointer[0] <= '9' &&
        include_name.pointer[1] >= '0' && include_name.pointer[1] <= '9')
      include_name = name;
    if (include_name.length < 2 || state->depth >= kMaxIncludeDepth) return rc::data_error;
    StringValue prefix{include_name.pointer, 2};
    // The included files are addressed from the files defined before them.
    bool found = false;
    // With 3 files defined so far, a line of type 31 in the included dictionary addresses file 3 +
    // 0 + 1 = 4.
    std::uint16_t first = file_count();
    auto depth = static_cast<std::uint16_t>(state->depth + 1);
    ResultCode code = load_one(state->folders, prefix, 1, first, depth, &found);
    // The relations need the same base as their dictionary, so it was taken before the dictionary
    // raised the file count.
    if (code == 0) code = load_one(state->folders, prefix, 2, first, depth, &found);
    if (code != 0) return code;
    std::uint16_t count = file_count();
    // If the include leaves 5 files, the base becomes 4: type 31 in the rest of this file then
    // means file 5, the last one included, and type 32 means file 6.
    state->base = count > 0 ? static_cast<std::uint16_t>(count - 1) : 0;
    return 0;
  }
  std::uint8_t kind = static_cast<std::uint8_t>(fixed_number(third, 0, 2));
  return define_file(kind, name, folder);
}

ResultCode handle_field_line(StringValue line) {
  // A width that is not three digits, or a type letter the runtime does not know, would give a
  // field nothing can show or store: the line is refused before anything of it is defined.
  if (dictionary_field_line_fault(line) != field_line_fault::none) return rc::data_error;
  std::uint16_t width = static_cast<std::uint16_t>(fixed_number(line, 9, 3));
  // A line that ends before this column gets a blank type, which the check above accepts.
  char type = line.length > 13 ? line.pointer[13] : ' ';
  StringValue name = text_trim(string_value_slice(line, 14, 0xFFFF), trim::right);
  return define_field(name, width, type);
}

// Each group after "<" is a four-digit start and a three-digit length. "<00010050006003>" gives
// the segments {0, 5} and {5, 3}.
ResultCode handle_key_line(StringValue line, std::uint16_t file) {
  StringValue groups = after_first(line, '<');
  KeySegment segments[dict::max_segments];
  std::uint16_t count = 0;
  if (groups.pointer && groups.length > 0) {
    // It is dropped whatever it is, so "<0001005" without a closing character keeps 6 characters,
    // too few for a group, and the line is refused.
    std::uint16_t usable = static_cast<std::uint16_t>(groups.length - 1);  // the last character closes the line
    for (std::uint16_t at = 0; count < dict::max_segments && at + 7 <= usable; at = static_cast<std::uint16_t>(at + 7)) {
      std::uint32_t start = fixed_number(groups, at, 4);
      std::uint32_t length = fixed_number(groups, static_cast<std::uint16_t>(at + 4), 3);
      // Starts count from 1 in the file and from 0 in a segment, so a start of 0 would wrap to
      // 65535. A group of blanks also reads as 0 and ends here.
      if (start == 0) return rc::data_error;
      segments[count++] = KeySegment{static_cast<std::uint16_t>(start - 1), static_cast<std::uint16_t>(length)};
    }
  }
  // A single segment may have length 0, but the key as a whole may not.
  std::uint32_t total = 0;
  for (std::uint16_t i = 0; i < count; ++i) total += segments[i].length;
  if (!file_definition(file) || count == 0 || total == 0) return rc::data_error;
  return define_key(file, segments, count);
}

ResultCode handle_relation_line(StringValue line, std::uint16_t file) {
  if (!file_definition(file)) return rc::bad_file_number;
  StringValue text = after_first(line, ':');
  // A relation line without ":" is accepted and adds nothing.
  if (!text.pointer) return 0;
  return add_relation_text(file, text);
}

ResultCode load_one(StringValue folders, StringValue prefix, std::uint16_t which, std::uint16_t base,
                    std::uint16_t depth, bool* found) {
  StackMark mark = work_stack_mark();
  *found = false;
  if (work_stack_concat(prefix, list_item(sv(kDictionaryFileNames), ',', which)) != 0) return rc::out_of_memory;
  // This text must stay on the work stack until the end, because the error details below still use
  // it.
  StringValue file_name = work_stack_top();
  StringValue path = find_in_folders(folders, file_name);
  if (string_value_code(path) != 0 || path.length == 0) {
    ResultCode code = 0;
    // Only the dictionary has to exist; a missing relations file returns 0 and the load goes on.
    if (which == 1) {
      code = record_error(1, origin::data_file, rc::file_not_found, rc::file_not_found);
      // The folders as the user wrote them, not in the runtime's own form.
      const std::string shown = fs_display_path(sv_view(folders));
      StringValue detail = string_value_format(1024, "%.*s [%.*s]", file_name.length, file_name.pointer,
                                               static_cast<int>(shown.size()), shown.data());
      if (string_value_code(detail) == 0) report_error(code, detail, 0);
    }
    work_stack_release(mark);
    return code;
  }
  *found = true;
  std::uint16_t channel = file_open(path, file_mode::read_only);
  if (channel >= kFileChannelCount) {
    work_stack_release(mark);
    // A value outside the channel range is the reason the open failed, returned as the code except
    // for 0xFFFF.
    return channel == 0xFFFF ? rc::file_not_found : channel;
  }
  // Each file starts from the base it was given, so a base moved by an include in the dictionary
  // does not carry over to the relations file.
  DictionaryLoadState state{base, 0, depth, folders};
  ResultCode code = 0;
  // Taken after the file name and path, so releasing to it after each line frees only what that
  // line pushed.
  StackMark line_mark = work_stack_mark();
  std::uint32_t line_number = 0;
  while (code == 0) {
    StringValue line = file_read_line_value(channel);
    if (string_value_code(line) != 0) break;
    ++line_number;
    if (line.length > kMaxLineLength) line.length = kMaxLineLength;
    code = dictionary_load_line(line, &state);
    work_stack_release(line_mark);
  }
  file_close(channel);
  // When an included file fails, the code passes up through each enclosing load_one, which adds
  // its own file and line, so the detail leads from the failing line out to the include lines.
  if (result_is_error(code)) {
    // The line that ended the load, after whatever detail its definition gave.
    record_error(1, origin::data_file, code, code);
    StringValue where = string_value_format(1024, "%.*s:%u", file_name.length, file_name.pointer,
                                            static_cast<unsigned>(line_number));
    // Start-up loads the dictionary a second time from the application folder: named once.
    if (string_value_code(where) == 0 && sv_view(error_detail_text()).find(sv_view(where)) == std::string_view::npos)
      report_error(code, where, 1);
  }
  // Runs once a dictionary has loaded without error and before its relations are read, for an
  // included dictionary too.
  if (code == 0 && which == 1) dictionary_complete_keys();
  work_stack_release(mark);
  return code;
}

}  // namespace

const char kFieldTypeLetters[] = "ABCDFLNPV0123456789";

std::uint16_t dictionary_field_line_fault(StringValue line) {
  // This must come first, because the loop below reads columns 9 to 11 without a length check.
  if (line.length < 12) return field_line_fault::width;
  for (std::uint16_t at = 9; at < 12; ++at)
    if (line.pointer[at] < '0' || line.pointer[at] > '9') return field_line_fault::width;
  if (fixed_number(line, 9, 3) == 0) return field_line_fault::width;
  // A character below "A" (a blank, a missing column) counts as a number where values are shown
  // and typed, so only a letter outside the list is unknown.
  const unsigned char type = line.length > 13 ? static_cast<unsigned char>(line.pointer[13]) : ' ';
  // NUL is below "A" and would otherwise pass as a number type.
  if (type == '\0') return field_line_fault::type;
  // The character is unsigned, so bytes from 128 up count as above "A" and are refused, as
  // lower-case letters are.
  if (type >= 'A' && std::strchr(kFieldTypeLetters, type) == nullptr) return field_line_fault::type;
  return field_line_fault::none;
}

ResultCode dictionary_load_line(StringValue line, DictionaryLoadState* state) {
  if (string_value_code(line) != 0) return string_value_code(line);
  if (text_trim(line, trim::both).length == 0) return 0;  // blank lines carry nothing
  std::int32_t type = static_cast<std::int32_t>(fixed_number(line, 0, 2));
  // Type 31 gives category 1 and r 0; type 62 gives category 2 and r 1, the second file after the
  // base.
  std::int32_t category = (type - 1) / 30;  // truncated: types 00 to 30 are category 0
  std::int32_t r = (type - 1) - 30 * category;
  state->last_category = static_cast<std::uint16_t>(category);
  switch (category) {
    case 0:
      // A "*" anywhere in the line, even in a field's name, makes it a file line.
      return contains(line, '*') ? handle_file_line(line, state) : handle_field_line(line);
    case 1:
      return handle_key_line(line, static_cast<std::uint16_t>(state->base + r + 1));
    case 2:
      return handle_relation_line(line, static_cast<std::uint16_t>(state->base + r + 1));
    default:
      // Types 91 to 99 are skipped without an error.
      return 0;
  }
}

ResultCode load_dictionary(StringValue folders, StringValue prefix, StringValue default_folder) {
  if (string_value_code(folders) != 0) folders = sv("");
  // Only the first two characters of the prefix are used, so a longer one is accepted.
  if (string_value_code(prefix) != 0 || prefix.length < 2) return rc::data_error;
  StackMark mark = work_stack_mark();
  // Keep the folder list on the work stack: it may point into the environment store.
  if (work_stack_push(folders) != 0) return rc::out_of_memory;
  folders = work_stack_top();
  dictionary_set_default_folder(default_folder);
  bool found = false;
  ResultCode code = load_one(folders, StringValue{prefix.pointer, 2}, 1, 0, 0, &found);
  // The relations come second because their lines are refused for files not yet defined.
  if (code == 0) code = load_one(folders, StringValue{prefix.pointer, 2}, 2, 0, 0, &found);
  work_stack_release(mark);
  return code;
}

