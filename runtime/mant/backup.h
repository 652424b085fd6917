#pragma once
// Backup and restore of the data folder: every file of the current folder is copied
// to the application's backup folder (APPPATH_BACKUP), or back from it.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Copies one file, overwriting the target; 164 when the source is missing, 175 when access is
// denied, 0xFFFF for any other failure (the source name becomes the error detail).
ResultCode copy_file(StringValue source, StringValue target);
// Backup (restore false: current folder to backup folder) or restore (the reverse). Open data files
// have their indexes written first; before a restore they are closed. 0 or the first failure.
ResultCode copy_data_folder(bool restore);
// Whether today's backup is still missing: yes when the backup folder is missing (it is then made)
// or empty, no as soon as one of its data files ("*.FD") carries today's date.
bool backup_needed();
