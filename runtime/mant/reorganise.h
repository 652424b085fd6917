#pragma once
// Reorganisation of data files: every live record of a data file is stored again
// into a fresh file, which drops the deleted records and builds the index anew.
//
// The data file is first renamed to its temporary name (kind "TMP") and the records
// are inserted again from there; the temporary file is removed only once the new
// file and its index are on disk. When a temporary file is found at the start, an
// earlier reorganisation was interrupted: the temporary file still holds every
// record, so it is used again instead of being overwritten, and records that reached
// the new data file after the interruption (found there but not in the temporary
// file) are first added to it.
#include <cstdint>
#include <string>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Operations of run_recovery, bit n-1 for item n of "UnLock,Reorg.,Backup,Restore".
namespace recovery_option {
constexpr std::uint16_t unlock = 1;
constexpr std::uint16_t reorganise = 2;
constexpr std::uint16_t backup = 4;
constexpr std::uint16_t restore = 8;
}  // namespace recovery_option

extern const char kRecoveryOptionNames[];  // "UnLock,Reorg.,Backup,Restore"

// Called for every record read back: its key text and the number of records of the temporary file.
using ReorganiseProgress = void (*)(StringValue key_text, std::uint32_t record_count, void* context);
// Called for every data file before its operations run: its number and logical name.
using RecoveryProgress = void (*)(std::uint16_t file, StringValue logical_name, void* context);

// Rebuilds one data file (left closed); 0, or the first failure (the temporary file is then kept).
// On the database server it only makes a missing table and checks it against the dictionary (163
// with the detail naming what differs).
// 163 (the data file named) when most of its records do not fit the dictionary (number fields
// holding other text: a file written by another dictionary); nothing is changed then. When the
// file held bytes that are no whole record (cut at its end, torn), the old file is kept beside
// the new one as "<data file>.old".
ResultCode reorganise_file(std::uint16_t file, ReorganiseProgress progress, void* context);
// The copy the last reorganise_file kept ("<data file>.old"); empty when it kept none.
const std::string& reorganise_kept_copy();
// For every defined data file in number order: delete its lock file (unlock), reorganise it;
// then back up (bit 4) or restore (bit 8) the data folder. Stops at the first failure.
ResultCode run_recovery(std::uint16_t options, RecoveryProgress progress, void* context);
