#pragma once
// Lock files: a data file is held exclusively while the file "<logical name>.lock"
// exists in the current folder. The lock file is created in one step that fails
// when it already exists, so of two processes opening at the same moment exactly
// one gets the lock; the other gets 175.
//
// This module owns the table of the lock files this process holds. The holder keeps
// each one open with an advisory lock of the system (platform/fs lock files), which
// the system drops when the process dies: a lock file that nobody holds is stale,
// left by a till or tool that was killed, and only reorganisation takes it over.
// A crash of this process leaves its lock files behind, stale.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

constexpr std::uint16_t kLockPathRoom = 400;

// Path of a file's lock file: the current folder joined with the logical name and ".lock" (new work-stack text).
StringValue file_lock_path(std::uint16_t file);
// Creates and holds the lock file (one blank); 175 when it exists (or this process holds it), 138
// when it cannot be made. A lock reserved by file_lock_reserve is handed to this call instead.
// The path used is copied into out (room bytes, zero-terminated).
ResultCode file_lock_acquire(std::uint16_t file, char* out, std::uint16_t room);
// Reorganisation: holds the file's lock, taking over a stale one; the next file_lock_acquire of
// the file gets it. 175 when a live process holds it, 138 when it cannot be made.
ResultCode file_lock_reserve(std::uint16_t file, char* out, std::uint16_t room);
// Deletes and lets go of a lock file this process holds (nothing for any other path).
void file_lock_release(const char* path);
// Whether a file's lock file exists.
bool file_lock_exists(std::uint16_t file);
// Whether it exists and no live process holds it.
bool file_lock_is_stale(std::uint16_t file);
// Whether a live process (this one included) holds it.
bool file_lock_is_held(std::uint16_t file);
