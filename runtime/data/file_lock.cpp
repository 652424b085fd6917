/*
 * Keeps a table of the lock files this process holds, keyed by path, so that a second open in the
 * same process is refused without asking the file system. Acquire and reserve build the path, look
 * it up in the table, then create the file and record its descriptor; release undoes both. The
 * query functions ask the file system and leave the table alone.
 */
#include "runtime/data/file_lock.h"

#include <cstring>

#include "platform/fs/lock_files.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/startup/path_files.h"
#include "runtime/startup/path_text.h"

namespace {

// The lock files this process holds, with the descriptor that keeps each one held. A reserved
// one was taken by a reorganisation and goes to the next exclusive open of its file.
struct HeldLock {
  char path[kLockPathRoom];
  int fd;
  bool reserved;
};
constexpr int kMaxHeld = 64;
// Entries 0 to g_held_count - 1 are in use, in no set order.
HeldLock g_held[kMaxHeld];
int g_held_count = 0;

HeldLock* find_held(const char* path) {
  for (int i = 0; i < g_held_count; ++i)
    if (std::strcmp(g_held[i].path, path) == 0) return &g_held[i];
  return nullptr;
}

bool remember(const char* path, int fd, bool reserved) {
  // Tested before the count moves, so a refusal leaves the table as it was.
  if (g_held_count >= kMaxHeld || std::strlen(path) >= kLockPathRoom) return false;
  HeldLock& entry = g_held[g_held_count++];
  std::strcpy(entry.path, path);
  entry.fd = fd;
  entry.reserved = reserved;
  return true;
}

// The lock path of a file into out (zero-terminated); false when it cannot be built or does not fit.
bool lock_path_into(std::uint16_t file, char* out, std::uint16_t room) {
  StackMark mark = work_stack_mark();
  StringValue path = file_lock_path(file);
  // The added 1 is the closing zero: a path of 399 characters just fits in kLockPathRoom (400),
  // one of 400 is refused.
  const bool fits = string_value_code(path) == 0 && path.length + 1u <= room && path.length + 1u <= kLockPathRoom;
  if (fits) {
    std::memcpy(out, path.pointer, path.length);
    out[path.length] = '\0';
  }
  work_stack_release(mark);
  return fits;
}

}  // namespace

StringValue file_lock_path(std::uint16_t file) {
  StackMark mark = work_stack_mark();
  StringValue name = file_logical_name(file);
  if (work_stack_concat(name, sv(".lock")) != 0) return work_stack_return(mark, string_value_error(rc::out_of_memory));
  StringValue lock_name = work_stack_top();
  StringValue folder = current_folder();
  // Without a current folder the bare lock name serves as the path.
  if (string_value_code(folder) != 0) return work_stack_return(mark, lock_name);
  return work_stack_return(mark, join_path(folder, lock_name));
}

ResultCode file_lock_acquire(std::uint16_t file, char* out, std::uint16_t room) {
  if (!lock_path_into(file, out, room)) return rc::open_error;
  if (HeldLock* held = find_held(out)) {
    if (!held->reserved) return rc::permission_denied;  // already held by an open of this process
    // The reservation is used up here: file and descriptor stay as they are, and the next acquire
    // is refused until a release.
    held->reserved = false;
    return 0;
  }
  int fd = -1;
  const FsCode code = fs_lock_create(out, &fd);
  // A stale lock file counts as existing here too; only file_lock_reserve tries to take it over.
  if (code == fs_code::exists) return rc::permission_denied;
  if (code != fs_code::ok) return rc::open_error;
  // Without a table entry file_lock_release could not find the lock again, so it is let go at
  // once.
  if (!remember(out, fd, false)) {
    fs_lock_release(out, fd);
    return rc::open_error;
  }
  return 0;
}

ResultCode file_lock_reserve(std::uint16_t file, char* out, std::uint16_t room) {
  if (!lock_path_into(file, out, room)) return rc::open_error;
  // A reserved entry counts as well, so reserving twice in a row gives 175.
  if (find_held(out)) return rc::permission_denied;
  int fd = -1;
  FsCode code = fs_lock_create(out, &fd);
  if (code == fs_code::exists) {
    code = fs_lock_take_stale(out, &fd);
    // Gone between the two looks: its holder let go, so it can be made anew.
    if (code == fs_code::not_found) code = fs_lock_create(out, &fd);
  }
  // "exists" can still arrive here when another process makes the file just before the second
  // create.
  if (code == fs_code::denied || code == fs_code::exists) return rc::permission_denied;
  if (code != fs_code::ok) return rc::open_error;
  if (!remember(out, fd, true)) {
    fs_lock_release(out, fd);
    return rc::open_error;
  }
  return 0;
}

void file_lock_release(const char* path) {
  if (!path || !path[0]) return;
  HeldLock* held = find_held(path);
  if (!held) return;
  // The last entry then fills the gap: of A, B, C, releasing A leaves C, B.
  fs_lock_release(path, held->fd);
  *held = g_held[--g_held_count];
}

bool file_lock_exists(std::uint16_t file) {
  StackMark mark = work_stack_mark();
  StringValue path = file_lock_path(file);
  bool exists = string_value_code(path) == 0 && fs_exists(sv_view(path));
  work_stack_release(mark);
  return exists;
}

bool file_lock_is_stale(std::uint16_t file) {
  StackMark mark = work_stack_mark();
  StringValue path = file_lock_path(file);
  bool stale = string_value_code(path) == 0 && fs_exists(sv_view(path)) && !fs_lock_is_held(sv_view(path));
  work_stack_release(mark);
  return stale;
}

bool file_lock_is_held(std::uint16_t file) {
  StackMark mark = work_stack_mark();
  StringValue path = file_lock_path(file);
  bool held = string_value_code(path) == 0 && fs_lock_is_held(sv_view(path));
  work_stack_release(mark);
  return held;
}
