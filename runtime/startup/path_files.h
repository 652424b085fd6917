#pragma once
// Path operations that look at the file system (through platform/fs): the
// current folder, finding files in folder lists, listing, making folders,
// temporary names. Paths are in the runtime's Windows form.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Longest path these operations accept; longer ones are refused with 163 (recorded, origin 17).
constexpr std::uint16_t kMaxPathLength = 383;

// The process's current folder in Windows form (new work-stack text).
StringValue current_folder();
// name when it exists, else the first folder of the comma list in which it exists joined with it;
// the empty text when none.
StringValue find_in_folders(StringValue folders, StringValue name);
// Names (without folder) of the files matching a wild-card pattern, separated by zero bytes;
// 164 when none matches.
StringValue find_files(StringValue pattern);
// Makes the folder part of path and its missing parents; 163 reported with the path when it has none.
ResultCode make_folders(StringValue path);
// A fresh unique name in the TEMP folder, followed by "." and name.
StringValue temp_file_path(StringValue name);
