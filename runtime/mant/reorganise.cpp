#include "runtime/mant/reorganise.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/fs/file_system.h"
#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/data_store.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/file_lock.h"
#include "runtime/data/record_buffer.h"
#include "runtime/data/sql_tables.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/mant/backup.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/file_channel.h"

const char kRecoveryOptionNames[] = "UnLock,Reorg.,Backup,Restore";

namespace {

constexpr char kDeletedMark = 27;
constexpr std::uint16_t kUpStatNoLocks = 2;  // _UPSTAT: files are opened under temporary names, without locks

// A path of a data file's kind as a string (empty when it cannot be built).
std::string file_path(std::uint16_t file, std::uint16_t kind) {
  StackMark mark = work_stack_mark();
  StringValue path = data_file_path(file, kind);
  std::string out = string_value_code(path) ? std::string() : std::string(sv_view(path));
  work_stack_release(mark);
  return out;
}

// A record that holds a zero byte was never written whole: the runtime writes texts, blank-padded,
// so zeros are what a power cut leaves where the disk kept a later sector of an append but not an
// earlier one (or tore a sector). Reorganisation leaves such records out.
bool torn_record(const char* bytes, std::uint16_t length) { return std::memchr(bytes, 0, length) != nullptr; }

// What a source file holds beside its whole, live records.
struct SourceSurvey {
  std::uint32_t live = 0;     // whole records neither deleted nor torn
  std::uint32_t misfits = 0;  // of those, records whose number fields hold other text
  std::uint32_t torn = 0;     // records holding a zero byte
  bool cut = false;           // bytes after the last whole record
};

void survey_source(std::uint16_t file, const std::string& path, std::uint16_t length, SourceSurvey* survey) {
  std::uint16_t channel = file_open(sv(path), file_mode::read_only | file_mode::quiet);
  if (channel >= kFileChannelCount) return;
  FilePosition size = file_size(channel);
  const std::uint32_t count = size == 0xFFFFFFFFu ? 0 : size / length;
  survey->cut = size != 0xFFFFFFFFu && size % length != 0;
  std::string record(length, ' ');
  for (std::uint32_t n = 0; n < count; ++n) {
    if (file_read(channel, n * static_cast<FilePosition>(length), length, record.data(), length) != length) break;
    if (record[0] == kDeletedMark) continue;
    if (torn_record(record.data(), length)) {
      ++survey->torn;
      continue;
    }
    ++survey->live;
    if (!record_fits_fields(file, record.data(), length)) ++survey->misfits;
  }
  file_close(channel);
}

std::string g_kept_copy;

ResultCode fail(ResultCode code, const std::string& detail) {
  record_error(1, origin::data_file, code, code);
  return report_error(code, sv(detail), 0);
}

// Calls visit(bytes) for every record of a file that is not marked deleted; 131 for a read failure.
template <typename Visit>
ResultCode for_each_live_record(const std::string& path, std::uint16_t length, Visit visit) {
  std::uint16_t channel = file_open(sv(path), file_mode::read_only | file_mode::quiet);
  if (channel >= kFileChannelCount) return channel == rc::file_not_found ? ResultCode{0} : ResultCode{rc::file_io};
  FilePosition size = file_size(channel);
  std::uint32_t count = size == 0xFFFFFFFFu ? 0 : size / length;
  std::string record(length, ' ');
  ResultCode code = 0;
  for (std::uint32_t n = 0; n < count && code == 0; ++n) {
    std::uint16_t got = file_read(channel, n * static_cast<FilePosition>(length), length, record.data(), length);
    if (got != length) code = rc::file_io;
    else if (record[0] != kDeletedMark && !torn_record(record.data(), length)) visit(record);
  }
  file_close(channel);
  return code;
}

// Forces a file's bytes to the disk.
void sync_path(const std::string& path) {
  int fd = -1;
  if (fs_open_fd(path, fs_open::read, &fd) == fs_code::ok) {
    fs_sync_fd(fd);
    fs_close_fd(fd);
  }
}

// After an interrupted reorganisation: the live records of the data file that the temporary file
// does not hold (stored after the interruption) are added to the end of the temporary file, so that
// the temporary file again holds every record. Records counted as a multiset, so that running this
// twice adds nothing the second time.
ResultCode merge_into_temporary(const std::string& data_path, const std::string& tmp_path, std::uint16_t length) {
  std::unordered_map<std::string, std::uint32_t> held;
  ResultCode code = for_each_live_record(tmp_path, length, [&](const std::string& r) { ++held[r]; });
  if (code) return code;
  std::string extra;
  code = for_each_live_record(data_path, length, [&](const std::string& r) {
    auto it = held.find(r);
    if (it != held.end() && it->second > 0) --it->second;
    else extra += r;
  });
  if (code || extra.empty()) return code;
  std::uint16_t channel = file_open(sv(tmp_path), file_mode::read_write | file_mode::quiet);
  if (channel >= kFileChannelCount) return rc::file_io;
  FilePosition size = file_size(channel);
  // Whole records only: a torn last record is overwritten.
  FilePosition at = (size == 0xFFFFFFFFu ? 0 : size / length) * static_cast<FilePosition>(length);
  for (std::size_t i = 0; i < extra.size() && code == 0; i += length, at += length)
    if (file_write(channel, at, extra.data() + i, length) != length) code = rc::write_error;
  file_close(channel);
  if (code == 0) sync_path(tmp_path);
  return code;
}

}  // namespace

ResultCode reorganise_file(std::uint16_t file, ReorganiseProgress progress, void* context) {
  std::uint16_t f = data_file_resolve(file);
  if (f == 0) return report_field_error(rc::data_out_of_bounds, file, 0);
  const std::uint16_t length = record_length(f);
  if (length == 0) return report_field_error(rc::data_out_of_bounds, f, 0);
  if (data_file_is_open(f)) {
    ResultCode closed = data_file_close(f);
    if (result_is_error(closed)) return closed;
  }
  // On the database server there is nothing to rebuild (no deleted records are kept, the server
  // keeps its indexes whole): the table is made when missing and checked against the dictionary.
  if (data_store_on_server()) {
    ResultCode code = sql_table_create(f);
    return code ? code : sql_table_check(f);
  }
  // The file is held as a writer holds it from here to the end: a till or tool that has it open
  // exclusively makes this refuse, and none can open it meanwhile. A stale lock file (its holder
  // died) is taken over.
  char lock_path[kLockPathRoom] = {0};
  ResultCode locked = file_lock_reserve(f, lock_path, sizeof lock_path);
  if (locked != 0) {
    StackMark mark = work_stack_mark();
    StringValue named = file_lock_path(f);
    const std::string detail = string_value_code(named) ? std::string() : std::string(sv_view(named));
    work_stack_release(mark);
    return fail(locked, detail);
  }

  const std::string data_path = file_path(f, dict::kind_data);
  const std::string tmp_path = file_path(f, dict::kind_tmp);
  const std::string index_path = file_path(f, dict::kind_index);
  auto give_up = [&](ResultCode code, const std::string& detail) {
    file_lock_release(lock_path);
    return detail.empty() ? code : fail(code, detail);
  };
  if (data_path.empty() || tmp_path.empty() || index_path.empty()) return give_up(rc::open_error, "");

  g_kept_copy.clear();
  SourceSurvey survey;
  if (fs_exists(tmp_path)) {
    // An interrupted reorganisation: the temporary file is the source again.
    survey_source(f, tmp_path, length, &survey);
    if (fs_exists(data_path)) {
      ResultCode code = merge_into_temporary(data_path, tmp_path, length);
      if (code) return give_up(code, tmp_path);
      if (fs_delete(data_path) != fs_code::ok) return give_up(rc::open_error, data_path);
    }
  } else if (fs_exists(data_path)) {
    // Records whose number fields mostly hold other text were written by another dictionary: read
    // at this one's length they would be stored again as garbage and the file lost. Nothing changes.
    survey_source(f, data_path, length, &survey);
    if (survey.misfits > 0 && survey.misfits * 4 > survey.live) return give_up(rc::data_error, data_path);
    if (fs_rename(data_path, tmp_path, false) != fs_code::ok) return give_up(rc::open_error, data_path);
  }
  if (fs_exists(index_path) && fs_delete(index_path) != fs_code::ok) return give_up(rc::open_error, index_path);

  // The records go back into the data file itself, never into a temporary stand-in of it.
  const bool no_locks = state_word_test(sysvar::up_stat, kUpStatNoLocks);
  state_word_flag(sysvar::up_stat, kUpStatNoLocks, false);
  ResultCode code = data_file_open(f, open_flag::exclusive);
  state_word_flag(sysvar::up_stat, kUpStatNoLocks, no_locks);
  if (code > data_status::end) return give_up(code, "");

  // The records are appended and listed in the index once at the end, in the order inserting them
  // one by one would give.
  const std::uint32_t first_record = data_file_control(f) ? data_file_control(f)->record_count : 0;
  std::uint16_t channel = file_open(sv(tmp_path), file_mode::read_only | file_mode::quiet);
  bool have_source = channel < kFileChannelCount;
  code = 0;
  if (have_source) {
    FilePosition size = file_size(channel);
    const std::uint32_t count = size == 0xFFFFFFFFu ? 0 : size / length;
    for (std::uint32_t n = 0; n < count && code == 0; ++n) {
      char* working = record_buffer_bytes(f);
      if (!working) {
        code = rc::file_not_init;
        break;
      }
      std::uint16_t got = file_read(channel, n * static_cast<FilePosition>(length), length, working, length);
      if (got != length) {
        code = fail(rc::file_io, tmp_path);
        break;
      }
      if (working[0] == kDeletedMark || torn_record(working, length)) continue;
      StackMark key_mark = work_stack_mark();
      StringValue key = key_value(f, 1, StringValue{working, length});
      if (progress) progress(string_value_code(key) ? sv("") : key, count, context);
      ResultCode inserted = data_file_append(f);
      if (result_is_error(inserted)) {
        code = inserted;
        report_error(code, string_value_code(key) ? sv("") : key, 1);
      }
      work_stack_release(key_mark);
    }
    file_close(channel);
  }
  ResultCode listed = data_file_index_records(f, first_record);
  if (code == 0) code = listed;
  // The new file and its index reach the disk before the temporary copy goes.
  ResultCode closed = data_file_close(f);
  if (code == 0) code = closed;
  // Bytes that could not be stored again (a record cut off at the end, torn records) are kept with
  // the whole old file beside the new one, never deleted.
  if (code == 0 && have_source) {
    const std::string kept = data_path + ".old";
    if (!(survey.cut || survey.torn)) fs_delete(tmp_path);
    else if (fs_rename(tmp_path, kept, true) == fs_code::ok) g_kept_copy = kept;
  }
  return code;
}

const std::string& reorganise_kept_copy() { return g_kept_copy; }

ResultCode run_recovery(std::uint16_t options, RecoveryProgress progress, void* context) {
  ResultCode code = 0;
  const std::uint16_t count = file_count();
  for (std::uint16_t f = 1; f <= count && code == 0; ++f) {
    if (progress) progress(f, file_logical_name(f), context);
    // On the server a lock ends with the session that held it: nothing is left to unlock.
    if ((options & recovery_option::unlock) && !data_store_on_server()) {
      // Only a lock that nobody holds any more goes; a live till or tool keeps its own.
      StackMark mark = work_stack_mark();
      StringValue lock = file_lock_path(f);
      const std::string path = string_value_code(lock) ? std::string() : std::string(sv_view(lock));
      work_stack_release(mark);
      if (file_lock_is_held(f)) code = fail(rc::permission_denied, path);
      else if (!path.empty() && fs_exists(path)) fs_delete(path);
    }
    if (code == 0 && (options & recovery_option::reorganise)) code = reorganise_file(f, nullptr, nullptr);
  }
  if (code == 0 && (options & (recovery_option::backup | recovery_option::restore)))
    code = copy_data_folder((options & recovery_option::restore) != 0);
  return code;
}
