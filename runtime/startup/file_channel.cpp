#include "runtime/startup/file_channel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/fs/file_system.h"
#include "platform/text/encoding.h"
#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/error_detail.h"

namespace {

constexpr std::uint16_t kNameLimit = 384;  // names of this length or longer are refused
constexpr std::size_t kPiece = 512;        // bytes per read or write request
constexpr int kEndOfFileMark = 26;         // the old end-of-file byte (Ctrl-Z)

struct Channel {
  FILE* stream;
  bool wrote_last;  // the last operation was a write: reposition before reading
  bool unbuffered;  // opened with file_mode::unbuffered
  FilePosition write_end;  // where the last write ended, while wrote_last (kFileEnd: not known)
};

struct ChannelTable {
  bool initialised;
  Channel channels[kFileChannelCount];
};

ChannelTable g_table{};

void ensure_table() {
  if (g_table.initialised) return;
  g_table.initialised = true;
  g_table.channels[0] = Channel{stdin, false, false, kFileEnd};
  g_table.channels[1] = Channel{stdout, false, false, kFileEnd};
  g_table.channels[2] = Channel{stderr, false, false, kFileEnd};
}

FILE* stream_of(std::uint16_t channel) {
  ensure_table();
  return channel < kFileChannelCount ? g_table.channels[channel].stream : nullptr;
}

std::string_view view_of(StringValue value) { return std::string_view(value.pointer, value.length); }

bool is_console_name(StringValue name) {
  return name.length == 3 && fs_names_equal(view_of(name), "CON");
}

// Gets the stream ready for reading after a write (the C library requires a
// positioning call between output and input on the same stream).
void prepare_read(std::uint16_t channel) {
  Channel& entry = g_table.channels[channel];
  if (entry.wrote_last) {
    std::fseek(entry.stream, 0, SEEK_CUR);
    entry.wrote_last = false;
  }
}

std::uint16_t open_failure(StringValue name, std::uint16_t mode, ResultCode code) {
  if (mode & file_mode::quiet) return code;
  record_error(1, origin::streams, code, code);
  report_error(code, name.pointer ? name : sv(""), 1);
  return 0xFFFF;
}

// One line into buffer, terminator (CR LF, CR or LF) consumed and left out.
// Returns the bytes stored, or 0xFFFF at the end of the file with nothing read.
std::uint16_t read_line(std::uint16_t channel, FILE* stream, char* buffer, std::uint16_t size) {
  std::uint16_t got = 0;
  bool ended = false;
  bool terminated = false;
  while (got < size) {
    int c = std::getc(stream);
    if (c == EOF) {
      ended = true;
      break;
    }
    if (c == '\r') {
      int next = std::getc(stream);
      if (next != '\n' && next != EOF) std::ungetc(next, stream);
      terminated = true;
      break;
    }
    if (c == '\n') {
      terminated = true;
      break;
    }
    if (c == kEndOfFileMark) {
      // The console's end mark is always skipped; in a file only as its very last byte.
      if (channel == 0) continue;
      int next = std::getc(stream);
      if (next == EOF && got == 0) {
        ended = true;
        break;
      }
      if (next != EOF) std::ungetc(next, stream);
    }
    buffer[got++] = static_cast<char>(c);
  }
  if (!terminated && ended && got == 0) return 0xFFFF;
  if (text_is_utf8_non_ascii(buffer, got)) {
    // A line saved as UTF-8: back to one byte per character, '?' for the rest.
    got = static_cast<std::uint16_t>(text_utf8_to_cp1252(buffer, got, buffer, got, '?'));
  }
  return got;
}

std::uint16_t read_count(std::uint16_t channel, FILE* stream, std::uint16_t count, char* buffer,
                         std::uint16_t size) {
  std::uint32_t want = count < size ? count : size;
  std::uint32_t got = 0;
  std::size_t piece = channel == 0 ? 1 : kPiece;
  while (got < want) {
    std::size_t ask = want - got < piece ? want - got : piece;
    std::size_t n = std::fread(buffer + got, 1, ask, stream);
    got += static_cast<std::uint32_t>(n);
    if (n < ask) break;
  }
  if (got == 0 && want > 0) return 0xFFFF;
  return static_cast<std::uint16_t>(got);
}

// Appends the lines of text joined by separator (CR LF, then LF, replaced),
// each line that is UTF-8 with non-ASCII characters converted to Windows-1252,
// into out when it is not null; returns the length (may exceed 65,535).
std::uint32_t join_lines(StringValue text, StringValue separator, char* out) {
  std::uint32_t length = 0;
  std::uint32_t start = 0;
  auto emit_line = [&](std::uint32_t from, std::uint32_t to) {
    const char* line = text.pointer + from;
    std::uint32_t n = to - from;
    if (text_is_utf8_non_ascii(line, n)) {
      if (out) {
        n = static_cast<std::uint32_t>(text_utf8_to_cp1252(line, n, out + length, n, '?'));
      } else {
        // The converted size: one byte per character.
        std::uint32_t count = 0;
        for (std::uint32_t i = 0; i < n;) {
          i += static_cast<std::uint32_t>(text_utf8_decode(line + i, n - i, nullptr));
          ++count;
        }
        n = count;
      }
    } else if (out) {
      std::memcpy(out + length, line, n);
    }
    length += n;
  };
  for (std::uint32_t i = 0; i < text.length; ++i) {
    if (text.pointer[i] != '\n') continue;
    std::uint32_t end = (i > start && text.pointer[i - 1] == '\r') ? i - 1 : i;
    emit_line(start, end);
    if (out && separator.length) std::memcpy(out + length, separator.pointer, separator.length);
    length += separator.length;
    start = i + 1;
  }
  emit_line(start, text.length);
  return length;
}

}  // namespace

namespace {

int g_write_errno = 0;  // errno of the last write that failed, -1 when it gave none

std::uint16_t write_failed() {
  g_write_errno = errno != 0 ? errno : -1;
  return 0xFFFF;
}

}  // namespace

const char* file_write_failure_text() {
  if (g_write_errno == 0) return "";
  return g_write_errno > 0 ? std::strerror(g_write_errno) : "the write was cut short";
}

std::uint16_t file_open(StringValue name, std::uint16_t mode) {
  ensure_table();
  if (!name.pointer || name.length == 0 || name.length >= kNameLimit) {
    return open_failure(name, mode, rc::data_error);
  }
  char mode_text[4];
  std::size_t n = 0;
  mode_text[n++] = (mode & file_mode::create) ? 'w' : (mode & file_mode::append) ? 'a' : 'r';
  mode_text[n++] = 'b';
  if (!(mode & file_mode::read_only)) mode_text[n++] = '+';
  mode_text[n] = 0;

  std::uint16_t channel = 3;
  while (channel < kFileChannelCount && g_table.channels[channel].stream) ++channel;
  if (channel >= kFileChannelCount) return open_failure(name, mode, rc::data_out_of_bounds);

  if (is_console_name(name)) return (mode & 0x1F) == file_mode::create ? 1 : 0;

  FILE* stream = nullptr;
  FsCode code = fs_open_stream(view_of(name), mode_text, &stream);
  if (code == fs_code::not_found && !(mode & file_mode::read_only)) {
    // Modes 1 and 4 create a missing file: create it (never truncating one that
    // appeared meanwhile), then open it again with the mode asked for.
    int fd = -1;
    if (fs_open_fd(view_of(name), fs_open::write | fs_open::create, &fd) == fs_code::ok) {
      fs_close_fd(fd);
      code = fs_open_stream(view_of(name), mode_text, &stream);
    }
  }
  if (code || !stream) return open_failure(name, mode, rc::file_not_found);
  // Without a buffer a positioning call reads nothing ahead and a write is one system call.
  if (mode & file_mode::unbuffered) std::setvbuf(stream, nullptr, _IONBF, 0);
  g_table.channels[channel] = Channel{stream, false, (mode & file_mode::unbuffered) != 0, kFileEnd};
  return channel;
}

std::uint16_t file_close(std::uint16_t channel) {
  ensure_table();
  if (channel >= 3 && channel < kFileChannelCount && g_table.channels[channel].stream) {
    std::fclose(g_table.channels[channel].stream);
    g_table.channels[channel] = Channel{nullptr, false, false, kFileEnd};
  }
  return channel;
}

std::uint16_t file_read(std::uint16_t channel, FilePosition position, std::uint16_t count, char* buffer,
                        std::uint16_t size) {
  FILE* stream = stream_of(channel);
  if (!stream || !buffer) return 0xFFFF;
  if (position != kFileCurrent) {
    if (std::fseek(stream, static_cast<long>(position), SEEK_SET) != 0) return 0xFFFF;
    g_table.channels[channel].wrote_last = false;
  }
  prepare_read(channel);
  if (count == kFileLineMode) {
    // No room for even one byte: nothing can be read (and a caller's line loop must end).
    if (size == 0) return 0xFFFF;
    return read_line(channel, stream, buffer, size);
  }
  return read_count(channel, stream, count, buffer, size);
}

StringValue file_read_line_value(std::uint16_t channel) {
  StringValue area = work_stack_free_area();
  if (area.length == 0) return string_value_error(rc::out_of_memory);
  std::uint16_t size = area.length == 0xFFFF ? 0xFFFE : area.length;
  std::uint16_t n = file_read(channel, kFileCurrent, kFileLineMode, const_cast<char*>(area.pointer), size);
  if (n == 0xFFFF) return string_value_error(rc::disk_io);
  // The line already lies where the next entry starts: just claim it.
  ResultCode code = work_stack_alloc(n, 0xFF);
  if (code) return string_value_error(code);
  return work_stack_top();
}

std::uint16_t file_write(std::uint16_t channel, FilePosition position, const char* bytes, std::uint16_t length) {
  if (!bytes) return rc::data_error;
  FILE* stream = stream_of(channel);
  if (!stream) return 0xFFFF;
  Channel& entry = g_table.channels[channel];
  // A write where the last one ended needs no positioning (records written one after another).
  if (!entry.wrote_last || position == kFileEnd || position != entry.write_end) {
    // Standard output and error do not seek; a refused position there is no failure.
    int seek = position == kFileEnd ? std::fseek(stream, 0, SEEK_END)
                                    : std::fseek(stream, static_cast<long>(position), SEEK_SET);
    if (seek != 0 && channel >= 3) return 0xFFFF;
  }
  entry.wrote_last = true;
  entry.write_end = kFileEnd;
  if (g_table.channels[channel].unbuffered) {
    // One system call for the whole record.
    errno = 0;
    if (std::fwrite(bytes, 1, length, stream) != length) return write_failed();
    if (position != kFileEnd && channel >= 3) entry.write_end = position + length;
    return length;
  }
  char piece[kPiece];
  std::uint32_t done = 0;
  while (done < length) {
    std::size_t n = length - done < kPiece ? length - done : kPiece;
    std::memcpy(piece, bytes + done, n);
    errno = 0;
    if (std::fwrite(piece, 1, n, stream) != n) return write_failed();
    done += static_cast<std::uint32_t>(n);
  }
  // Flushed at once, so that a full disk shows here and not at closing time,
  // and other processes see the record.
  errno = 0;
  if (std::fflush(stream) != 0) return write_failed();
  if (position != kFileEnd && channel >= 3) entry.write_end = position + length;
  return length;
}

std::uint16_t file_write_value(std::uint16_t channel, FilePosition position, StringValue value) {
  ResultCode code = string_value_code(value);
  if (code) return code;
  std::uint16_t written = file_write(channel, position, value.pointer, value.length);
  return written == value.length ? written : 0xFFFF;
}

ResultCode file_seek(std::uint16_t channel, FilePosition position) {
  FILE* stream = stream_of(channel);
  if (!stream || position == kFileCurrent) return rc::disk_io;
  if (std::fseek(stream, static_cast<long>(position), SEEK_SET) != 0) return rc::disk_io;
  g_table.channels[channel].wrote_last = false;
  return 0;
}

FilePosition file_tell(std::uint16_t channel) {
  FILE* stream = stream_of(channel);
  if (!stream || channel == 0) return 0;
  long position = std::ftell(stream);
  if (position < 0) return 0;
  return position >= static_cast<long>(kFileReplace) ? kFileReplace - 1 : static_cast<FilePosition>(position);
}

FilePosition file_size(std::uint16_t channel) {
  FILE* stream = stream_of(channel);
  if (!stream || channel < 3) return 0xFFFFFFFFu;
  long here = std::ftell(stream);
  if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return 0xFFFFFFFFu;
  long size = std::ftell(stream);
  std::fseek(stream, here, SEEK_SET);
  g_table.channels[channel].wrote_last = false;
  if (size < 0) return 0xFFFFFFFFu;
  return size >= static_cast<long>(kFileReplace) ? kFileReplace - 1 : static_cast<FilePosition>(size);
}

std::uint16_t file_at_end(std::uint16_t channel) {
  FILE* stream = stream_of(channel);
  if (!stream) return 1;
  if (channel < 3) return std::feof(stream) ? 1 : 0;
  return file_tell(channel) >= file_size(channel) ? 1 : 0;
}

ResultCode file_truncate(std::uint16_t channel, FilePosition size) {
  FILE* stream = stream_of(channel);
  if (!stream || channel < 3) return rc::file_io;
  g_table.channels[channel].wrote_last = false;
  return fs_truncate_stream(stream, size) == fs_code::ok ? 0 : rc::file_io;
}

FilePosition file_size_by_name(StringValue name) {
  std::uint16_t channel = file_open(name, file_mode::read_only | file_mode::quiet);
  if (channel < 3 || channel >= kFileChannelCount) return 0;
  FilePosition size = file_size(channel);
  file_close(channel);
  return size == 0xFFFFFFFFu ? 0 : size;
}

StringValue read_file_part(StringValue name, FilePosition position, std::int32_t count) {
  StackMark mark = work_stack_mark();
  if (count == 0) return work_stack_return(mark, sv(""));
  std::uint16_t channel = file_open(name, file_mode::read_only | file_mode::quiet);
  if (channel < 3 || channel >= kFileChannelCount) return string_value_error(rc::nothing);
  std::int64_t want = count;
  if (count < 0) {
    FilePosition size = file_size(channel);
    want = size == 0xFFFFFFFFu || size <= position ? 0 : static_cast<std::int64_t>(size) - position;
  }
  if (want == 0) {
    file_close(channel);
    return work_stack_return(mark, sv(""));
  }
  if (want > 0xFFFE || want > static_cast<std::int64_t>(work_stack_available())) {
    file_close(channel);
    return string_value_error(rc::out_of_memory);
  }
  std::uint16_t n = static_cast<std::uint16_t>(want);
  ResultCode code = work_stack_alloc(n, 0xFF);
  if (code) {
    file_close(channel);
    return string_value_error(code);
  }
  StringValue part = work_stack_top();
  std::uint16_t got = file_read(channel, position, n, const_cast<char*>(part.pointer), n);
  file_close(channel);
  if (got != n) {
    work_stack_release(mark);
    return string_value_error(rc::nothing);
  }
  return part;
}

StringValue read_file_joined(StringValue name, StringValue separator) {
  StackMark mark = work_stack_mark();
  if (!separator.pointer) separator = sv("");
  StringValue whole = read_file_part(name, 0, -1);
  if (!whole.pointer) {
    work_stack_release(mark);
    return whole;
  }
  std::uint32_t length = join_lines(whole, separator, nullptr);
  if (length > 0xFFFF) {
    work_stack_release(mark);
    return string_value_error(rc::string_too_long);
  }
  ResultCode code = work_stack_alloc(static_cast<std::uint16_t>(length), 0xFF);
  if (code) {
    work_stack_release(mark);
    return string_value_error(code);
  }
  StringValue joined = work_stack_top();
  join_lines(whole, separator, const_cast<char*>(joined.pointer));
  return work_stack_return(mark, joined);
}

std::uint16_t write_file(StringValue name, FilePosition position, const char* bytes, std::uint16_t length) {
  if (length == 0) return 0xFFFF;
  if (position == kFileReplace) {
    file_delete(name);
    position = 0;
  }
  std::uint16_t channel = file_open(name, file_mode::read_write);
  if (channel < 3 || channel >= kFileChannelCount) return 0xFFFF;
  std::uint16_t written = file_write(channel, position, bytes, length);
  file_close(channel);
  return written == length ? written : 0xFFFF;
}

ResultCode append_to_file(StringValue name, FilePosition position, StringValue text) {
  ResultCode code = string_value_code(text);
  if (code) return code;
  if (text.length == 0) return 0;
  return write_file(name, position, text.pointer, text.length) == text.length ? 0 : rc::file_io;
}

std::int16_t file_delete(StringValue name) {
  if (!name.pointer || name.length == 0) return -1;
  return fs_delete(view_of(name)) == fs_code::ok ? 0 : -1;
}

std::int16_t file_rename(StringValue old_name, StringValue new_name) {
  if (!old_name.pointer || !new_name.pointer || old_name.length == 0 || new_name.length == 0) return -1;
  return fs_rename(view_of(old_name), view_of(new_name), false) == fs_code::ok ? 0 : -1;
}

bool file_channel_is_open(std::uint16_t channel) { return stream_of(channel) != nullptr; }
