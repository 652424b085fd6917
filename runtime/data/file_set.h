#pragma once
// File sets: the data files a form works with, opened together. A set
// list is a comma list of items «file» or «file;flags» (a logical
// name or a file number and its open flags). An item without flags is opened
// read-only (flags 1), except the last, which is opened with flags 0; the last
// item always gets bit 8 and becomes the current file. Every other file is
// closed. Sets stack in environment group 33, so "RESTORE" returns to the
// previous one.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Opens exactly the files of the set list and closes all others, or "RESTORE"s the previous set.
// 166 (with the name) for an undefined file, 141 for "RESTORE" with no set; else the highest status of the opens.
ResultCode select_file_set(StringValue set_list);
