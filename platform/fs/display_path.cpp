/*
 * Drops a leading drive letter and colon, then turns each backslash into a slash: "C:\shop\A.DAT"
 * becomes "/shop/A.DAT".
 */
#include "platform/fs/display_path.h"

std::string fs_display_path(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    path.remove_prefix(2);
  std::string shown(path);
  for (char& c : shown)
    if (c == '\\') c = '/';
  return shown;
}
