#pragma once
// platform/fs: the only code that touches the file system by name.
//
// Paths come in the runtime's Windows form and encoding: Windows-1252 bytes,
// "\" (or "/") separators, an optional drive prefix ("C:"), names compared
// without case. At the OS boundary a path is mapped: the drive prefix is
// dropped, separators become "/", names are converted to UTF-8, and a name
// that does not exist as written is matched without case, component by
// component, in the folder found so far. A missing last component is used as
// written, so a new file is created with its name as given, inside the existing
// folder found without case. Names returned to the caller are Windows-1252.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using FsCode = std::uint16_t;

namespace fs_code {
constexpr FsCode ok = 0;
constexpr FsCode not_found = 1;      // no such file or folder
constexpr FsCode exists = 2;         // the name is already taken
constexpr FsCode too_long = 3;       // path or one of its names too long
constexpr FsCode no_space = 4;       // disk or quota full
constexpr FsCode denied = 5;         // no permission, read-only file system
constexpr FsCode is_folder = 6;      // a folder where a file was expected (or the reverse)
constexpr FsCode too_many_open = 7;  // no file descriptor left
constexpr FsCode invalid = 8;        // empty name, zero byte, bad mode, same file twice
constexpr FsCode io = 9;             // any other failure of the OS
}  // namespace fs_code

// Longest accepted path, in bytes, before and after mapping.
constexpr std::size_t kFsPathMax = 4095;

// Short English text of a code, for logs and tests.
const char* fs_code_text(FsCode code);
// The code of an errno value (a non-zero one is also remembered for fs_last_os_error_text).
FsCode fs_code_of_errno(int error_number);
// The system's text for the last failure turned into a code ("No space left on device"), when that
// failure gave the code given; "" otherwise.
const char* fs_last_os_error_text(FsCode code);

// True when two names are equal ignoring case (ASCII and Windows-1252 letters).
bool fs_names_equal(std::string_view a, std::string_view b);
// True when name matches pattern ("*" any run, "?" any one byte, "*.*" everything), ignoring case.
bool fs_wildcard_match(std::string_view pattern, std::string_view name);

// Maps a runtime path to the OS path to use (see above). Codes: invalid, too_long.
FsCode fs_map_path(std::string_view path, std::string* os_path);

// Opens a stream with an fopen mode ("rb", "r+b", "wb", "w+b", "ab", "a+b", ...).
FsCode fs_open_stream(std::string_view path, const char* mode, FILE** stream);
// Creates a file that must not exist yet (atomic, for lock files) and opens it read-write.
FsCode fs_create_exclusive(std::string_view path, FILE** stream);
// Flushes a stream and forces its data to the disk.
FsCode fs_sync_stream(FILE* stream);
// Cuts a stream's file back to size bytes, dropping what waits in its buffer (a write that failed
// half-way is taken back so); the stream is then at the new end. invalid for a stream without a
// file of its own (the power-cut test layer's).
FsCode fs_truncate_stream(FILE* stream, std::uint64_t size);

namespace fs_open {
constexpr unsigned read = 1;       // read access
constexpr unsigned write = 2;      // write access
constexpr unsigned create = 4;     // create when missing
constexpr unsigned truncate = 8;   // empty an existing file
constexpr unsigned exclusive = 16; // with create: fail with exists when present
constexpr unsigned append = 32;    // writes go to the end
}  // namespace fs_open
// Opens a file descriptor with the fs_open bits.
FsCode fs_open_fd(std::string_view path, unsigned flags, int* fd);
// Closes a descriptor from fs_open_fd.
FsCode fs_close_fd(int fd);
// Forces a descriptor's data to the disk.
FsCode fs_sync_fd(int fd);

// True when the path names an existing file or folder.
bool fs_exists(std::string_view path);
// True when the path names an existing folder.
bool fs_is_folder(std::string_view path);
// Size in bytes of a file (is_folder for a folder).
FsCode fs_size(std::string_view path, std::uint64_t* size);
// Deletes a file (is_folder for a folder).
FsCode fs_delete(std::string_view path);
// Renames a file or folder; with replace false an existing new name gives exists.
// Changing only the case of a name is always allowed.
FsCode fs_rename(std::string_view old_path, std::string_view new_path, bool replace);
// Copies a file's bytes, mode and modification time; with replace false an existing
// target gives exists. A failed copy leaves no partial target behind.
FsCode fs_copy(std::string_view source, std::string_view target, bool replace);
// Makes a folder (exists when it is already there); with parents, every missing
// folder on the way is made and an existing folder is success.
FsCode fs_make_folder(std::string_view path, bool parents);
// Removes an empty folder.
FsCode fs_remove_folder(std::string_view path);

// A found file or folder: its name (Windows-1252), kind and size.
struct FsEntry {
  std::string name;
  bool folder;
  std::uint64_t size;
};
namespace fs_find {
constexpr unsigned files = 1;
constexpr unsigned folders = 2;
}  // namespace fs_find
// Lists the entries of the pattern's folder whose names match its last name
// ("DATA\TP*.DAT"), files and/or folders as asked, sorted without case; "." and
// ".." are never listed. No match is ok with an empty list; a missing folder is not_found.
FsCode fs_find_entries(std::string_view pattern, unsigned kinds, std::vector<FsEntry>* entries);

// Creates a new empty file with a unique name (prefix, 6 letters or digits, ".TMP") in
// folder (the system's temporary folder when empty) and returns its path.
FsCode fs_temp_name(std::string_view folder, std::string_view prefix, std::string* path);

// The process's current folder (Windows-1252, "/" separators).
FsCode fs_current_folder(std::string* path);
// Changes the process's current folder.
FsCode fs_set_current_folder(std::string_view path);
