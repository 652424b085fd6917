#pragma once
// Lock files: a data file is held exclusively while the file "<logical name>.lock"
// exists in the current folder. The lock file is created in one step that fails
// when it already exists, so of two processes opening at the same moment exactly
// one gets the lock; the other gets 175.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Path of a file's lock file: the current folder joined with the logical name and ".lock" (new work-stack text).
StringValue file_lock_path(std::uint16_t file);
// Creates the lock file holding one blank; 175 when it exists, 138 when it cannot be made.
// The path used is copied into out (room bytes, zero-terminated).
ResultCode file_lock_acquire(std::uint16_t file, char* out, std::uint16_t room);
// Deletes a lock file made by file_lock_acquire.
void file_lock_release(const char* path);
// Whether a file's lock file exists.
bool file_lock_exists(std::uint16_t file);
