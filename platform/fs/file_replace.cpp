/*
 * Replaces a file by writing the new content to "<target>.new" beside it and renaming that over
 * the target, so the old content stays in place until the new is complete. A failure up to the
 * rename removes the temporary file and leaves the target as it was. With sync, the data is synced
 * before the rename and the folder after it. The fs_power_cut calls are told of the steps as they
 * happen.
 */
#include "platform/fs/file_replace.h"

#include "platform/fs/power_cut.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// Callers set errno to 0 before the operation, so that an older error is not reported; the
// fallback serves failures that set none.
FsCode errno_code_or(FsCode fallback) { return errno ? fs_code_of_errno(errno) : fallback; }

// Syncs the folder that holds an OS path. File systems that cannot sync a folder answer EINVAL:
// there is nothing more to do on them.
FsCode sync_folder_of(const std::string& os_path) {
  std::size_t slash = os_path.find_last_of('/');
  // "/shop/A.DAT" gives "/shop", "/A.DAT" gives "/" and a bare "A.DAT" gives ".".
  std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/")
                                                                                 : os_path.substr(0, slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fs_code_of_errno(errno);
  FsCode code = fs_code::ok;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (errno != EINVAL) code = fs_code_of_errno(errno);
    break;
  }
  ::close(fd);
  if (!code) fs_power_cut_folder_synced(folder);
  return code;
}

// Creates (or empties) "<target>.new" and opens it for writing (the usual permissions of a new file);
// the descriptor, or -1 with *code set.
int create_temporary(const std::string& os_target, std::string* os_temporary, FsCode* code) {
  *os_temporary = os_target + ".new";
  const bool watched = fs_power_cut_watching(*os_temporary);
  // This has to be asked before the open, which creates the file if it is absent.
  const bool existed = watched && ::access(os_temporary->c_str(), F_OK) == 0;
  int fd = ::open(os_temporary->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) *code = fs_code_of_errno(errno);
  if (fd >= 0 && watched) {
    fs_power_cut_opened_fd(fd, *os_temporary, !existed);
    if (existed) fs_power_cut_emptied_fd(fd);
  }
  return fd;
}

bool write_bytes(FILE* stream, void* context) {
  const std::string_view* bytes = static_cast<const std::string_view*>(context);
  // An empty text may have a null data pointer, so it is not passed to fwrite.
  return bytes->empty() || std::fwrite(bytes->data(), 1, bytes->size(), stream) == bytes->size();
}

}  // namespace

FsCode fs_replace_file(std::string_view path, FsContentWriter write, void* context, bool sync) {
  if (!write) return fs_code::invalid;
  std::string os_target;
  FsCode code = fs_map_path(path, &os_target);
  if (code) return code;
  std::string os_temporary;
  int fd = create_temporary(os_target, &os_temporary, &code);
  if (fd < 0) return code;
  FILE* stream = ::fdopen(fd, "wb");
  if (!stream) {
    code = fs_code_of_errno(errno);
    // fdopen did not take over the descriptor, so it is closed here; once it succeeds, fclose does
    // that.
    fs_close_fd(fd);
    ::unlink(os_temporary.c_str());
    return code;
  }
  if (fs_power_cut_watching(os_temporary)) {
    stream = fs_power_cut_stream(stream, os_temporary, "wb", false);
    if (!stream) {
      ::unlink(os_temporary.c_str());
      return fs_code::io;
    }
  }
  errno = 0;
  if (!write(stream, context)) code = errno_code_or(fs_code::io);
  if (!code) {
    errno = 0;
    if (std::fflush(stream) != 0) code = errno_code_or(fs_code::io);
  }
  // If the rename reached the disk before the data, a power loss could leave the target's name on
  // incomplete content.
  if (!code && sync) code = fs_sync_stream(stream);
  errno = 0;
  // The stream is closed even after a failure, and the first error is the one kept.
  if (std::fclose(stream) != 0 && !code) code = errno_code_or(fs_code::io);
  if (!code && ::rename(os_temporary.c_str(), os_target.c_str()) != 0) code = fs_code_of_errno(errno);
  if (!code) fs_power_cut_renamed(os_temporary, os_target);
  if (code) {
    if (::unlink(os_temporary.c_str()) == 0) fs_power_cut_deleted(os_temporary);
    return code;
  }
  // The rename is already done here, so an error from the folder sync means the new content is in
  // place but may not survive a power loss.
  return sync ? sync_folder_of(os_target) : fs_code::ok;
}

FsCode fs_replace_file_bytes(std::string_view path, std::string_view bytes, bool sync) {
  return fs_replace_file(path, write_bytes, &bytes, sync);
}
