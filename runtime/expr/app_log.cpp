/*
 * Builds log text and appends it to the log file. Callers either pass one value for a line
 * filtered by the trace bits, or a text that is framed with date and time. Both paths build their
 * bytes first, then open, append and close in one go, so no channel stays open between calls.
 * Paths and records live on the work stack, and each writer releases its mark only after the last
 * use of them.
 */
#include "runtime/expr/app_log.h"

#include <string>

#include "runtime/core/work_stack.h"
#include "runtime/expr/date_time.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/app_identity.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/file_channel.h"

namespace {
const char kRecordHead[] = "*****************************\r\n Date:";
const char kRecordTail[] = "\r\n**********************\r\n\r\n";

// Appends bytes to a file without reporting anything; true when every byte was written.
bool append_quietly(StringValue path, StringValue bytes) {
  // A channel number at or above kFileChannelCount means the open failed, so there is nothing to
  // close.
  std::uint16_t channel = file_open(path, file_mode::append | file_mode::quiet);
  if (channel >= kFileChannelCount) return false;
  bool written = file_write_value(channel, kFileEnd, bytes) == bytes.length;
  file_close(channel);
  return written;
}
}  // namespace

// The default path is built in a local string, so it must go onto the work stack before returning;
// the caller releases it.
StringValue log_file_path() {
  StackMark mark = work_stack_mark();
  StringValue stored = env_read(env::misc, env::log_path);
  if (stored.length != 0) return work_stack_return(mark, stored);
  std::string path(sv_view(application_prefix()));
  path += "log.txt";
  return work_stack_return(mark, sv(path));
}

ResultCode set_log_file(StringValue path) {
  ResultCode code = env_write(env::misc, env::log_path, path);
  if (code) return code;
  StackMark mark = work_stack_mark();
  // The name is read back from the store, so the file deleted is the one later writes will use.
  // The result of the delete is ignored.
  file_delete(work_stack_return(mark, env_read(env::misc, env::log_path)));
  work_stack_release(mark);
  return 0;
}

void write_log_line(StringValue value, std::uint16_t mask) {
  // Only the low byte of the trace word counts, so a mask with bits only above 0xFF writes
  // nothing.
  if ((mask & static_cast<std::uint16_t>(state_word_get(sysvar::trace) & 0xFF)) == 0) return;
  ResultCode code = string_value_code(value);
  std::string line = code ? "Error #" + std::to_string(code) : std::string(sv_view(value));
  line += "\r\n";
  // Cuts from the middle so that the line end survives: at 65540 bytes, 5 go at offset 65533,
  // leaving 65535 with "\r\n" last.
  if (line.size() > 0xFFFF) line.erase(0xFFFD, line.size() - 0xFFFF);
  StackMark mark = work_stack_mark();
  StringValue path = log_file_path();
  if (path.pointer) append_quietly(path, sv(line));
  work_stack_release(mark);
}

StringValue log_record_text(StringValue text, StringValue date, StringValue time) {
  StackMark mark = work_stack_mark();
  std::string record = kRecordHead;
  record += sv_view(date);
  record += " - Time:";
  record += sv_view(time);
  record += " - User:0\r\n";
  record += sv_view(text);
  record += kRecordTail;
  // A StringValue length has 16 bits, so a longer record becomes an error value, which
  // append_log_record detects before it opens a file.
  if (record.size() > 0xFFFF) return work_stack_return(mark, string_value_error(rc::string_too_long));
  return work_stack_return(mark, sv(record));
}

ResultCode append_log_record(StringValue text, StringValue path) {
  StackMark mark = work_stack_mark();
  if (path.pointer == nullptr || path.length == 0) path = log_file_path();
  StringValue date = date_format(date_from_packed(date_today()), 2);
  StringValue time = time_format(time_now(), 3);
  StringValue record = log_record_text(text, date, time);
  ResultCode code = string_value_code(record);
  if (code == 0) {
    // Opened without the quiet bit: a failure is recorded (origin Streams) with the path as detail.
    std::uint16_t channel = file_open(path, file_mode::append);
    if (channel >= kFileChannelCount) {
      code = rc::file_not_found;
    } else {
      // A short write sets the code but still falls through to the close.
      if (file_write_value(channel, kFileEnd, record) != record.length) code = rc::file_io;
      file_close(channel);
    }
  }
  work_stack_release(mark);
  return code;
}
