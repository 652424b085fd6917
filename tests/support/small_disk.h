#pragma once
// SmallDisk: a tmpfs of a given size mounted on a fresh temporary folder, for full-disk tests
// (needs root; mounted is false otherwise and the test skips). Unmounted when the object ends.
#include <sys/mount.h>

#include <string>

#include "tests/support/temp_folder.h"

struct SmallDisk {
  TempFolder folder{"tallyra-small-disk"};
  bool mounted = false;

  explicit SmallDisk(const std::string& size) {
    const std::string options = "size=" + size + ",mode=0777";
    mounted = !folder.path.empty() && mount("tmpfs", folder.path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted) umount2(folder.path.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  std::string os(const std::string& relative) const { return folder.os(relative); }
};
