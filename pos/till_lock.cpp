// The till lock. Owns: the path and descriptor of the lock file this process holds.
//
// The till opens its data files shared and keeps their records and indexes in memory, so a
// second till on the same folder would overwrite the first one's tickets and indexes; it is
// refused at start instead, before it marks the run or offers any recovery. The lock file is a
// platform lock file: held while this process lives, stale once it has ended in any way (a kill
// or a power cut included), and a stale one is taken over at the next start.
#include "pos/till_lock.h"

#include <string>

#include "platform/fs/lock_files.h"
#include "platform/text/encoding.h"
#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/app_paths.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/path_files.h"
#include "runtime/startup/path_text.h"

namespace {
constexpr char kTillLockFile[] = "%APNAME%TILL.lock";

std::string g_path;
int g_fd = -1;
std::string g_refusal;

// The lock file's path in the current folder; empty when it cannot be built.
std::string till_lock_path() {
  StackMark mark = work_stack_mark();
  StringValue name = expand_path_names(sv(kTillLockFile));
  StringValue folder = current_folder();
  StringValue path = string_value_code(name)     ? name
                     : string_value_code(folder) ? name
                                                 : join_path(folder, name);
  std::string out = string_value_code(path) ? std::string() : std::string(sv_view(path));
  work_stack_release(mark);
  return out;
}
}  // namespace

ResultCode hold_till_lock() {
  const std::string path = till_lock_path();
  if (path.empty()) return rc::open_error;
  g_refusal.clear();
  if (g_fd >= 0 && path == g_path) return 0;
  release_till_lock();  // the lock of a folder this process has left
  int fd = -1;
  FsCode code = fs_lock_create(path, &fd);
  if (code == fs_code::exists) {
    code = fs_lock_take_stale(path, &fd);
    if (code == fs_code::not_found) code = fs_lock_create(path, &fd);
  }
  if (code == fs_code::ok) {
    g_path = path;
    g_fd = fd;
    return 0;
  }
  const ResultCode failure = code == fs_code::denied || code == fs_code::exists ? rc::permission_denied : rc::open_error;
  record_error(1, origin::data_file, failure, failure);
  report_error(failure, sv(path), 0);
  StackMark mark = work_stack_mark();
  g_refusal = text_cp1252_to_utf8_string(sv_view(code_message(failure)));
  work_stack_release(mark);
  return failure;
}

void release_till_lock() {
  if (g_fd < 0) return;
  fs_lock_release(g_path, g_fd);
  g_fd = -1;
  g_path.clear();
}

const std::string& till_lock_refusal() { return g_refusal; }

bool till_runs_elsewhere(std::string* path) {
  const std::string lock = till_lock_path();
  if (path) *path = lock;
  if (lock.empty() || (g_fd >= 0 && lock == g_path)) return false;
  return fs_exists(lock) && fs_lock_is_held(lock);
}
