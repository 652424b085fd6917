#pragma once
// platform/fs test mode: a power cut simulated over one folder, as a crash-test file layer does.
//
// While recording, every change that platform/fs makes below the folder is logged in order: a
// file created or emptied, the bytes of each write (streams opened there write through the log),
// a file synced, a rename, a file deleted, the folder synced. The program runs on the real files
// as usual. Afterwards fs_power_cut_apply rewrites the folder as a disk would hold it had the
// power gone right after a given number of logged operations:
// - what a file held at its last sync is kept;
// - each 512-byte sector written after that sync is kept, dropped, or torn (its first half new,
//   the rest old), chosen by the seed; an emptying after the sync may or may not have happened;
// - renames and deletes not followed by a sync of their folder are undone (a file created stays).
// The log stays, so one recorded run gives the state of every cut point. Only tests use this.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/fs/file_system.h"

// Starts recording changes below the folder (an OS path), taking the state of its files as the
// starting point. Forgets an earlier log. invalid when the folder cannot be read.
FsCode fs_power_cut_record(std::string_view os_folder);
// Stops recording; the log is kept for fs_power_cut_apply.
void fs_power_cut_stop();
// Number of operations logged so far.
std::uint32_t fs_power_cut_operations();
// Rewrites the folder to its state after a power cut behind the first `operations` operations
// (recording must be stopped). ok, invalid without a log, or the OS's code.
FsCode fs_power_cut_apply(std::uint32_t operations, std::uint32_t seed);
// Stops recording and forgets the log.
void fs_power_cut_forget();

// --- Hooks for platform/fs itself (no-ops while nothing is recorded).

// True while recording and os_path lies below the recorded folder.
bool fs_power_cut_watching(const std::string& os_path);

// The stream to hand out for a stream just opened on os_path with mode: itself, or, below a
// recorded folder, a stream that writes through the log (the real one is then closed). created
// says the open made the file; an emptying "w" mode logs the emptying.
FILE* fs_power_cut_stream(FILE* real, const std::string& os_path, const char* mode, bool created);
// Logs that a descriptor was opened on os_path (for a later fs_power_cut_sync_fd); created as above.
void fs_power_cut_opened_fd(int fd, const std::string& os_path, bool created);
void fs_power_cut_closed_fd(int fd);
// Logs that the file behind a descriptor was emptied (opened with truncation).
void fs_power_cut_emptied_fd(int fd);
// The descriptor behind one of our streams, -1 for any other stream.
int fs_power_cut_stream_fd(FILE* stream);
// Logs a sync of the file behind a descriptor.
void fs_power_cut_sync_fd(int fd);
// Logs a rename, a delete and a sync of a folder (OS paths), after they succeeded.
void fs_power_cut_renamed(const std::string& os_old, const std::string& os_new);
void fs_power_cut_deleted(const std::string& os_path);
void fs_power_cut_folder_synced(const std::string& os_folder);
