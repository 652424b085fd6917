#pragma once
// File channels: a table of 40 numbered channels (0 to 39) over buffered
// streams. Channels 0, 1 and 2 are the process's standard input, output and
// error; a new open takes the lowest empty channel from 3 on. Every file is
// opened through platform/fs, so names keep their Windows form.
//
// Positions are 32-bit byte offsets (data files grow past 64 KiB); the sentinel
// kFileCurrent / kFileEnd stands for the current position or the end.
#include <cstdint>

#include "runtime/core/string_value.h"

using FilePosition = std::uint32_t;

constexpr std::uint16_t kFileChannelCount = 40;
// file_read: read at the current position.
constexpr FilePosition kFileCurrent = 0xFFFFFFFFu;
// file_write, write_file, append_to_file: write at the end.
constexpr FilePosition kFileEnd = 0xFFFFFFFFu;
// write_file: delete the file first, then write from position 0.
constexpr FilePosition kFileReplace = 0xFFFFFFFEu;
// file_read: count for line mode.
constexpr std::uint16_t kFileLineMode = 0xFFFF;

// Open mode bits.
namespace file_mode {
constexpr std::uint16_t read_write = 1;  // existing file read-write, created when missing (default)
constexpr std::uint16_t create = 2;      // create or truncate, then read-write
constexpr std::uint16_t append = 4;      // writes go to the end; reading allowed
constexpr std::uint16_t read_only = 8;   // the file must exist
constexpr std::uint16_t unbuffered = 0x40;  // no stream buffer: each read and write goes straight to the
                                            // system at its position (files of fixed-length records)
constexpr std::uint16_t quiet = 0x80;    // return the failure's code, record nothing
}  // namespace file_mode

// Opens name ("CON": standard output for mode 2, else standard input); the channel
// 0..39, or 163/168/164 with the quiet bit, or 0xFFFF after recording the failure.
std::uint16_t file_open(StringValue name, std::uint16_t mode);
// Closes the channel's stream (never 0..2) and empties the entry; returns the channel.
std::uint16_t file_close(std::uint16_t channel);
// Reads count bytes (kFileLineMode: one line, terminator removed) at position into buffer;
// the bytes stored, or 0xFFFF at the end of the file with nothing read.
std::uint16_t file_read(std::uint16_t channel, FilePosition position, std::uint16_t count, char* buffer,
                        std::uint16_t size);
// The next line as a new work-stack entry; the error value 130 at the end of the file.
StringValue file_read_line_value(std::uint16_t channel);
// The system's text for the cause of the last file_write that came back short ("" before any).
const char* file_write_failure_text();
// Writes length bytes at position (kFileEnd: at the end); the length, 0xFFFF when short, 163 for null bytes.
std::uint16_t file_write(std::uint16_t channel, FilePosition position, const char* bytes, std::uint16_t length);
// file_write of a value; an error value returns its code.
std::uint16_t file_write_value(std::uint16_t channel, FilePosition position, StringValue value);
// 0, or 130 when the stream refuses the position.
ResultCode file_seek(std::uint16_t channel, FilePosition position);
// The current position (0 for channel 0).
FilePosition file_tell(std::uint16_t channel);
// The size in bytes, position unchanged; 0xFFFFFFFF for channels 0..2 and empty channels.
FilePosition file_size(std::uint16_t channel);
// 1 when the position is at or beyond the size, else 0.
std::uint16_t file_at_end(std::uint16_t channel);
// Cuts the channel's file back to size bytes (bytes not yet written are dropped); 0, or 131.
ResultCode file_truncate(std::uint16_t channel, FilePosition size);
// The size of a file by name; 0 when it cannot be opened.
FilePosition file_size_by_name(StringValue name);
// count bytes (-1: the rest) from position as a new work-stack entry; {null,145} without room,
// {null,0xFFFF} when the file cannot be opened or is shorter.
StringValue read_file_part(StringValue name, FilePosition position, std::int32_t count);
// The whole file with every CR LF, then every remaining LF, replaced by separator.
StringValue read_file_joined(StringValue name, StringValue separator);
// Writes bytes at position (kFileEnd appends, kFileReplace deletes first); the length or 0xFFFF.
std::uint16_t write_file(StringValue name, FilePosition position, const char* bytes, std::uint16_t length);
// write_file of a text; 0 when all bytes were written, else 131.
ResultCode append_to_file(StringValue name, FilePosition position, StringValue text);
// 0, or -1 when the file could not be deleted.
std::int16_t file_delete(StringValue name);
// 0, or -1 when the file could not be renamed (an existing new name is kept).
std::int16_t file_rename(StringValue old_name, StringValue new_name);

// True when the channel holds a stream (0..2 always do).
bool file_channel_is_open(std::uint16_t channel);
