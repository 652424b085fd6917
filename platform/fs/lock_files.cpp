#include "platform/fs/lock_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Open file description locks: held per descriptor, dropped with its last close or the process.
struct flock whole_file(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

bool hold(int fd) {
  struct flock lock = whole_file(F_WRLCK);
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool is_busy(int error_number) { return error_number == EAGAIN || error_number == EACCES; }

// Whether the descriptor still names the file at path (it was not deleted or replaced).
bool same_file(int fd, std::string_view path) {
  std::string os_path;
  if (fs_map_path(path, &os_path) != fs_code::ok) return false;
  struct stat open_file {}, named {};
  return ::fstat(fd, &open_file) == 0 && ::stat(os_path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
         open_file.st_ino == named.st_ino;
}

}  // namespace

FsCode fs_lock_create(std::string_view path, int* fd) {
  FsCode code = fs_open_fd(path, fs_open::read | fs_open::write | fs_open::create | fs_open::exclusive, fd);
  if (code != fs_code::ok) return code;
  // Between the creation and the hold another process may have found the file unheld and
  // taken it as stale: then it is that process's lock.
  if (!hold(*fd)) {
    fs_close_fd(*fd);
    *fd = -1;
    return fs_code::exists;
  }
  const char blank = ' ';
  if (::write(*fd, &blank, 1) != 1) {
    const FsCode failure = fs_code_of_errno(errno);
    // The file's presence and its hold are the lock: on a full disk it stays, empty.
    if (failure == fs_code::no_space) return fs_code::ok;
    fs_lock_release(path, *fd);
    *fd = -1;
    return failure;
  }
  return fs_code::ok;
}

FsCode fs_lock_take_stale(std::string_view path, int* fd) {
  *fd = -1;
  int candidate = -1;
  FsCode code = fs_open_fd(path, fs_open::read | fs_open::write, &candidate);
  if (code != fs_code::ok) return code;
  if (!hold(candidate)) {
    fs_close_fd(candidate);
    return is_busy(errno) ? fs_code::denied : fs_code_of_errno(errno);
  }
  // Its holder may have let go (deleted it) just before: then this is no lock any more.
  if (!same_file(candidate, path)) {
    fs_close_fd(candidate);
    return fs_code::not_found;
  }
  *fd = candidate;
  return fs_code::ok;
}

bool fs_lock_is_held(std::string_view path) {
  int fd = -1;
  if (fs_open_fd(path, fs_open::read, &fd) != fs_code::ok) return false;
  // Asks without taking the lock, so that the question never makes an opener fail.
  struct flock lock = whole_file(F_WRLCK);
  const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  fs_close_fd(fd);
  return held;
}

void fs_lock_release(std::string_view path, int fd) {
  fs_delete(path);
  if (fd >= 0) fs_close_fd(fd);
}
