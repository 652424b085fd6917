/*
 * Turns Windows-style paths into OS paths and runs the file system calls on them. Paths go through
 * fs_map_path, which tries the exact spelling and then searches folder by folder without case. A
 * failed OS call becomes a code in fs_code_of_errno, which also keeps the errno for
 * fs_last_os_error_text. The open, sync, close, delete and rename functions also report to the
 * power-cut layer, and those that open a file look whether it existed beforehand. Mapping and
 * acting are separate steps, so a mapping reflects the folders as they were at that moment.
 */
#include "platform/fs/file_system.h"

#include "platform/fs/power_cut.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/text/encoding.h"

namespace {

// Counted in UTF-8 bytes after conversion: a name of 200 accented letters at two bytes each takes
// 400 and is refused.
constexpr std::size_t kNameMax = 255;

// Upper-case form of a Windows-1252 byte, for comparing names.
std::uint8_t fold(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 32);
  // Small accented letters lie 32 above their capitals, so é (0xE9) becomes É (0xC9). 0xF7 is the
  // division sign, not a letter, and must not fold onto the multiplication sign 0xD7.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<std::uint8_t>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Windows-1252 form of a name the OS gave us (UTF-8 or raw bytes).
std::string name_from_os(const char* name) { return text_utf8_to_cp1252_string(name, '?'); }

// Uses lstat so that a symbolic link counts as present even when its target is gone.
bool exists_as_written(const std::string& os_path) {
  struct stat st;
  return ::lstat(os_path.c_str(), &st) == 0;
}

// The entry of folder whose name equals wanted without case (the smallest
// when several do); empty when none.
std::string find_without_case(const std::string& folder, std::string_view wanted) {
  // An empty folder means that nothing of a relative path is resolved yet, so the search starts in
  // the current folder.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::string();
  std::string best;
  while (struct dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (!fs_names_equal(name_from_os(name), wanted)) continue;
    // readdir gives no fixed order; taking the smallest name bytewise makes the choice repeatable,
    // so "DATA" wins over "data".
    if (best.empty() || std::strcmp(name, best.c_str()) < 0) best = name;
  }
  ::closedir(dir);
  return best;
}

void append_component(std::string* path, std::string_view name) {
  if (!path->empty() && path->back() != '/') path->push_back('/');
  path->append(name);
}

// Splits a mapped path into folder and last name (folder "" for the current one).
void split_last(std::string_view path, std::string_view* folder, std::string_view* name) {
  std::size_t cut = std::string_view::npos;
  // Scans from the end and leaves the separator with the folder, so that a root "\" does not turn
  // into an empty folder. "C:\DATA\X.DAT" splits into "C:\DATA\" and "X.DAT", and "C:X.DAT" into
  // "C:" and "X.DAT".
  for (std::size_t i = path.size(); i > 0; --i) {
    if (is_separator(path[i - 1]) || (i == 2 && path[1] == ':')) {
      cut = i;
      break;
    }
  }
  if (cut == std::string_view::npos) {
    *folder = std::string_view();
    *name = path;
  } else {
    *folder = path.substr(0, cut);
    *name = path.substr(cut);
  }
}

// Call this straight after the failed call: a close or another library call in between may
// overwrite errno.
FsCode last_errno_code() { return fs_code_of_errno(errno); }

int open_flags_of(unsigned flags) {
  int result;
  if ((flags & fs_open::read) && (flags & fs_open::write)) {
    result = O_RDWR;
  } else if (flags & fs_open::write) {
    result = O_WRONLY;
  } else {
    result = O_RDONLY;
  }
  if (flags & fs_open::create) result |= O_CREAT;
  if (flags & fs_open::truncate) result |= O_TRUNC;
  // O_EXCL has no defined meaning without O_CREAT, so exclusive alone is ignored.
  if ((flags & fs_open::exclusive) && (flags & fs_open::create)) result |= O_EXCL;
  if (flags & fs_open::append) result |= O_APPEND;
  return result | O_CLOEXEC;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// write may accept fewer bytes than asked, so the loop moves on by what was taken and repeats
// after an interruption by a signal.
FsCode write_all(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_errno_code();
    }
    // Zero bytes taken sets no errno; answering no_space here also keeps the loop from spinning
    // forever.
    if (n == 0) return fs_code::no_space;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return fs_code::ok;
}

FsCode make_one_folder(const std::string& os_path) {
  if (::mkdir(os_path.c_str(), 0777) == 0) return fs_code::ok;
  return last_errno_code();
}

}  // namespace

const char* fs_code_text(FsCode code) {
  switch (code) {
    case fs_code::ok: return "ok";
    case fs_code::not_found: return "not found";
    case fs_code::exists: return "already exists";
    case fs_code::too_long: return "name too long";
    case fs_code::no_space: return "no space left";
    case fs_code::denied: return "permission denied";
    case fs_code::is_folder: return "wrong kind (file or folder)";
    case fs_code::too_many_open: return "too many open files";
    case fs_code::invalid: return "invalid name or request";
    default: return "input/output error";
  }
}

namespace {
// One value for the whole process; a later success does not clear it.
int g_last_os_error = 0;  // the last non-zero errno turned into a code
}  // namespace

const char* fs_last_os_error_text(FsCode code) {
  if (g_last_os_error == 0) return "";
  const int error_number = g_last_os_error;
  // Converting the stored number again just stores the same number, so asking changes nothing.
  // After ENOSPC, no_space gets the system's text and denied gets "".
  return fs_code_of_errno(error_number) == code ? std::strerror(error_number) : "";
}

FsCode fs_code_of_errno(int error_number) {
  if (error_number != 0) g_last_os_error = error_number;
  switch (error_number) {
    case 0: return fs_code::ok;
    case ENOENT:
    // ENOTDIR means that a file stands where the path needs a folder, so nothing can exist under
    // that name.
    case ENOTDIR: return fs_code::not_found;
    case EEXIST:
    case ENOTEMPTY: return fs_code::exists;
    case ENAMETOOLONG: return fs_code::too_long;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return fs_code::no_space;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return fs_code::denied;
    case EISDIR: return fs_code::is_folder;
    case EMFILE:
    case ENFILE: return fs_code::too_many_open;
    case EINVAL:
    case EXDEV:
    case ELOOP: return fs_code::invalid;
    default: return fs_code::io;
  }
}

bool fs_names_equal(std::string_view a, std::string_view b) {
  // Windows-1252 uses one byte per character, and folding keeps the length, so different sizes can
  // never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(static_cast<std::uint8_t>(a[i])) != fold(static_cast<std::uint8_t>(b[i]))) return false;
  }
  return true;
}

bool fs_wildcard_match(std::string_view pattern, std::string_view name) {
  // Taken literally, "*.*" would demand a dot and miss a name such as "README".
  if (pattern == "*.*") pattern = "*";
  // Iterative match with back-tracking to the last star.
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || fold(static_cast<std::uint8_t>(pattern[p])) == fold(static_cast<std::uint8_t>(name[n])))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the last star swallow one more byte and retries behind it. With "A*B" and "AXBB" the
      // star first takes nothing, then "X", then "XB", after which the final "B" ends both
      // strings. Earlier stars need no retry, because their shortest match leaves the most of the
      // name for the rest.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up and trailing stars match nothing, so any other pattern byte left means no
  // match.
  return p == pattern.size();
}

FsCode fs_map_path(std::string_view path, std::string* os_path) {
  os_path->clear();
  // A zero byte would end the string early in the OS calls, which would then act on a different,
  // shorter path.
  if (path.empty() || path.find('\0') != std::string_view::npos) return fs_code::invalid;
  if (path.size() > kFsPathMax) return fs_code::too_long;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  // Tested after the drive prefix is gone: "C:\DATA" becomes "/DATA", while "C:DATA" stays
  // relative to the process's current folder.
  bool absolute = !path.empty() && is_separator(path[0]);

  // The names of the path, as written (Windows-1252) and for the OS (UTF-8).
  std::vector<std::string_view> names;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(path[i])) {
      // Empty pieces are dropped, so repeated and trailing separators have no effect: "A//B\"
      // gives "A" and "B".
      if (i > start) names.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  std::vector<std::string> os_names;
  os_names.reserve(names.size());
  std::size_t total = absolute ? 1 : 0;
  for (std::string_view name : names) {
    os_names.push_back(text_cp1252_to_utf8_string(name));
    if (os_names.back().size() > kNameMax) return fs_code::too_long;
    // Counts one separator per name, so a relative path is counted one byte longer than it is:
    // "A/B" counts as 4.
    total += os_names.back().size() + 1;
  }
  if (total > kFsPathMax) return fs_code::too_long;

  std::string written = absolute ? "/" : "";
  for (const std::string& name : os_names) append_component(&written, name);
  if (written.empty()) written.push_back('.');
  // An exact spelling wins over other spellings and spares reading the folders.
  if (exists_as_written(written)) {
    *os_path = std::move(written);
    return fs_code::ok;
  }

  std::string resolved = absolute ? "/" : "";
  bool missing = false;
  // Walks the path one name at a time. If only "/DATA" exists, "\Data\new.txt" first resolves to
  // "/DATA" through the search; "new.txt" is then found in no spelling and is appended as given.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = os_names[i];
    std::string candidate = resolved;
    append_component(&candidate, name);
    // "." and ".." must pass unchanged, because find_without_case skips them. After a missing name
    // there is no folder left to search.
    if (missing || name == "." || name == ".." || exists_as_written(candidate)) {
      resolved = std::move(candidate);
      continue;
    }
    // The search compares in Windows-1252, hence names[i] and not the UTF-8 form in os_names[i].
    std::string found = find_without_case(resolved, names[i]);
    if (found.empty()) {
      // Not there at all: this name and the rest are used as written.
      missing = true;
      resolved = std::move(candidate);
    } else {
      append_component(&resolved, found);
    }
  }
  if (resolved.empty()) resolved.push_back('.');
  // Names found on the disk have replaced those counted above, so the length is checked again.
  if (resolved.size() > kFsPathMax) return fs_code::too_long;
  *os_path = std::move(resolved);
  return fs_code::ok;
}

FsCode fs_open_stream(std::string_view path, const char* mode, FILE** stream) {
  *stream = nullptr;
  // At most 8 characters of mode, the added "e" and the end byte fit into full_mode.
  if (!mode || !*mode || std::strlen(mode) > 8 || !std::strchr("rwa", mode[0])) return fs_code::invalid;
  std::string os_path;
  FsCode code = fs_map_path(path, &os_path);
  if (code) return code;
  char full_mode[12];
  std::snprintf(full_mode, sizeof full_mode, "%se", mode);  // close on exec
  const bool watched = fs_power_cut_watching(os_path);
  // Must be read before fopen, because a "w" or "a" mode creates the file and the answer would
  // then always be yes.
  const bool existed = watched && ::access(os_path.c_str(), F_OK) == 0;
  FILE* file = std::fopen(os_path.c_str(), full_mode);
  if (!file) return last_errno_code();
  struct stat st;
  // fopen for reading succeeds on a folder and only later reads fail, so the kind is checked here.
  if (::fstat(::fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(file);
    return fs_code::is_folder;
  }
  if (watched) {
    file = fs_power_cut_stream(file, os_path, mode, !existed);
    if (!file) return fs_code::io;
  }
  *stream = file;
  return fs_code::ok;
}

FsCode fs_create_exclusive(std::string_view path, FILE** stream) {
  *stream = nullptr;
  int fd = -1;
  FsCode code = fs_open_fd(path, fs_open::read | fs_open::write | fs_open::create | fs_open::exclusive, &fd);
  if (code) return code;
  // The file is already created and empty; "r+b" matches the read-write access of the descriptor.
  FILE* file = ::fdopen(fd, "r+b");
  if (!file) {
    // Take the code before closing, which may change errno. A failed fdopen leaves the descriptor
    // with us, so it is closed here.
    code = last_errno_code();
    fs_close_fd(fd);
    return code;
  }
  std::string os_path;
  if (fs_map_path(path, &os_path) == fs_code::ok && fs_power_cut_watching(os_path)) {
    // Passes false where fs_open_stream passes !existed, since fs_open_fd has already reported the
    // creation.
    file = fs_power_cut_stream(file, os_path, "r+b", false);
    if (!file) return fs_code::io;
  }
  *stream = file;
  return fs_code::ok;
}

FsCode fs_sync_stream(FILE* stream) {
  if (!stream) return fs_code::invalid;
  // fsync covers only what the kernel has received, so the stream's own buffer must be written out
  // first.
  if (std::fflush(stream) != 0) return last_errno_code();
  int fd = ::fileno(stream);
  // A stream without a descriptor asks the power-cut layer for one; a negative answer ends as
  // invalid in fs_sync_fd.
  return fs_sync_fd(fd >= 0 ? fd : fs_power_cut_stream_fd(stream));
}

FsCode fs_truncate_stream(FILE* stream, std::uint64_t size) {
  if (!stream) return fs_code::invalid;
  const int fd = ::fileno(stream);
  if (fd < 0) return fs_code::invalid;
  // Throws the waiting bytes away before the cut. Otherwise the fseek below would write them out
  // and the file would grow again.
  __fpurge(stream);
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return last_errno_code();
  std::clearerr(stream);
  if (std::fseek(stream, 0, SEEK_END) != 0) return last_errno_code();
  return fs_code::ok;
}

FsCode fs_open_fd(std::string_view path, unsigned flags, int* fd) {
  *fd = -1;
  std::string os_path;
  FsCode code = fs_map_path(path, &os_path);
  if (code) return code;
  const bool watched = fs_power_cut_watching(os_path);
  const bool existed = watched && ::access(os_path.c_str(), F_OK) == 0;
  int result = ::open(os_path.c_str(), open_flags_of(flags), 0666);
  if (result < 0) return last_errno_code();
  if (watched) {
    // Reported as created only if the file was absent and create was asked for. Emptying is
    // reported separately, and just for a file that was there before.
    fs_power_cut_opened_fd(result, os_path, !existed && (flags & fs_open::create));
    if (existed && (flags & fs_open::truncate)) fs_power_cut_emptied_fd(result);
  }
  *fd = result;
  return fs_code::ok;
}

FsCode fs_close_fd(int fd) {
  if (fd < 0) return fs_code::invalid;
  // Comes before close, because once closed the same number can be given to another file.
  fs_power_cut_closed_fd(fd);
  return ::close(fd) == 0 ? fs_code::ok : last_errno_code();
}

FsCode fs_sync_fd(int fd) {
  if (fd < 0) return fs_code::invalid;
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return last_errno_code();
  }
  // Reached only after fsync succeeded, so the layer never counts unsynced data as synced.
  fs_power_cut_sync_fd(fd);
  return fs_code::ok;
}

bool fs_exists(std::string_view path) {
  std::string os_path;
  struct stat st;
  // stat follows links, so a dangling link does not exist here, although fs_map_path accepts it as
  // a name.
  return fs_map_path(path, &os_path) == fs_code::ok && ::stat(os_path.c_str(), &st) == 0;
}

bool fs_is_folder(std::string_view path) {
  std::string os_path;
  struct stat st;
  return fs_map_path(path, &os_path) == fs_code::ok && ::stat(os_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FsCode fs_size(std::string_view path, std::uint64_t* size) {
  *size = 0;
  std::string os_path;
  FsCode code = fs_map_path(path, &os_path);
  if (code) return code;
  struct stat st;
  if (::stat(os_path.c_str(), &st) != 0) return last_errno_code();
  if (S_ISDIR(st.st_mode)) return fs_code::is_folder;
  *size = static_cast<std::uint64_t>(st.st_size);
  return fs_code::ok;
}

FsCode fs_delete(std::string_view path) {
  std::string os_path;
  FsCode code = fs_map_path(path, &os_path);
  if (code) return code;
  struct stat st;
  // lstat and unlink act on a link itself: deleting a link to a folder removes the link and leaves
  // the folder.
  if (::lstat(os_path.c_str(), &st) != 0) return last_errno_code();
  if (S_ISDIR(st.st_mode)) return fs_code::is_folder;
  if (::unlink(os_path.c_str()) != 0) return last_errno_code();
  fs_power_cut_deleted(os_path);
  return fs_code::ok;
}

FsCode fs_rename(std::string_view old_path, std::string_view new_path, bool replace) {
  std::string os_old, os_new;
  FsCode code = fs_map_path(old_path, &os_old);
  if (!code) code = fs_map_path(new_path, &os_new);
  if (code) return code;
  struct stat old_st, new_st;
  // Checked first, so a missing source gives not_found even when the new name is taken.
  if (::lstat(os_old.c_str(), &old_st) != 0) return last_errno_code();
  if (::lstat(os_new.c_str(), &new_st) == 0) {
    if (same_file(old_st, new_st)) {
      // The new name found the file itself without case: a change of case only.
      std::string_view folder, name;
      split_last(new_path, &folder, &name);
      std::string_view old_folder, old_name;
      split_last(os_old, &old_folder, &old_name);
      // os_new carries the old spelling here, so renaming to it would change nothing. The target
      // is rebuilt from the old folder and the new name as written: "/D/data.txt" renamed to
      // "D:\D\Data.txt" gives "/D/Data.txt".
      std::string target(old_folder);
      target += text_cp1252_to_utf8_string(name);
      if (target == os_old) return fs_code::ok;
      if (::rename(os_old.c_str(), target.c_str()) != 0) return last_errno_code();
      fs_power_cut_renamed(os_old, target);
      return fs_code::ok;
    }
    if (!replace) return fs_code::exists;
  }
  if (::rename(os_old.c_str(), os_new.c_str()) != 0) return last_errno_code();
  fs_power_cut_renamed(os_old, os_new);
  return fs_code::ok;
}

FsCode fs_copy(std::string_view source, std::string_view target, bool replace) {
  std::string os_source, os_target;
  FsCode code = fs_map_path(source, &os_source);
  if (!code) code = fs_map_path(target, &os_target);
  if (code) return code;
  int in = ::open(os_source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return last_errno_code();
  struct stat source_st;
  if (::fstat(in, &source_st) != 0) {
    code = last_errno_code();
    ::close(in);
    return code;
  }
  if (S_ISDIR(source_st.st_mode)) {
    ::close(in);
    return fs_code::is_folder;
  }
  struct stat target_st;
  if (::stat(os_target.c_str(), &target_st) == 0) {
    // Opening the target empties it, so copying a file onto itself would destroy the source before
    // it is read.
    if (same_file(source_st, target_st)) code = fs_code::invalid;
    else if (S_ISDIR(target_st.st_mode)) code = fs_code::is_folder;
    else if (!replace) code = fs_code::exists;
    if (code) {
      ::close(in);
      return code;
    }
  }
  // O_EXCL makes the open fail if another process creates the target after the check above.
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (replace ? 0 : O_EXCL);
  int out = ::open(os_target.c_str(), flags, source_st.st_mode & 07777);
  if (out < 0) {
    code = last_errno_code();
    ::close(in);
    return code;
  }
  struct stat out_st;
  // Remembered while the descriptor is open, for the clean-up after a failure; if fstat fails,
  // nothing will be removed.
  bool regular_target = ::fstat(out, &out_st) == 0 && S_ISREG(out_st.st_mode);
  // One buffer serves all calls, so two copies must not run at the same time in a process.
  static char buffer[65536];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      code = last_errno_code();
      break;
    }
    if (n == 0) break;
    code = write_all(out, buffer, static_cast<std::size_t>(n));
    if (code) break;
  }
  if (!code) code = fs_sync_fd(out);
  if (!code) {
    // Set after the last write, since writing would move the modification time again.
    struct timespec times[2] = {source_st.st_atim, source_st.st_mtim};
    ::futimens(out, times);
  }
  // close can report a late write error. It counts as a failure of the copy, but an earlier code
  // is kept.
  if (::close(out) != 0 && !code) code = last_errno_code();
  ::close(in);
  if (code && regular_target) ::unlink(os_target.c_str());  // never a device
  return code;
}

FsCode fs_make_folder(std::string_view path, bool parents) {
  std::string os_path;
  FsCode code = fs_map_path(path, &os_path);
  if (code) return code;
  struct stat st;
  if (::stat(os_path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return fs_code::exists;
    return parents ? fs_code::ok : fs_code::exists;
  }
  if (!parents) return make_one_folder(os_path);
  // Make every missing folder from the first one that is not there.
  for (std::size_t i = 1; i <= os_path.size(); ++i) {
    // Stops at each "/" and at the end: "/A/B/C" tries "/A", "/A/B" and "/A/B/C". Starting at 1
    // keeps the leading slash from giving an empty prefix.
    if (i < os_path.size() && os_path[i] != '/') continue;
    std::string prefix = os_path.substr(0, i);
    if (::stat(prefix.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return fs_code::exists;
      continue;
    }
    code = make_one_folder(prefix);
    // Another process may make the same folder between stat and mkdir, so exists is no failure
    // here.
    if (code && code != fs_code::exists) return code;
  }
  return fs_code::ok;
}

FsCode fs_remove_folder(std::string_view path) {
  std::string os_path;
  FsCode code = fs_map_path(path, &os_path);
  if (code) return code;
  // rmdir refuses a folder that still has entries, which comes back as exists.
  return ::rmdir(os_path.c_str()) == 0 ? fs_code::ok : last_errno_code();
}

FsCode fs_find_entries(std::string_view pattern, unsigned kinds, std::vector<FsEntry>* entries) {
  entries->clear();
  std::string_view folder, name_pattern;
  // Wildcards work in the last name only; the folder part is mapped as a plain path. "DATA\" has
  // no last name and is invalid.
  split_last(pattern, &folder, &name_pattern);
  if (name_pattern.empty()) return fs_code::invalid;
  std::string os_folder = ".";
  if (!folder.empty()) {
    FsCode code = fs_map_path(folder, &os_folder);
    if (code) return code;
  }
  DIR* dir = ::opendir(os_folder.c_str());
  if (!dir) return last_errno_code();
  while (struct dirent* entry = ::readdir(dir)) {
    const char* os_name = entry->d_name;
    if (std::strcmp(os_name, ".") == 0 || std::strcmp(os_name, "..") == 0) continue;
    std::string name = name_from_os(os_name);
    if (!fs_wildcard_match(name_pattern, name)) continue;
    std::string full = os_folder;
    // Uses the name exactly as the OS gave it, because the Windows-1252 form may have lost
    // characters and would not find the file.
    append_component(&full, os_name);
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) continue;  // a dangling link or a file gone meanwhile
    bool folder_entry = S_ISDIR(st.st_mode);
    if (!(kinds & (folder_entry ? fs_find::folders : fs_find::files))) continue;
    entries->push_back(FsEntry{std::move(name), folder_entry, folder_entry ? 0u : static_cast<std::uint64_t>(st.st_size)});
  }
  ::closedir(dir);
  // Compares folded bytes first, then puts the shorter name first ("TP" before "TP1"). The raw
  // bytes decide last, so names differing only in case have a fixed order too: "A.DAT" before
  // "a.dat".
  std::sort(entries->begin(), entries->end(), [](const FsEntry& a, const FsEntry& b) {
    std::size_t n = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < n; ++i) {
      std::uint8_t x = fold(static_cast<std::uint8_t>(a.name[i]));
      std::uint8_t y = fold(static_cast<std::uint8_t>(b.name[i]));
      if (x != y) return x < y;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
  });
  return fs_code::ok;
}

FsCode fs_temp_name(std::string_view folder, std::string_view prefix, std::string* path) {
  path->clear();
  std::string base;
  if (folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    // Converted to Windows-1252 because the finished path goes through fs_map_path like a
    // caller's.
    base = name_from_os(tmp && *tmp ? tmp : "/tmp");
  } else {
    base = std::string(folder);
  }
  if (prefix.size() > 32) return fs_code::too_long;
  char separator = base.find('\\') != std::string::npos ? '\\' : '/';
  if (!base.empty() && !is_separator(base.back())) base.push_back(separator);
  static std::uint32_t counter = 0;
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::uint64_t seed = static_cast<std::uint64_t>(::getpid()) * 2654435761u ^
                       static_cast<std::uint64_t>(std::time(nullptr)) ^
                       reinterpret_cast<std::uintptr_t>(&counter);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // The counter goes on across attempts and calls, so each try starts from a new value. The
    // shift below mixes high bits into the low ones, from which the digits are taken.
    std::uint64_t value = seed + (++counter) * 0x9E3779B97F4A7C15ull;
    value ^= value >> 29;
    std::string candidate = base;
    candidate.append(prefix);
    // Six base-36 digits allow 36^6, about 2.2 billion, names.
    for (int i = 0; i < 6; ++i) {
      candidate.push_back(kDigits[value % 36]);
      value /= 36;
    }
    candidate.append(".TMP");
    FILE* file = nullptr;
    // Creating the file is what claims the name: if two processes try the same one, the loser gets
    // exists and goes on to the next candidate.
    FsCode code = fs_create_exclusive(candidate, &file);
    if (code == fs_code::exists) continue;
    if (code) return code;
    // The empty file stays on the disk to hold the name; deleting it is up to the caller.
    std::fclose(file);
    *path = std::move(candidate);
    return fs_code::ok;
  }
  return fs_code::exists;
}

FsCode fs_current_folder(std::string* path) {
  path->clear();
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) return last_errno_code();
  *path = name_from_os(buffer);
  return fs_code::ok;
}

FsCode fs_set_current_folder(std::string_view path) {
  std::string os_path;
  FsCode code = fs_map_path(path, &os_path);
  if (code) return code;
  // Affects the whole process: relative paths, including the "C:NAME" form, resolve from here
  // afterwards.
  return ::chdir(os_path.c_str()) == 0 ? fs_code::ok : last_errno_code();
}
