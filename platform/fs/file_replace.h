#pragma once
// platform/fs: the one way to replace a file's content so that a crash or a
// power cut leaves either the old content or the new one, never a mix.
//
// 1. The new content goes to the temporary file "<target>.new" beside the
//    target (same folder, so the rename cannot cross file systems).
// 2. The temporary is flushed and synced (its bytes are on the disk).
// 3. It is renamed over the target: readers see the old file or the new one.
// 4. The folder is synced, so that the rename itself survives a power cut.
// Any failure before step 3 removes the temporary and leaves the target as it
// was. A process killed before step 3 leaves the target as it was and the
// temporary behind; the next replacement writes over it. One writer replaces
// a file at a time: callers that share a file hold its lock.
#include <cstdio>
#include <string_view>

#include "platform/fs/file_system.h"

// Writes the new content into stream (open for writing on the temporary); true when all was written.
using FsContentWriter = bool (*)(FILE* stream, void* context);

// Replaces (or creates) the file at path with what write writes, in the steps above. With sync false
// steps 2 and 4 are left out: the content is complete before the rename, but a power cut may keep the
// old file. A failure to sync the folder (step 4) is answered after the rename: the new content is
// in place. Codes: those of the path mapping and the OS (not_found for a missing folder, no_space,
// denied, is_folder for a folder at path), io when write answers false without an OS error.
FsCode fs_replace_file(std::string_view path, FsContentWriter write, void* context, bool sync);
// fs_replace_file of the bytes given.
FsCode fs_replace_file_bytes(std::string_view path, std::string_view bytes, bool sync);
