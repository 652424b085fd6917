/*
 * Connects the runtime's path texts to the file system layer: paths come in as counted texts, are
 * checked against the length limit, and go to the fs functions as views. File system codes are
 * translated to runtime codes, and refused paths are also recorded and reported with the path as
 * detail. Intermediate texts live on the work stack, so the functions that build several of them
 * take a mark first and go back to it on the way out.
 */
#include "runtime/startup/path_files.h"

#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/app_paths.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/path_text.h"

namespace {
std::string_view view(StringValue value) { return sv_view(value); }

// 163 recorded (origin 17) with the path as detail.
ResultCode path_refused(StringValue path) {
  record_error(1, origin::streams, rc::data_error, rc::data_error);
  return report_error(rc::data_error, path, 0);
}

bool too_long(StringValue path) { return path.length > kMaxPathLength; }

// A name the file system finds too long or malformed gets the same code as one refused here by its
// length, so callers see one error for both.
ResultCode result_of(FsCode code) {
  switch (code) {
    case fs_code::ok:
      return 0;
    case fs_code::not_found:
      return rc::file_not_found;
    case fs_code::exists:
      return rc::file_exists;
    case fs_code::denied:
      return rc::permission_denied;
    case fs_code::too_long:
    case fs_code::invalid:
      return rc::data_error;
    default:
      return rc::disk_io;
  }
}

StringValue push_text(std::string_view text) {
  if (text.size() > 0xFFFF) return string_value_error(rc::string_too_long);
  StringValue out = work_stack_fill(static_cast<std::uint16_t>(text.size()), 0xFF);
  if (string_value_code(out)) return out;
  // The entry was created just above and belongs to this function, which is why its bytes may be
  // written through the const pointer.
  for (std::size_t i = 0; i < text.size(); ++i) const_cast<char*>(out.pointer)[i] = text[i] == '/' ? '\\' : text[i];
  return out;
}
}  // namespace

StringValue current_folder() {
  std::string folder;
  FsCode code = fs_current_folder(&folder);
  if (code) return string_value_error(result_of(code));
  return push_text(folder);
}

StringValue find_in_folders(StringValue folders, StringValue name) {
  if (string_value_code(name)) return name;
  // An empty name must stop here, because joined to a folder it would give the folder itself,
  // which could then count as found.
  if (name.length == 0) return StringValue{name.pointer, 0};
  if (too_long(name)) return string_value_error(path_refused(name));
  StackMark mark = work_stack_mark();
  // The name is tried as given before any folder, so a match there wins over the whole list and
  // comes back without a folder in front.
  if (fs_exists(view(name))) return work_stack_return(mark, name);
  std::uint32_t offset = 0;
  StringValue folder{};
  while (list_item_next(folders, ',', &offset, &folder)) {
    folder = text_unquote(text_trim(folder, trim::both));
    if (folder.length == 0) continue;
    StringValue path = join_path(folder, name);
    // A folder that gives a failed or overlong join is passed over and the search goes on; only an
    // overlong name by itself is an error.
    if (string_value_code(path) == 0 && !too_long(path) && fs_exists(view(path))) return work_stack_return(mark, path);
    // Gives back the rejected path before the next folder is tried, so a long list does not fill
    // the work stack.
    work_stack_release(mark);
  }
  return StringValue{name.pointer, 0};
}

StringValue find_files(StringValue pattern) {
  if (string_value_code(pattern)) return pattern;
  if (too_long(pattern)) return string_value_error(path_refused(pattern));
  std::vector<FsEntry> entries;
  FsCode code = fs_find_entries(view(pattern), fs_find::files, &entries);
  if (code == fs_code::too_long || code == fs_code::invalid) return string_value_error(path_refused(pattern));
  // Other file system failures, such as denied access, are reported like an empty result, and
  // nothing is recorded for them.
  if (code || entries.empty()) return string_value_error(rc::file_not_found);
  std::string names;
  for (const FsEntry& entry : entries) {
    // Zero bytes stand between names only, with none at the end: "A.TXT" and "B.TXT" give 5 + 1 +
    // 5 = 11 bytes.
    if (!names.empty()) names.push_back('\0');
    names += entry.name;
  }
  if (names.size() > 0xFFFF)
    return string_value_error(record_error(1, origin::str_concat, rc::string_too_long, rc::string_too_long));
  StringValue out = work_stack_fill(static_cast<std::uint16_t>(names.size()), 0xFF);
  if (string_value_code(out)) return out;
  names.copy(const_cast<char*>(out.pointer), names.size());
  return out;
}

ResultCode make_folders(StringValue path) {
  ResultCode code = string_value_code(path);
  if (code) return code;
  if (too_long(path)) return path_refused(path);
  StackMark mark = work_stack_mark();
  StringValue slashed = to_backslashes(path);
  std::uint16_t last = 0xFFFF;
  for (std::uint16_t i = 0; i < slashed.length; ++i)
    if (slashed.pointer[i] == '\\') last = i;
  if (string_value_code(slashed) || last == 0xFFFF) {
    work_stack_release(mark);
    return path_refused(path);
  }
  // The last separator is left out: "C:\A\B.TXT" gives "C:\A", while "C:\B.TXT" gives "C:" and
  // "\B.TXT" the empty text, the two root cases tested below.
  StringValue folder = path_part(slashed, path_mask::folder_of_file);
  // A file in the root or on a bare drive has its folder already.
  bool root = folder.length == 0 || (folder.length == 2 && folder.pointer[1] == ':');
  FsCode made = root || fs_is_folder(view(folder)) ? fs_code::ok : fs_make_folder(view(folder), true);
  // The folder text lies on the work stack, so the release has to wait until the file system calls
  // have used it. The report below needs only the caller's path.
  work_stack_release(mark);
  if (made == fs_code::ok) return 0;
  code = result_of(made);
  record_error(1, origin::streams, code, code);
  return report_error(code, path, 0);
}

StringValue temp_file_path(StringValue name) {
  if (string_value_code(name)) return name;
  StackMark mark = work_stack_mark();
  StringValue folder = system_variable(sv("TEMP"));
  std::string created;
  FsCode code = fs_temp_name(view(folder), "TLY", &created);
  if (code) {
    work_stack_release(mark);
    return string_value_error(result_of(code));
  }
  // Only the fresh name is wanted: the reserved empty file goes again.
  fs_delete(created);
  std::size_t slash = created.find_last_of("/\\");
  std::string unique = slash == std::string::npos ? created : created.substr(slash + 1);
  std::string plain;
  // Dots are dropped so that the unique part ends at the first dot of the result: "TLY1.TMP" with
  // name "A.TXT" becomes "TLY1TMP.A.TXT".
  for (char c : unique)
    if (c != '.') plain.push_back(c);
  plain.push_back('.');
  plain.append(view(name));
  if (plain.size() > kMaxPathLength) {
    work_stack_release(mark);
    return string_value_error(path_refused(name));
  }
  // The value only points into the local string; join_path copies the bytes into a new entry, so
  // the result outlives it.
  StringValue path = join_path(folder, StringValue{plain.data(), static_cast<std::uint16_t>(plain.size())});
  if (string_value_code(path)) {
    work_stack_release(mark);
    return path;
  }
  return work_stack_return(mark, path);
}
