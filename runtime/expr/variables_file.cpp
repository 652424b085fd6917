// Saved settings files: reading and running them, writing variables back safely.
#include "runtime/expr/variables_file.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/fs/file_replace.h"
#include "platform/fs/file_system.h"
#include "platform/text/encoding.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/expression_lexer.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/path_text.h"

namespace {

// Reads and writes settings files, which are texts of NAME=value assignments. variables_load joins
// the file's lines with ";" and executes them as one expression text. variables_save puts the
// requested assignments in front, keeps the other assignments of the old file, replaces the file
// and loads it again, so that the running variables follow what was written. The new content is
// complete before the target is touched, so an item that fails leaves the file as it was.
bool has_folder(std::string_view name) {
  return name.find_first_of("\\/:") != std::string_view::npos;
}

// The file's path: a bare name is looked for in the document folders (the first one when
// it is in none of them and it is to be written).
std::string settings_path(StringValue file_name, bool for_writing) {
  const std::string name(sv_view(file_name));
  // A name with a folder or drive part is taken as it stands, without a search.
  if (has_folder(name)) return name;
  const StackMark mark = work_stack_mark();
  const StringValue folders = env_read(env::settings, env::docpath);
  std::string first;
  std::uint32_t cursor = 0;
  StringValue folder;
  std::string found;
  // The folder list is copied first: joining paths pushes texts but the store stays as it is.
  const std::string list(sv_view(folders));
  const StringValue list_value = sv(list);
  while (list_item_next(list_value, ',', &cursor, &folder)) {
    const StringValue trimmed = text_unquote(text_trim(folder, trim::both));
    if (trimmed.length == 0) continue;
    const std::string path(sv_view(join_path(trimmed, file_name)));
    // Remembers the first usable folder, for a file that is to be created and for naming the path
    // in an error.
    if (first.empty()) first = path;
    if (fs_exists(path)) {
      found = path;
      break;
    }
  }
  // Released only now, when the joined paths have been copied into strings of their own.
  work_stack_release(mark);
  if (!found.empty()) return found;
  if (for_writing && !first.empty()) return first;
  // For reading, the bare name is tried last, relative to the current folder. If that fails too,
  // the path in the first document folder is returned, so that the caller's error names a full
  // path.
  return first.empty() ? name : (fs_exists(name) ? name : first);
}

// Reads a whole file; false when it cannot be opened.
bool read_file(const std::string& path, std::string* content) {
  FILE* stream = nullptr;
  // Opened in binary mode, so that "\r" and "\x1A" reach join_lines unchanged on every platform.
  if (fs_open_stream(path, "rb", &stream) != fs_code::ok || !stream) return false;
  char buffer[8192];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) content->append(buffer, n);
  std::fclose(stream);
  return true;
}

// The file's non-empty lines (UTF-8 lines converted to Windows-1252) joined with ";".
std::string join_lines(const std::string& content) {
  // Blank lines leave no empty item behind: "A=1", an empty line and "B=2" become "A=1;B=2".
  std::string joined;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    // The last line may lack its line break.
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\x1A')) line.pop_back();
    // Decided line by line, so a file that mixes both encodings is still read correctly.
    if (text_is_utf8_non_ascii(line.data(), line.size())) line = text_utf8_to_cp1252_string(line, kTextDrop);
    if (!line.empty()) {
      if (!joined.empty()) joined += ';';
      joined += line;
    }
    start = end + 1;
  }
  return joined;
}

// Name part of an assignment item «NAME=…», trimmed.
std::string item_name(StringValue item) {
  // Without "=" the whole item is the name, as in a save list that gives only variable names.
  std::uint16_t i = 0;
  while (i < item.length && item.pointer[i] != '=') ++i;
  return std::string(sv_view(text_trim(string_value_make(item.pointer, i), trim::both)));
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names) {
    if (n == name) return true;
  }
  return false;
}

// The assignment of one listed item: the variable's value, or the item's expression's value.
ResultCode listed_assignment(StringValue item, const std::string& name, std::string* out) {
  // The mark covers everything that evaluating and formatting push; the result leaves through out,
  // so the stack ends as it began.
  const StackMark mark = work_stack_mark();
  const StringValue name_value = sv(name);
  std::uint16_t equals = 0;
  while (equals < item.length && item.pointer[equals] != '=') ++equals;
  ResultCode code = 0;
  bool is_text = variable_kind(name_value) == var_kind::text;
  if (equals < item.length) {
    const StringValue expression = string_value_make(item.pointer + equals + 1, static_cast<std::uint16_t>(item.length - equals - 1));
    code = expression_evaluate(expression);
    // expression_evaluate answers with one number: from 128 on it is an error, below that the kind
    // of the result.
    if (code >= 128) {
      work_stack_release(mark);
      return code;
    }
    // With an expression, its result decides whether the value is text, not the variable's name.
    is_text = code == result_kind::text;
    code = 0;
  } else {
    code = variable_read(name_value);
  }
  StringValue value = work_stack_top();
  // A number is on the stack in its 8-byte form and has to become readable text before it can go
  // into the file.
  if (code == 0 && !is_text) value = number_format(number_from_top(), number_precision());
  if (code == 0) value = assignment_text(name_value, value);
  code = code ? code : string_value_code(value);
  // Copied out before the release below, because value may lie on the part of the stack that is
  // given up.
  if (code == 0) out->assign(value.pointer, value.length);
  work_stack_release(mark);
  return code;
}

// Replaces the target's content safely (synced temporary renamed over it, folder synced).
// The system's text for why the last replace_file failed ("" when it did not).
std::string g_replace_failure;

ResultCode replace_file(const std::string& path, const std::string& content) {
  const FsCode code = fs_replace_file_bytes(path, content, true);
  // Kept aside because the caller gets only rc::file_io, which does not say why the replacement
  // failed.
  g_replace_failure = code == fs_code::ok ? "" : fs_code_text(code);
  return code == fs_code::ok ? 0 : rc::file_io;
}

}  // namespace

StringValue assignment_text(StringValue name, StringValue value) {
  const ResultCode name_code = string_value_code(name);
  if (name_code != 0) return string_value_error(name_code);
  const ResultCode value_code = string_value_code(value);
  if (value_code != 0) return string_value_error(value_code);
  const StackMark mark = work_stack_mark();
  StringValue shown = value;
  if (variable_kind(name) == var_kind::text) {
    // Quoted so that the text is read back as a text constant and not as names and operators.
    shown = text_quote(value, '\'');
    if (string_value_code(shown) != 0) {
      work_stack_release(mark);
      return shown;
    }
  } else if (value.length == 0) {
    // An empty value would leave nothing behind "=", so 0 is written.
    shown = sv("0");
  }
  // Added up in 32 bits, since two texts that each fit a 16-bit length can be too long together.
  const std::uint32_t total = static_cast<std::uint32_t>(name.length) + 1 + shown.length;
  if (total > 0xFFFF) {
    work_stack_release(mark);
    return string_value_error(rc::string_too_long);
  }
  std::string text(sv_view(name));
  text += '=';
  text.append(shown.pointer, shown.length);
  return work_stack_return(mark, sv(text));
}

ResultCode variables_save(StringValue file_name, StringValue names) {
  const ResultCode file_code = string_value_code(file_name);
  if (file_code != 0) return file_code;
  const ResultCode names_code = string_value_code(names);
  if (names_code != 0) return names_code;
  const std::string path = settings_path(file_name, true);
  std::string old_content;
  // A missing file leaves old_content empty, so the first save writes just the listed items.
  read_file(path, &old_content);
  const std::string old_items = join_lines(old_content);

  std::vector<std::string> written;
  std::string content;
  // Items are separated by "," or ";" outside quotes and brackets.
  const std::string list(sv_view(names));
  std::uint16_t cursor = 0;
  StringValue item;
  while (expression_next_argument(sv(list), &cursor, &item)) {
    item = text_trim(item, trim::both);
    const std::string name = item_name(item);
    // A name listed twice is written once, with its first item.
    if (name.empty() || contains(written, name)) continue;
    std::string assignment;
    const ResultCode code = listed_assignment(item, name, &assignment);
    // Leaves before replace_file, so one failing item means that nothing is saved.
    if (code != 0) return record_error(1, origin::data_file, code, report_error(code, file_name, 1));
    if (!content.empty()) content += ';';
    content += assignment;
    written.push_back(name);
  }
  std::uint16_t position = 0;
  const StringValue old_value = sv(old_items);
  while (old_items.size() <= 0xFFFF && expression_next_argument(old_value, &position, &item)) {
    const std::string name = item_name(item);
    // Names written above are skipped, so new values win over old ones. An old file "A=1;B=2"
    // saved with the item "A=5" becomes "A=5;B=2".
    if (name.empty() || contains(written, name)) continue;
    if (!content.empty()) content += ';';
    // Old items are copied as they stand, without being evaluated.
    content.append(item.pointer, item.length);
    written.push_back(name);
  }
  const ResultCode code = replace_file(path, content);
  // The file is named with the cause (a full disk, a folder that may not be written); the old one is kept.
  if (code != 0)
    return record_error(1, origin::data_file, code,
                        report_error(code, sv(g_replace_failure.empty() ? path : path + ": " + g_replace_failure), 1));
  // Loads the path that was just written, instead of searching for the file name again.
  return variables_load(sv(path), true);
}

ResultCode variables_load(StringValue file_name, bool must_exist) {
  const ResultCode file_code = string_value_code(file_name);
  if (file_code != 0) return file_code;
  const std::string path = settings_path(file_name, false);
  std::string content;
  const bool found = read_file(path, &content);
  const std::string joined = join_lines(content);
  // A file without any non-empty line is treated like a missing one.
  if (!found || joined.empty()) {
    // Optional settings may be absent without an error.
    if (!must_exist) return 0;
    return record_error(1, origin::streams, rc::file_not_found, report_error(rc::file_not_found, sv(path), 0));
  }
  // The joined text is handed on as a StringValue, whose length has 16 bits, so the limit applies
  // to the whole file with its separators.
  if (joined.size() > 0xFFFF) return report_error(rc::string_too_long, sv(path), 1);
  // The items run from left to right as one text, so where a name occurs twice the later
  // assignment stands.
  const ResultCode code = expression_execute(sv(joined));
  if (code != 0) return report_error(code, sv(path), 1);
  return 0;
}
