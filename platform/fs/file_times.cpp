/*
 * Maps the path, reads the modification time and packs its local date into one decimal number:
 * year 2024, month 3, day 5 gives 20240305; failures leave 0.
 */
#include "platform/fs/file_times.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <string>

FsCode fs_modified_date(std::string_view path, std::int32_t* packed_date) {
  *packed_date = 0;
  std::string os_path;
  FsCode code = fs_map_path(path, &os_path);
  if (code) return code;
  struct stat st;
  if (::stat(os_path.c_str(), &st) != 0) return fs_code_of_errno(errno);
  struct tm local;
  if (!::localtime_r(&st.st_mtime, &local)) return fs_code::io;
  *packed_date = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
  return fs_code::ok;
}
