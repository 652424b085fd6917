#include "runtime/mant/backup.h"

#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/file_times.h"
#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/expr/date_time.h"
#include "runtime/startup/app_paths.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/path_files.h"

namespace {

std::string text(StringValue value) { return string_value_code(value) ? std::string() : std::string(sv_view(value)); }

std::string backup_folder() {
  StackMark mark = work_stack_mark();
  std::string folder = text(app_path(app_path_kind::backup));
  work_stack_release(mark);
  return folder;
}

std::string this_folder() {
  StackMark mark = work_stack_mark();
  std::string folder = text(current_folder());
  work_stack_release(mark);
  return folder.empty() ? std::string(".") : folder;
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  return last == '\\' || last == '/' ? folder + name : folder + "\\" + name;
}

// The extension of data files (file kind 2).
const char kDataExtension[] = "FD";

}  // namespace

ResultCode copy_file(StringValue source, StringValue target) {
  if (string_value_code(source) != 0) return string_value_code(source);
  if (string_value_code(target) != 0) return string_value_code(target);
  FsCode result = fs_copy(sv_view(source), sv_view(target), true);
  if (result == fs_code::ok) return 0;
  ResultCode code = result == fs_code::not_found ? rc::file_not_found : result == fs_code::denied ? rc::permission_denied : rc::nothing;
  record_error(1, origin::streams, code, code);
  return report_error(code, source, 0);
}

ResultCode copy_data_folder(bool restore) {
  const std::string backup = backup_folder();
  const std::string here = this_folder();
  if (backup.empty()) return report_error(rc::file_not_found, sv("APPPATH_BACKUP"), 0);
  // The files on disk must match what the open files hold in memory: indexes are written first,
  // and files being restored are closed so that no stale index is written over the restored one.
  const std::uint16_t count = file_count();
  for (std::uint16_t f = 1; f <= count; ++f) {
    if (!data_file_is_open(f)) continue;
    ResultCode code = restore ? data_file_close(f) : data_file_flush_index(f);
    if (result_is_error(code)) return code;
  }
  const std::string& source = restore ? backup : here;
  const std::string& target = restore ? here : backup;
  if (!restore && !fs_is_folder(target)) fs_make_folder(target, true);
  std::vector<FsEntry> entries;
  FsCode listed = fs_find_entries(joined(source, "*.*"), fs_find::files, &entries);
  if (listed == fs_code::not_found) return restore ? ResultCode{0} : report_error(rc::file_not_found, sv(source), 0);
  if (listed != fs_code::ok) return report_error(rc::file_io, sv(source), 0);
  for (const FsEntry& entry : entries) {
    // Lock files belong to the tills and tools running now: a copy carried back by a restore
    // would stand where a live one is held, and the next till would take it as stale.
    const std::string::size_type dot = entry.name.rfind('.');
    if (entry.folder || (dot != std::string::npos && fs_names_equal(entry.name.substr(dot + 1), "lock"))) continue;
    ResultCode code = copy_file(sv(joined(source, entry.name)), sv(joined(target, entry.name)));
    if (code != 0) return code;
  }
  return 0;
}

bool backup_needed() {
  const std::string backup = backup_folder();
  if (backup.empty()) return true;
  std::vector<FsEntry> entries;
  FsCode listed = fs_find_entries(joined(backup, "*.*"), fs_find::files, &entries);
  if (listed != fs_code::ok) {
    fs_make_folder(backup, true);
    return true;
  }
  if (entries.empty()) return true;
  const std::int32_t today = date_today();
  for (const FsEntry& entry : entries) {
    std::string::size_type dot = entry.name.rfind('.');
    if (entry.folder || dot == std::string::npos || !fs_names_equal(entry.name.substr(dot + 1), kDataExtension)) continue;
    std::int32_t date = 0;
    if (fs_modified_date(joined(backup, entry.name), &date) == fs_code::ok && date == today) return false;
  }
  return true;
}
