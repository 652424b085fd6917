#pragma once
// platform/fs: when a file was last changed, as a local calendar date.
#include <cstdint>
#include <string_view>

#include "platform/fs/file_system.h"

// The local date of a file's last modification, packed as year * 10000 + month * 100 + day.
FsCode fs_modified_date(std::string_view path, std::int32_t* packed_date);
