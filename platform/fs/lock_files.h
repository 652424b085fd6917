#pragma once
// platform/fs: lock files that know whether their holder is still alive.
//
// A lock file marks a data file as held exclusively. Its presence is the lock, as
// every reader of the files expects; beside that, the process that made it keeps
// it open with an advisory lock of the operating system for as long as it holds
// it. The system drops that advisory lock when the process ends in any way (also
// kill -9), so a lock file whose advisory lock nobody holds is stale: left behind
// by a till or tool that died. The descriptor is the holder's handle.
#include <string_view>

#include "platform/fs/file_system.h"

// Creates the lock file (one blank; empty when the disk is full) and holds it. Codes: exists when a lock file is already
// there (held or stale), or the code of the failure.
FsCode fs_lock_create(std::string_view path, int* fd);
// Holds a lock file that exists but that no process holds any more. Codes: denied when a live
// process holds it, not_found when it is gone (or was replaced while taking it).
FsCode fs_lock_take_stale(std::string_view path, int* fd);
// Whether a live process holds the lock file (false when there is none or it is stale).
bool fs_lock_is_held(std::string_view path);
// Lets go of a lock file: deletes it first, then gives up the hold.
void fs_lock_release(std::string_view path, int fd);
