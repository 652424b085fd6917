// Data files: the control blocks and every operation on records and indexes.
//
// DESIGN NOTES
//
// 1. What this module owns. One control block per dictionary file
//    (DataFileControl, dict::max_files of them in one pool block of owner 19,
//    made on first use and freed when the last file closes). An open block owns
//    its data channel, its index arrays (IndexArrays, in the pool), its record
//    cache and, for an exclusive open, its lock file "<name>.lock". The record
//    buffers belong to record_buffer.cpp; this module reads buffer 1 (the
//    working record) and writes buffer 2 (the record as read).
//
// 2. Files on disk. The data file is fixed-length records, record n at n * L,
//    no header; a first byte 27 marks a deleted record. The index file is the
//    header (free count, live count), the free record numbers, then one array
//    of the live record numbers per key, each in key order (equal keys in the
//    order they were stored; a rebuild puts them in record-number order). Every byte read back is checked: a number at or
//    above the record count, or a size that does not fit, refuses the open
//    with 136 instead of being followed.
//
// 3. Control-block states.
//      closed   is_open 0, data_channel kNoChannel, index null, status 2.
//      open     is_open 1, channel and (unless opened without index) index
//               held; position/record say where the file stands:
//                 positioned   record < record_count, position its place in
//                              the current key's array (or kNoRecord until
//                              looked up again after an update);
//                 off          record kNoRecord (status 2 at an end, 3 cleared).
//    An open with other flags closes first; a failed open leaves the block
//    closed and releases whatever it had taken (lock, channel, arrays).
//
// 4. Write order. A stored record goes to the operating system (file_write)
//    before the operation returns, and before the in-memory index changes; the
//    index in memory is then marked changed. The index goes back to disk only
//    on close and on data_file_flush_index, always through fs_replace_file
//    (temporary renamed over the old file). The data file is synced first and
//    the index written synced, so that index never lists a record whose bytes
//    are not on the disk. Growing the index in memory writes nothing. Records
//    appended in bulk (data_file_gather_append, one file at a time) are
//    gathered and written together, up to 64 KiB a write; they are neither in
//    the file, its count, its cache nor its index until written, a failed write
//    keeps the whole records that reached the file and tells how many did not,
//    and a close writes and lists what is still gathered.
//
// 5. Crash model. A killed process leaves the data file holding every record
//    whose insert or update had returned, and an index file that is whole (the
//    old one or the new one, never a mix) but possibly stale: it may miss
//    records stored since its last write-back or still list ones deleted since.
//    A power cut can lose what was not yet synced. Recovery is a rebuild from
//    the records (data_file_rebuild_index, or a reorganisation after an
//    interrupted run): the records are the truth, the index is derived.
//
// 6. Free numbers. A deleted record's number goes to the free list; an insert
//    reuses the last free number only while that record still carries the
//    deleted mark, so a stale free list never hands out a live record (stale
//    numbers are dropped as they are met). Without a free number the record
//    goes behind the last one.
//
// Invariants while a file is open with an index:
//   - every key array holds the same live record numbers, index->live of them,
//     in that key's order; no number appears twice or also in the free list;
//   - every number in the index is below record_count;
//   - cache entries, when the cache holds the file, equal the stored records;
//   - the index's changed flag is set whenever memory differs from the file.
// Bad input (an undefined file number, a buffer of the wrong size, a corrupt
// index file) is answered with a result code and a report; nothing is written.
#include "runtime/data/data_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/fs/file_system.h"
#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file_backend.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/file_lock.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/file_channel.h"

const char kNavigationSwitches[] = "NEXT=NXT:PREVIOUS=PRV:BOTTOM=BOT";

namespace {

// Records appended for one write (data_file_gather_append), for one file at a time: they belong
// behind the file's record_count and are not in the file, its cache or its count until written.
// Empty between bulk appends; a failed write keeps the records that reached the file whole and
// drops the rest, which the caller is told of.
struct Gathered {
  std::uint16_t file = 0;
  std::uint32_t count = 0;
  std::string bytes;
  bool unlisted = false;   // records written from `from` on are not in the index yet
  std::uint32_t from = 0;
};
Gathered g_gathered;
constexpr std::size_t kGatherBytes = 60u * 1024u;


constexpr char kDeletedMark = 27;

DataFileControl* g_controls = nullptr;  // dict::max_files blocks (pool owner 19)
// Scratch for a record read from disk while comparing keys (files without a cache).
char g_scratch[65536];

void reset_control(DataFileControl* cb) {
  // Records gathered for a closed file are dropped with it (a close has written them).
  if (g_controls && g_gathered.file == static_cast<std::uint16_t>(cb - g_controls + 1)) g_gathered = Gathered{};
  std::memset(cb, 0, sizeof *cb);
  cb->current_key = 1;
  cb->status = data_status::end;
  cb->data_channel = kNoChannel;
  cb->work_slot = 0xFFFF;
  cb->update_relations = 0xFFFF;
  cb->position = kNoRecord;
  cb->record = kNoRecord;
}

DataFileControl* controls() {
  if (!g_controls) {
    g_controls = static_cast<DataFileControl*>(pool_alloc(owner::file_control, sizeof(DataFileControl) * dict::max_files));
    if (!g_controls) return nullptr;
    for (std::uint16_t i = 0; i < dict::max_files; ++i) reset_control(&g_controls[i]);
  }
  return g_controls;
}

bool any_open() {
  if (!g_controls) return false;
  for (std::uint16_t i = 0; i < dict::max_files; ++i)
    if (g_controls[i].is_open) return true;
  return false;
}

void release_controls_when_idle() {
  if (g_controls && !any_open()) {
    pool_free(owner::file_control, g_controls);
    g_controls = nullptr;
    g_gathered = Gathered{};
  }
}

bool use_locks() { return (state_word_get(sysvar::up_stat) & 2) == 0; }

// Control block of an open file; reports 168 for an undefined file and gives 169 for a closed one.
DataFileControl* open_control(std::uint16_t file, std::uint16_t* resolved, ResultCode* code) {
  std::uint16_t f = data_file_resolve(file);
  *resolved = f;
  if (f == 0) {
    *code = report_field_error(rc::data_out_of_bounds, file, 0);
    return nullptr;
  }
  DataFileControl* cb = data_file_control(f);
  if (!cb || !cb->is_open) {
    *code = rc::file_not_init;
    return nullptr;
  }
  *code = 0;
  return cb;
}

// open_control, and the file's two record buffers (rc::file_not_init when it has none).
DataFileControl* open_control_with_buffers(std::uint16_t file, std::uint16_t* resolved, char** buffers,
                                           ResultCode* code) {
  DataFileControl* cb = open_control(file, resolved, code);
  if (!cb) return nullptr;
  *buffers = record_buffer_bytes(*resolved);
  if (!*buffers) {
    *code = rc::file_not_init;
    return nullptr;
  }
  return cb;
}

// 137 with the file that failed and the system's text for the cause («/shop/articulos.FD: No space
// left on device»); the logical name when no path is known.
ResultCode record_write_failure(std::uint16_t file, const char* path, const char* cause) {
  ResultCode code = record_error(1, origin::data_file, rc::write_error, rc::write_error);
  StackMark mark = work_stack_mark();
  StringValue detail = !path || !path[0] ? file_logical_name(file)
                       : cause && cause[0] ? string_value_format(1024, "%s: %s", path, cause)
                                           : sv(path);
  report_error(code, string_value_code(detail) ? file_logical_name(file) : detail, 0);
  work_stack_release(mark);
  return code;
}

// The bytes of record n: from the cache, else read from disk into out. Null when it cannot be read.
const char* record_bytes(DataFileControl* cb, std::uint32_t n, char* out) {
  if (data_file_backend())
    return backend_read_record(static_cast<std::uint16_t>(cb - g_controls + 1), n, out) == 0 ? out : nullptr;
  const char* cached = record_cache_get(&cb->cache, n);
  if (cached) return cached;
  if (n >= cb->record_count) return nullptr;
  std::uint16_t got = file_read(cb->data_channel, static_cast<FilePosition>(static_cast<std::uint64_t>(n) * cb->length),
                                cb->length, out, cb->length);
  return got == cb->length ? out : nullptr;
}

// Compares value (m bytes) with the first m bytes of the key taken from a record: <0, 0, >0.
int compare_key(const KeyDefinition* key, const char* record, std::uint16_t length, const char* value, std::uint16_t m) {
  std::uint16_t done = 0;
  for (std::uint16_t s = 0; s < key->segment_count && done < m; ++s) {
    const KeySegment& segment = key->segments[s];
    std::uint16_t n = segment.length < m - done ? segment.length : static_cast<std::uint16_t>(m - done);
    if (segment.offset + n <= length) {
      int c = std::memcmp(value + done, record + segment.offset, n);
      if (c != 0) return c;
    } else {
      for (std::uint16_t i = 0; i < n; ++i) {
        unsigned char a = static_cast<unsigned char>(value[done + i]);
        unsigned char b = segment.offset + i < length ? static_cast<unsigned char>(record[segment.offset + i]) : ' ';
        if (a != b) return a < b ? -1 : 1;
      }
    }
    done = static_cast<std::uint16_t>(done + n);
  }
  return 0;
}

// Compares value with the key of the record at position p of key k's order; a record that cannot
// be read compares as blanks.
int compare_at(DataFileControl* cb, const KeyDefinition* key, std::uint32_t p, const char* value, std::uint16_t m) {
  std::uint32_t n = index_record_at(cb->index, key->number, p);
  const char* record = record_bytes(cb, n, g_scratch);
  if (!record) {
    std::memset(g_scratch, ' ', cb->length);
    record = g_scratch;
  }
  return compare_key(key, record, cb->length, value, m);
}

struct BoundSearch {
  DataFileControl* cb;
  const KeyDefinition* key;
  const char* value;
  std::uint16_t m;
  bool upper;
};

// Whether record n's key lies before the bound: below value (upper: not above it).
bool before_bound(std::uint32_t n, void* context) {
  auto* search = static_cast<BoundSearch*>(context);
  const char* record = record_bytes(search->cb, n, g_scratch);
  if (!record) {
    std::memset(g_scratch, ' ', search->cb->length);
    record = g_scratch;
  }
  int c = compare_key(search->key, record, search->cb->length, search->value, search->m);
  return c > 0 || (search->upper && c == 0);
}

// The first 8 bytes of a key value as one big-endian number.
std::uint64_t pack_prefix(const char* value, std::uint16_t m) {
  std::uint64_t packed = 0;
  for (std::uint16_t i = 0; i < 8; ++i)
    packed = (packed << 8) | (i < m ? static_cast<unsigned char>(value[i]) : 0u);
  return packed;
}

// First position whose key is not below value (upper: first position whose key is above it).
std::uint32_t search_bound(DataFileControl* cb, const KeyDefinition* key, const char* value, std::uint16_t m, bool upper) {
  BoundSearch search{cb, key, value, m, upper};
  IndexProbe probe{pack_prefix(value, m), static_cast<std::uint16_t>(m < 8 ? m : 8), m <= 8, upper};
  return index_bound(cb->index, key->number, before_bound, &search, m > 0 ? &probe : nullptr);
}

// Scratch for the record whose key prefix is taken (files without a cache).
char g_prefix_scratch[65536];

// The index's prefix reader: the first 8 bytes of record n's key value (a record that cannot be
// read counts as blanks, as in comparisons); the context is the file's control block.
std::uint64_t record_key_prefix(std::uint16_t key, std::uint32_t n, void* context) {
  auto* cb = static_cast<DataFileControl*>(context);
  const KeyDefinition* definition = key_definition(static_cast<std::uint16_t>(cb - g_controls + 1), key);
  if (!definition) return 0;
  const char* record = record_bytes(cb, n, g_prefix_scratch);
  char value[8];
  std::uint16_t done = 0;
  for (std::uint16_t s = 0; s < definition->segment_count && done < 8; ++s) {
    const KeySegment& segment = definition->segments[s];
    for (std::uint16_t i = 0; i < segment.length && done < 8; ++i, ++done)
      value[done] = record && segment.offset + i < cb->length ? record[segment.offset + i] : ' ';
  }
  return pack_prefix(value, done);
}

struct SearchResult {
  ResultCode status;
  std::uint32_t position;
};

// The search of finds: the first record whose key starts with value, else the first greater one.
SearchResult search_find(DataFileControl* cb, const KeyDefinition* key, const char* value, std::uint16_t m) {
  if (!cb->index || cb->index->live == 0) return SearchResult{data_status::end, 0};
  std::uint32_t p = search_bound(cb, key, value, m, false);
  if (p >= cb->index->live) return SearchResult{data_status::end, p};
  if (compare_at(cb, key, p, value, m) == 0) return SearchResult{data_status::found, p};
  return SearchResult{data_status::not_found, p};
}

// Position of record n in key k's array, found through the index's leaf map, else through the
// record's key value; kNoRecord when absent.
std::uint32_t locate_record(DataFileControl* cb, const KeyDefinition* key, std::uint32_t n, const char* record) {
  IndexArrays* index = cb->index;
  const std::uint32_t mapped = index_locate(index, key->number, n);
  if (mapped != kNoRecord) return mapped;
  if (record) {
    StackMark mark = work_stack_mark();
    if (work_stack_alloc(key->length, 0xFF) == 0) {
      char* value = const_cast<char*>(work_stack_top().pointer);
      key_value_into(key, record, cb->length, value);
      std::uint32_t p = search_bound(cb, key, value, key->length, false);
      for (; p < index->live && compare_at(cb, key, p, value, key->length) == 0; ++p) {
        if (index_record_at(index, key->number, p) == n) {
          work_stack_release(mark);
          return p;
        }
      }
    }
    work_stack_release(mark);
  }
  // The entry is not where its key says (a record changed behind the index): look everywhere.
  return index_position_of(index, key->number, n);
}

// Room for one more entry in every key and one more free number (the index may move in memory).
ResultCode make_room(DataFileControl* cb) { return index_make_room(&cb->index, cb->record_count + 1); }

// Whether most live records of the data file do not fit the dictionary's number fields.
// The records are read as many at a time as fit in one read (the channel has no buffer).
bool records_misfit(std::uint16_t channel, std::uint16_t file, std::uint16_t length, std::uint32_t count) {
  if (length == 0) return false;
  const std::uint32_t per_read = 0xFFFFu / length;
  std::string records(static_cast<std::size_t>(per_read) * length, ' ');
  std::uint32_t live = 0, misfits = 0;
  for (std::uint32_t n = 0; n < count;) {
    const std::uint32_t take = count - n < per_read ? count - n : per_read;
    const auto want = static_cast<std::uint16_t>(take * length);
    if (file_read(channel, static_cast<FilePosition>(static_cast<std::uint64_t>(n) * length), want, records.data(), want) != want)
      break;
    for (std::uint32_t i = 0; i < take; ++i) {
      const char* record = records.data() + static_cast<std::size_t>(i) * length;
      if (record[0] == 27 || std::memchr(record, 0, length)) continue;
      ++live;
      if (!record_fits_fields(file, record, length)) ++misfits;
    }
    n += take;
  }
  return misfits > 0 && misfits * 4 > live;
}

// Writes record n through to the operating system (the cache is updated by the caller).
ResultCode write_record_file(std::uint16_t file, DataFileControl* cb, std::uint32_t n, const char* bytes) {
  std::uint16_t written = file_write(cb->data_channel,
                                     static_cast<FilePosition>(static_cast<std::uint64_t>(n) * cb->length), bytes, cb->length);
  if (written != cb->length) {
    const std::string cause = file_write_failure_text();
    // A new record that reached the file only in part (a full disk, the file size limit) is cut
    // off again, so that the file stays whole records.
    if (n >= cb->record_count)
      file_truncate(cb->data_channel, static_cast<FilePosition>(static_cast<std::uint64_t>(n) * cb->length));
    return record_write_failure(file, cb->data_path, cause.c_str());
  }
  return 0;
}

void record_stored(DataFileControl* cb, std::uint32_t n, const char* bytes) {
  record_cache_put(&cb->cache, n, bytes);
  if (n >= cb->record_count) cb->record_count = n + 1;
}

// A copy of record n's stored bytes on the work stack; null when it cannot be read.
char* stored_copy(DataFileControl* cb, std::uint32_t n) {
  if (work_stack_alloc(cb->length, 0xFF) != 0) return nullptr;
  char* copy = const_cast<char*>(work_stack_top().pointer);
  const char* stored = record_bytes(cb, n, copy);
  if (!stored) return nullptr;
  if (stored != copy) std::memcpy(copy, stored, cb->length);
  return copy;
}

// A key's value taken from record bytes, on the work stack.
char* key_copy(const KeyDefinition* key, const char* record, std::uint16_t length) {
  if (work_stack_alloc(key->length, 0xFF) != 0) return nullptr;
  char* value = const_cast<char*>(work_stack_top().pointer);
  key_value_into(key, record, length, value);
  return value;
}

// Reads record n into buffer 1 and copies it to buffer 2.
ResultCode load_record(DataFileControl* cb, std::uint32_t n, char* buffers) {
  const char* record = record_bytes(cb, n, buffers);
  if (!record) return rc::read_error;
  if (record != buffers) std::memcpy(buffers, record, cb->length);
  std::memcpy(buffers + cb->length, buffers, cb->length);
  return 0;
}

void clear_buffers(DataFileControl* cb, char* buffers) {
  if (buffers) std::memset(buffers, ' ', 2u * cb->length);
}

// The searched value: at most the key's length; an empty value is one blank.
StringValue search_value(StringValue value, const KeyDefinition* key) {
  if (!value.pointer || value.length == 0) return sv(" ");
  if (value.length > key->length) value.length = key->length;
  return value;
}

// Puts value into the key's fields of buffer 1, segment by segment.
void fill_key_fields(const KeyDefinition* key, char* buffer, std::uint16_t length, StringValue value) {
  std::uint16_t done = 0;
  for (std::uint16_t s = 0; s < key->segment_count && done < value.length; ++s) {
    const KeySegment& segment = key->segments[s];
    for (std::uint16_t i = 0; i < segment.length && done < value.length; ++i, ++done)
      if (segment.offset + i < length) buffer[segment.offset + i] = value.pointer[done];
  }
}

// Sets the position and current record from a position of the current key's order.
void set_position(DataFileControl* cb, std::uint32_t p) {
  cb->position = p;
  cb->record = (cb->index && p < cb->index->live) ? index_record_at(cb->index, cb->current_key, p) : kNoRecord;
}

// The current position in the current key's order, recomputed when only the record is known.
std::uint32_t current_position(std::uint16_t file, DataFileControl* cb) {
  if (cb->position != kNoRecord || cb->record == kNoRecord || !cb->index) return cb->position;
  const KeyDefinition* key = key_definition(file, cb->current_key);
  if (!key) return kNoRecord;
  StackMark mark = work_stack_mark();
  const char* record = nullptr;
  if (work_stack_alloc(cb->length, 0xFF) == 0) record = record_bytes(cb, cb->record, const_cast<char*>(work_stack_top().pointer));
  cb->position = locate_record(cb, key, cb->record, record);
  work_stack_release(mark);
  return cb->position;
}

ResultCode open_failure(ResultCode code, StringValue path) {
  record_error(1, origin::streams, code, code);
  report_error(code, path, 1);
  return code;
}

// Forces the data file's records to the disk (they reached the operating system when written).
void sync_data_file(const DataFileControl* cb) {
  int fd = -1;
  if (fs_open_fd(cb->data_path, fs_open::read, &fd) == fs_code::ok) {
    fs_sync_fd(fd);
    fs_close_fd(fd);
  }
}

// Orders record numbers by one key's value (records from the cache, else read from disk). Two
// scratch areas on the work stack hold a record and a key value while it is in use.
struct KeyOrder {
  DataFileControl* cb;
  const KeyDefinition* key;
  bool cached;
  char* other;     // a record read from disk (files without a whole cache)
  char* left_key;  // the left side's key value
  bool operator()(std::uint32_t a, std::uint32_t b) const {
    const char* left = cached ? record_cache_get(&cb->cache, a) : record_bytes(cb, a, other);
    key_value_into(key, left, cb->length, left_key);
    const char* right = cached ? record_cache_get(&cb->cache, b) : record_bytes(cb, b, g_scratch);
    return compare_key(key, right, cb->length, left_key, key->length) < 0;
  }
};

// A KeyOrder with its scratch on the work stack (released by the caller); false without room.
bool key_order(DataFileControl* cb, const KeyDefinition* key, KeyOrder* order) {
  order->cb = cb;
  order->key = key;
  order->cached = cb->cache.bytes && cb->cache.count == cb->record_count;
  order->other = order->cached ? nullptr : const_cast<char*>(work_stack_fill(cb->length, ' ').pointer);
  order->left_key = const_cast<char*>(work_stack_fill(key->length, ' ').pointer);
  return order->left_key && (order->cached || order->other);
}

}  // namespace

std::uint16_t data_file_resolve(std::uint16_t file) {
  std::uint16_t count = file_count();
  if (file == 0 || file > count) file = static_cast<std::uint16_t>(state_word_get(sysvar::cur_fil));
  if (file == 0 || file > count) return 0;
  return file;
}

DataFileControl* data_file_control(std::uint16_t file) {
  std::uint16_t f = data_file_resolve(file);
  if (f == 0) return nullptr;
  DataFileControl* all = controls();
  return all ? &all[f - 1] : nullptr;
}

bool data_file_is_open(std::uint16_t file) {
  std::uint16_t f = data_file_resolve(file);
  return f != 0 && g_controls && g_controls[f - 1].is_open;
}

ResultCode data_file_open(std::uint16_t file, std::uint16_t flags) {
  std::uint16_t f = data_file_resolve(file);
  if (f == 0) return report_field_error(rc::data_out_of_bounds, file, 0);
  if (flags & open_flag::make_current) state_word_set(sysvar::cur_fil, static_cast<std::int16_t>(f));
  DataFileControl* cb = data_file_control(f);
  if (!cb) return rc::out_of_memory;
  if (cb->is_open && cb->open_flags == static_cast<std::uint8_t>(flags)) return 0;
  std::uint16_t length = record_length(f);
  ResultCode code = record_buffer_reset(f);
  if (code != 0) return code;

  bool lock = (flags & open_flag::exclusive) && use_locks();
  if (data_file_backend()) return backend_open(f, cb, flags, lock);
  char lock_path[kPathRoom] = {0};
  if (lock) {
    // Our own lock goes with the old open; anyone else's refuses this one.
    if (cb->is_open && cb->locked) data_file_close(f);
    code = file_lock_acquire(f, lock_path, sizeof lock_path);
    if (code != 0) {
      // The detail names the lock file: what holds the data file, and what is left after a crash.
      StackMark mark = work_stack_mark();
      record_error(1, origin::data_file, code, code);
      StringValue named = file_lock_path(f);
      report_error(code, string_value_code(named) ? file_logical_name(f) : named, 0);
      work_stack_release(mark);
      return code;
    }
  }
  if (cb->is_open) data_file_close(f);
  cb = data_file_control(f);
  if (!cb) {
    file_lock_release(lock_path);
    return rc::out_of_memory;
  }
  reset_control(cb);

  StackMark mark = work_stack_mark();
  bool temporary = !use_locks();
  StringValue data_path = data_file_path(f, temporary ? dict::kind_temporary : dict::kind_data);
  StringValue index_path = data_file_path(f, temporary ? dict::kind_temporary : dict::kind_index);
  if (string_value_code(data_path) != 0 || string_value_code(index_path) != 0 || data_path.length >= kPathRoom ||
      index_path.length >= kPathRoom) {
    work_stack_release(mark);
    file_lock_release(lock_path);
    return rc::open_error;
  }
  std::memcpy(cb->data_path, data_path.pointer, data_path.length);
  cb->data_path[data_path.length] = '\0';
  std::memcpy(cb->index_path, index_path.pointer, index_path.length);
  cb->index_path[index_path.length] = '\0';

  std::uint16_t mode = (flags & open_flag::read_only) ? (file_mode::read_only | file_mode::read_write) : file_mode::read_write;
  mode |= file_mode::unbuffered;
  std::uint16_t channel = file_open(data_path, static_cast<std::uint16_t>(mode | file_mode::quiet));
  if (channel == rc::file_not_found && (flags & open_flag::read_only)) {
    std::uint16_t created = file_open(data_path, file_mode::read_write | file_mode::quiet);
    if (created < kFileChannelCount) file_close(created);
    channel = file_open(data_path, static_cast<std::uint16_t>(mode | file_mode::quiet));
  }
  // A data file that is there but may not be opened so (read-only, or not ours) is no missing one.
  if (channel == rc::file_not_found && fs_exists(sv_view(data_path))) channel = rc::permission_denied;
  if (channel >= kFileChannelCount) {
    code = open_failure(channel, data_path);
    work_stack_release(mark);
    reset_control(cb);
    file_lock_release(lock_path);
    return code;
  }
  cb->data_channel = channel;
  cb->length = length;
  FilePosition size = file_size(channel);
  cb->record_count = (length && size != 0xFFFFFFFFu) ? size / length : 0;
  // The index first: it is needed, while the record cache only speeds things up.
  StringValue failed_path = index_path;
  bool stale_index = false;
  if (!(flags & open_flag::without_index)) {
    // A new file gets its empty index; beside records a missing one is refused below, not made.
    if (cb->record_count == 0) {
      std::uint16_t created = file_open(index_path, file_mode::read_write | file_mode::quiet);
      if (created < kFileChannelCount) file_close(created);
    }
    code = index_load(index_path, key_count(f), cb->record_count, &cb->index);
    // Every record number is live or free. An index that accounts for fewer (missing, empty, or
    // older than the records after a crash or a full disk) would hide records and show a
    // shorter file as a whole one; it is refused like an index of the wrong size, until the file
    // is reorganised. Only while another process holds the file's lock is a shorter index
    // expected: that process writes the index when it closes.
    stale_index = code == 0 && cb->index->live + cb->index->free_count != cb->record_count;
    if (stale_index && !(flags & open_flag::rebuild_index) && (lock || !file_lock_is_held(f))) {
      index_free(cb->index);
      cb->index = nullptr;
      code = rc::read_error;
    }
    // A data file cut inside a record, or shorter than its whole index says, is its own fault.
    if (code == rc::read_error && length && size != 0xFFFFFFFFu &&
        (size % length != 0 || index_counts_beyond(index_path, key_count(f), cb->record_count)))
      failed_path = data_path;
    // So is one whose records mostly do not fit the dictionary: written by another one, which no
    // reorganisation repairs.
    if (code == rc::read_error && length && records_misfit(channel, f, length, cb->record_count)) {
      code = rc::data_error;
      failed_path = data_path;
    }
  }
  if (code == 0) {
    code = record_cache_load(&cb->cache, channel, length, cb->record_count);
    failed_path = data_path;
  }
  if (code != 0) {
    if (result_is_error(code)) {
      record_error(1, origin::data_file, code, code);
      report_error(code, failed_path, 0);
    }
    index_free(cb->index);
    work_stack_release(mark);
    file_close(channel);
    record_cache_free(&cb->cache);
    reset_control(cb);
    file_lock_release(lock_path);
    return code;
  }
  work_stack_release(mark);
  if (cb->index) index_attach_reader(cb->index, record_key_prefix, cb);
  cb->has_line_field = field_number_by_name(f, sv("N_LINE")) != 0xFFFF;
  if (lock) {
    cb->locked = 1;
    std::memcpy(cb->lock_path, lock_path, sizeof lock_path);
  }
  cb->open_flags = static_cast<std::uint8_t>(flags);
  cb->is_open = 1;
  cb->current_key = 1;
  if (stale_index && (flags & open_flag::rebuild_index)) {
    code = data_file_rebuild_index(f);
    if (code != 0) {
      data_file_close(f);
      return code;
    }
  }
  return data_file_move(f, move_code::first);
}

namespace {
// Bit f-1 set: the last write of file f's index failed, so the index on disk is older than its
// records (until a later write of it succeeds).
std::uint32_t g_unsaved_indexes = 0;

void note_index_saved(std::uint16_t f, bool saved) {
  const std::uint32_t bit = 1u << ((f - 1) & 31);
  g_unsaved_indexes = saved ? g_unsaved_indexes & ~bit : g_unsaved_indexes | bit;
}
}  // namespace

bool data_file_indexes_unsaved() { return g_unsaved_indexes != 0; }
void data_file_forget_unsaved_indexes() { g_unsaved_indexes = 0; }

ResultCode data_file_close(std::uint16_t file) {
  std::uint16_t f = data_file_resolve(file);
  if (f == 0 || !g_controls) return 0;
  DataFileControl* cb = &g_controls[f - 1];
  if (!cb->is_open) return 0;
  // Records still gathered are written and listed first (an import flushes them itself, to
  // count them).
  ResultCode code = 0;
  if (g_gathered.file == f && (g_gathered.count || g_gathered.unlisted)) {
    std::uint32_t lost = 0;
    code = data_file_gather_flush(f, &lost);
    if (g_gathered.unlisted && cb->record_count > g_gathered.from) {
      const ResultCode listed = data_file_index_records(f, g_gathered.from);
      if (code == 0) code = listed;
    }
    g_gathered.unlisted = false;
  }
  if (data_file_backend()) {
    backend_close(f, cb);
    reset_control(cb);
    return code;
  }
  if (cb->index && cb->index->changed) {
    sync_data_file(cb);
    if (index_save(cb->index, sv(cb->index_path), true) != 0) code = record_write_failure(f, cb->index_path, index_save_failure_text());
    note_index_saved(f, code == 0);
  }
  file_close(cb->data_channel);
  index_free(cb->index);
  record_cache_free(&cb->cache);
  if (cb->locked) file_lock_release(cb->lock_path);
  reset_control(cb);
  return code;
}

void data_files_close_all() {
  if (!g_controls) return;
  for (std::uint16_t f = dict::max_files; f >= 1; --f)
    if (g_controls && g_controls[f - 1].is_open) data_file_close(f);
  release_controls_when_idle();
}

ResultCode data_file_flush_index(std::uint16_t file) {
  std::uint16_t f = 0;
  ResultCode code = 0;
  DataFileControl* cb = open_control(file, &f, &code);
  if (!cb) return code;
  if (!cb->index || !cb->index->changed) return 0;
  sync_data_file(cb);
  const bool saved = index_save(cb->index, sv(cb->index_path), true) == 0;
  note_index_saved(f, saved);
  if (!saved) return record_write_failure(f, cb->index_path, index_save_failure_text());
  cb->index->changed = 0;
  return 0;
}

ResultCode data_file_rebuild_index(std::uint16_t file) {
  std::uint16_t f = 0;
  ResultCode code = 0;
  DataFileControl* cb = open_control(file, &f, &code);
  if (!cb) return code;
  if (cb->open_flags & open_flag::without_index) return 0;
  if (data_file_backend()) return 0;  // the server keeps its indexes whole
  std::uint32_t live = 0;
  std::uint32_t deleted = 0;
  for (std::uint32_t n = 0; n < cb->record_count; ++n) {
    const char* record = record_bytes(cb, n, g_scratch);
    if (!record) return rc::read_error;
    if (record[0] == kDeletedMark) ++deleted;
    else ++live;
  }
  IndexArrays* index = index_create(key_count(f), deleted + live / 8);
  if (index) index_attach_reader(index, record_key_prefix, cb);
  // The live numbers in record order, and a copy sorted for each key in turn.
  auto* order = live ? static_cast<std::uint32_t*>(pool_alloc_raw(owner::index_arrays, 8u * live)) : nullptr;
  if (!index || (live && !order)) {
    index_free(index);
    if (order) pool_free(owner::index_arrays, order);
    return rc::out_of_memory;
  }
  std::uint32_t* array = order + live;
  for (std::uint32_t n = 0, at = 0; n < cb->record_count; ++n) {
    const char* record = record_bytes(cb, n, g_scratch);
    if (record[0] == kDeletedMark) index_free_numbers(index)[index->free_count++] = n;
    else order[at++] = n;
  }
  IndexArrays* old = cb->index;
  ResultCode failed = 0;
  for (std::uint16_t k = 1; k <= index->keys && failed == 0; ++k) {
    const KeyDefinition* key = key_definition(f, k);
    if (live) std::memcpy(array, order, 4ull * live);
    if (key) {
      StackMark mark = work_stack_mark();
      KeyOrder order{};
      if (!key_order(cb, key, &order)) {
        work_stack_release(mark);
        failed = rc::out_of_memory;
        break;
      }
      std::stable_sort(array, array + live, order);
      work_stack_release(mark);
    }
    failed = index_set_key(&index, k, array, live);
  }
  if (order) pool_free(owner::index_arrays, order);
  if (failed != 0) {
    index_free(index);
    return failed;
  }
  index->live = live;
  cb->index = index;
  index->changed = 1;
  index_free(old);
  cb->position = kNoRecord;
  cb->record = kNoRecord;
  return 0;
}

ResultCode data_file_move(std::uint16_t file, std::uint16_t code) {
  std::uint16_t f = 0;
  char* buffers = nullptr;
  ResultCode failure = 0;
  DataFileControl* cb = open_control_with_buffers(file, &f, &buffers, &failure);
  if (!cb) return failure;
  if (code & move_code::clear) {
    clear_buffers(cb, buffers);
    cb->status = data_status::cleared;
    return cb->status;
  }
  if (data_file_backend()) return backend_move(f, cb, code, buffers);
  std::uint32_t live = cb->index ? cb->index->live : 0;
  if (live == 0) {
    clear_buffers(cb, buffers);
    cb->status = data_status::end;
    set_position(cb, 0);
    return cb->status;
  }
  std::int64_t p = current_position(f, cb);
  if (cb->position == kNoRecord) p = -1;
  switch (code & move_code::direction_mask) {
    case move_code::first: p = 0; break;
    case move_code::last: p = static_cast<std::int64_t>(live) - 1; break;
    case move_code::next: p = p + 1; break;
    case move_code::previous: p = p - 1; break;
    default: break;
  }
  ResultCode status = data_status::found;
  if (p < 0) {
    p = 0;
    status = data_status::not_found;
  } else if (p >= static_cast<std::int64_t>(live)) {
    p = static_cast<std::int64_t>(live) - 1;
    status = data_status::end;
  }
  set_position(cb, static_cast<std::uint32_t>(p));
  if (status == data_status::found || (status == data_status::not_found && (code & move_code::read_not_found))) {
    if (load_record(cb, cb->record, buffers) != 0) {
      cb->status = status;
      return rc::read_error;
    }
    // A walk through the file reads records in key order, scattered over the cache: the one a few
    // steps ahead is asked for now, so that it is there when reached.
    const std::uint16_t direction = code & move_code::direction_mask;
    if (direction == move_code::next || direction == move_code::previous) {
      const std::int64_t ahead = p + (direction == move_code::next ? 8 : -8);
      if (ahead >= 0) record_cache_prefetch(&cb->cache, index_peek_at(cb->index, cb->current_key, static_cast<std::uint32_t>(ahead)));
    }
  } else {
    clear_buffers(cb, buffers);
  }
  cb->status = status;
  return status;
}

ResultCode data_file_find(std::uint16_t file, std::int16_t key, StringValue value, std::uint16_t flags) {
  std::uint16_t f = 0;
  ResultCode failure = 0;
  DataFileControl* cb = open_control(file, &f, &failure);
  if (!cb) return failure;
  ResultCode code = set_current_key(f, key);
  if (code != 0) return code;
  char* buffers = record_buffer_bytes(f);
  const KeyDefinition* definition = key_definition(f, cb->current_key);
  if (!buffers || !definition) return rc::file_not_init;
  if (string_value_code(value) != 0) return string_value_code(value);
  StringValue wanted = search_value(value, definition);
  if (data_file_backend()) return backend_find(f, cb, wanted, flags, buffers);
  SearchResult found = search_find(cb, definition, wanted.pointer, wanted.length);
  set_position(cb, found.position);
  cb->status = found.status;
  if (found.status == data_status::found || (found.status == data_status::not_found && (flags & find_flag::read))) {
    if (load_record(cb, cb->record, buffers) != 0) return rc::read_error;
  } else if (flags & find_flag::fill_key) {
    clear_buffers(cb, buffers);
    fill_key_fields(definition, buffers, cb->length, wanted);
  }
  return found.status;
}

ResultCode data_file_seek_key(std::uint16_t file, std::uint16_t key, StringValue value, std::uint16_t read_mode) {
  std::uint16_t f = 0;
  ResultCode failure = 0;
  DataFileControl* cb = open_control(file, &f, &failure);
  if (!cb) return failure;
  const KeyDefinition* definition = key_definition(f, key);
  char* buffers = record_buffer_bytes(f);
  if (!definition) return report_field_error(rc::data_out_of_bounds, f, key);
  if (!buffers) return rc::file_not_init;
  if (string_value_code(value) != 0) return string_value_code(value);
  StringValue wanted = search_value(value, definition);
  if (data_file_backend()) return backend_seek_key(f, cb, key, wanted, read_mode, buffers);
  SearchResult found = search_find(cb, definition, wanted.pointer, wanted.length);
  std::uint32_t record =
      (cb->index && found.position < cb->index->live) ? index_record_at(cb->index, key, found.position) : kNoRecord;
  if (key == cb->current_key) {
    set_position(cb, found.position);
  } else {
    cb->position = kNoRecord;
    cb->record = record;
  }
  cb->status = found.status;
  if (found.status == data_status::found && read_mode != 0) {
    char* target = read_mode == 2 ? buffers + cb->length : buffers;
    const char* bytes = record_bytes(cb, record, target);
    if (!bytes) return rc::read_error;
    if (bytes != target) std::memcpy(target, bytes, cb->length);
    if (read_mode == 3) std::memcpy(buffers + cb->length, buffers, cb->length);
  }
  return found.status;
}

ResultCode data_file_insert(std::uint16_t file) {
  std::uint16_t f = 0;
  ResultCode failure = 0;
  DataFileControl* cb = open_control(file, &f, &failure);
  if (!cb) return failure;
  if (!record_buffer_bytes(f)) return rc::file_not_init;
  if (data_file_backend()) return backend_insert(f, cb, record_buffer_bytes(f));
  ResultCode code = 0;
  if (cb->index) code = make_room(cb);
  if (code != 0) return code;
  char* buffers = record_buffer_bytes(f);
  if (!cb->index) {
    // Without an index the record is only appended.
    std::uint32_t number = cb->record_count;
    code = write_record_file(f, cb, number, buffers);
    if (code == 0) record_stored(cb, number, buffers);
    return code;
  }
  // A free number is reused only while its record is still marked deleted, so that a stale free
  // list never hands out a live record; without one the record goes behind the last of the file.
  IndexArrays* index = cb->index;
  std::uint32_t number = cb->record_count;
  bool reused = false;
  while (index->free_count > 0 && !reused) {
    std::uint32_t candidate = index_free_numbers(index)[index->free_count - 1];
    const char* old = record_bytes(cb, candidate, g_scratch);
    if (old && old[0] == kDeletedMark) {
      number = candidate;
      reused = true;
    } else {
      --index->free_count;
      index->changed = 1;
    }
  }
  code = write_record_file(f, cb, number, buffers);
  if (code != 0) return code;
  record_stored(cb, number, buffers);
  if (reused) --index->free_count;
  StackMark mark = work_stack_mark();
  std::uint32_t position_in_current = index->live;
  for (std::uint16_t k = 1; k <= index->keys; ++k) {
    const KeyDefinition* definition = key_definition(f, k);
    std::uint32_t p = index->live;
    if (definition) {
      char* value = key_copy(definition, buffers, cb->length);
      if (!value) {
        work_stack_release(mark);
        return rc::out_of_memory;
      }
      p = search_bound(cb, definition, value, definition->length, true);
      work_stack_release(mark);
    }
    index_insert_at(index, k, p, number);
    if (k == cb->current_key) position_in_current = p;
  }
  ++index->live;
  index->changed = 1;
  set_position(cb, position_in_current);
  ResultCode status = data_status::found;
  if (!cb->has_line_field) {
    const KeyDefinition* definition = key_definition(f, cb->current_key);
    char* value = definition ? key_copy(definition, buffers, cb->length) : nullptr;
    if (value) {
      std::uint32_t first = search_bound(cb, definition, value, definition->length, false);
      if (first < index->live && index_record_at(index, cb->current_key, first) != number) status = data_status::duplicate;
    }
    work_stack_release(mark);
  }
  cb->status = status;
  return status;
}

ResultCode data_file_append(std::uint16_t file) {
  std::uint16_t f = 0;
  char* buffers = nullptr;
  ResultCode failure = 0;
  DataFileControl* cb = open_control_with_buffers(file, &f, &buffers, &failure);
  if (!cb) return failure;
  if (data_file_backend()) return backend_append(f, buffers);
  std::uint32_t number = cb->record_count;
  ResultCode code = write_record_file(f, cb, number, buffers);
  if (code == 0) record_stored(cb, number, buffers);
  return code;
}

namespace {

// Writes the gathered records behind the file's records, at most 64 KiB a write; 0, or the
// failure with *lost the records that did not reach the file (cut back to whole records).
ResultCode write_gathered(std::uint16_t file, DataFileControl* cb, std::uint32_t* lost) {
  *lost = 0;
  const std::uint32_t first = cb->record_count;
  const std::uint32_t count = g_gathered.count;
  const std::uint32_t per_write = std::max<std::uint32_t>(1, 0xFFFFu / cb->length);
  std::uint32_t done = 0;
  ResultCode code = 0;
  while (done < count) {
    const std::uint32_t n = std::min(per_write, count - done);
    const auto length = static_cast<std::uint16_t>(n * cb->length);
    const FilePosition at = static_cast<FilePosition>(static_cast<std::uint64_t>(first + done) * cb->length);
    if (file_write(cb->data_channel, at, g_gathered.bytes.data() + static_cast<std::size_t>(done) * cb->length, length) !=
        length) {
      const std::string cause = file_write_failure_text();
      // The records that reached the file whole stay; a record cut off is cut away.
      const FilePosition size = file_size(cb->data_channel);
      const std::uint32_t on_file = size == 0xFFFFFFFFu ? first + done : static_cast<std::uint32_t>(size / cb->length);
      done = on_file > first + done ? std::min(count, on_file - first) : done;
      file_truncate(cb->data_channel, static_cast<FilePosition>(static_cast<std::uint64_t>(first + done) * cb->length));
      code = record_write_failure(file, cb->data_path, cause.c_str());
      break;
    }
    done += n;
  }
  for (std::uint32_t i = 0; i < done; ++i) {
    record_stored(cb, first + i, g_gathered.bytes.data() + static_cast<std::size_t>(i) * cb->length);
  }
  *lost = count - done;
  g_gathered.count = 0;
  g_gathered.bytes.clear();
  return code;
}

}  // namespace

ResultCode data_file_gather_append(std::uint16_t file, std::uint32_t* lost) {
  *lost = 0;
  std::uint16_t f = 0;
  char* buffers = nullptr;
  ResultCode failure = 0;
  DataFileControl* cb = open_control_with_buffers(file, &f, &buffers, &failure);
  if (!cb) return failure;
  if (data_file_backend()) return backend_append(f, buffers);
  if (g_gathered.count && g_gathered.file != f) {
    if (const ResultCode code = data_file_gather_flush(g_gathered.file, lost)) return code;
  }
  if (!g_gathered.unlisted || g_gathered.file != f) {
    g_gathered.unlisted = true;
    g_gathered.from = cb->record_count;
  }
  g_gathered.file = f;
  g_gathered.bytes.append(buffers, cb->length);
  ++g_gathered.count;
  return g_gathered.bytes.size() + cb->length > kGatherBytes ? write_gathered(f, cb, lost) : 0;
}

ResultCode data_file_gather_flush(std::uint16_t file, std::uint32_t* lost) {
  *lost = 0;
  std::uint16_t f = 0;
  ResultCode failure = 0;
  DataFileControl* cb = open_control(file, &f, &failure);
  if (!g_gathered.count || (cb && g_gathered.file != f)) return 0;
  if (!cb) {
    *lost = g_gathered.count;
    g_gathered.count = 0;
    g_gathered.bytes.clear();
    return failure;
  }
  return write_gathered(f, cb, lost);
}

namespace {

// A position with the first 8 bytes of its key value: most comparisons are decided on those,
// without reading the value (the sort then walks its arrays in order).
struct Keyed {
  std::uint64_t prefix;
  std::uint32_t position;
};

// Orders keyed positions by the key values stored for them, length bytes each.
struct KeyedOrder {
  const char* values;
  std::uint16_t length;
  bool operator()(const Keyed& a, const Keyed& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return length > 8 && std::memcmp(values + static_cast<std::uint64_t>(a.position) * length + 8,
                                     values + static_cast<std::uint64_t>(b.position) * length + 8, length - 8u) < 0;
  }
};

// Key k's new order: the listed numbers (in order) and the numbers from..from+added-1 sorted by
// key value, merged with equal keys listed first, into merged. Key values are taken once per
// record into a scratch block. 145 without memory.
ResultCode merge_key(DataFileControl* cb, const KeyDefinition* key, const std::uint32_t* listed, std::uint32_t live,
                     std::uint32_t from, std::uint32_t added, std::uint32_t* merged) {
  const std::uint64_t total = static_cast<std::uint64_t>(live) + added;
  const std::uint64_t value_bytes = total * key->length;
  const std::uint64_t keyed_bytes = 2ull * sizeof(Keyed) * total;
  if (value_bytes > 0xFFFFFFF0ull || keyed_bytes > 0xFFFFFFF0ull) return rc::out_of_memory;
  auto* values = static_cast<char*>(pool_alloc_raw(owner::index_arrays, static_cast<std::uint32_t>(value_bytes) + 1));
  auto* keyed = static_cast<Keyed*>(pool_alloc_raw(owner::index_arrays, static_cast<std::uint32_t>(keyed_bytes) + 16));
  if (!values || !keyed) {
    if (values) pool_free(owner::index_arrays, values);
    if (keyed) pool_free(owner::index_arrays, keyed);
    return rc::out_of_memory;
  }
  for (std::uint64_t i = 0; i < total; ++i) {
    std::uint32_t number = i < live ? listed[i] : from + static_cast<std::uint32_t>(i - live);
    const char* record = record_bytes(cb, number, g_scratch);
    char* value = values + i * key->length;
    if (record) key_value_into(key, record, cb->length, value);
    else std::memset(value, ' ', key->length);
    keyed[i] = Keyed{pack_prefix(value, key->length), static_cast<std::uint32_t>(i)};
  }
  KeyedOrder order{values, key->length};
  Keyed* out = keyed + total;
  std::stable_sort(keyed + live, keyed + total, order);
  std::merge(keyed, keyed + live, keyed + live, keyed + total, out, order);
  for (std::uint64_t i = 0; i < total; ++i)
    merged[i] = out[i].position < live ? listed[out[i].position] : from + (out[i].position - live);
  pool_free(owner::index_arrays, values);
  pool_free(owner::index_arrays, keyed);
  return 0;
}

}  // namespace

ResultCode data_file_index_records(std::uint16_t file, std::uint32_t from) {
  if (g_gathered.file == data_file_resolve(file)) g_gathered.unlisted = false;
  std::uint16_t f = 0;
  ResultCode failure = 0;
  DataFileControl* cb = open_control(file, &f, &failure);
  if (!cb) return failure;
  if (!cb->index || from >= cb->record_count) return 0;
  const std::uint32_t added = cb->record_count - from;
  const std::uint32_t live = cb->index->live;
  // The listed order and the new one.
  const std::uint64_t words = 2ull * live + added;
  if (4ull * words > 0xFFFFFFF0ull) return rc::out_of_memory;
  auto* scratch = static_cast<std::uint32_t*>(pool_alloc_raw(owner::index_arrays, static_cast<std::uint32_t>(4ull * words) + 4));
  if (!scratch) return rc::out_of_memory;
  std::uint32_t* listed = scratch;
  std::uint32_t* merged = listed + live;
  ResultCode code = 0;
  for (std::uint16_t k = 1; k <= cb->index->keys && code == 0; ++k) {
    index_copy_key(cb->index, k, listed);
    const KeyDefinition* key = key_definition(f, k);
    if (key) {
      code = merge_key(cb, key, listed, live, from, added, merged);
    } else {
      std::memcpy(merged, listed, 4ull * live);
      for (std::uint32_t i = 0; i < added; ++i) merged[live + i] = from + i;
    }
    if (code == 0) code = index_set_key(&cb->index, k, merged, live + added);
  }
  pool_free(owner::index_arrays, scratch);
  if (code != 0) return code;
  cb->index->live = live + added;
  cb->index->changed = 1;
  cb->position = kNoRecord;
  cb->record = kNoRecord;
  return 0;
}

ResultCode data_file_update(std::uint16_t file) {
  std::uint16_t f = 0;
  char* buffers = nullptr;
  ResultCode failure = 0;
  DataFileControl* cb = open_control_with_buffers(file, &f, &buffers, &failure);
  if (!cb) return failure;
  if (data_file_backend()) return backend_update(f, cb, buffers);
  if (std::memcmp(buffers, buffers + cb->length, cb->length) == 0) return 0;
  std::uint32_t number = cb->record;
  if (number == kNoRecord || number >= cb->record_count)
    return record_error(1, origin::data_file, rc::file_out_of_bounds, rc::file_out_of_bounds);
  if (cb->index && make_room(cb) != 0) return rc::out_of_memory;
  StackMark mark = work_stack_mark();
  char* old = stored_copy(cb, number);
  if (!old) {
    work_stack_release(mark);
    return rc::read_error;
  }
  ResultCode code = write_record_file(f, cb, number, buffers);
  if (code != 0) {
    work_stack_release(mark);
    return code;
  }
  // The old entries of the keys that change are found by key while the cache still holds the old
  // bytes and taken out; the new entries go in once the cache holds the new ones (the index keeps
  // key prefixes of the records it lists).
  IndexArrays* index = cb->index;
  const std::uint16_t keys = index ? index->keys : 0;
  char* moved = nullptr;  // per key: 1 when its entry was taken out
  if (keys) {
    if (work_stack_alloc(keys, 0xFF) != 0) {
      work_stack_release(mark);
      return rc::out_of_memory;
    }
    moved = const_cast<char*>(work_stack_top().pointer);
    std::memset(moved, 0, keys);
  }
  for (std::uint16_t k = 1; k <= keys; ++k) {
    const KeyDefinition* definition = key_definition(f, k);
    if (!definition) continue;
    StackMark key_mark = work_stack_mark();
    char* new_value = key_copy(definition, buffers, cb->length);
    char* old_value = key_copy(definition, old, cb->length);
    if (new_value && old_value && std::memcmp(new_value, old_value, definition->length) != 0) {
      std::uint32_t p = locate_record(cb, definition, number, old);
      if (p != kNoRecord) {
        index_remove_at(index, k, p);
        moved[k - 1] = 1;
      }
    }
    work_stack_release(key_mark);
  }
  record_stored(cb, number, buffers);
  for (std::uint16_t k = 1; k <= keys; ++k) {
    if (!moved[k - 1]) continue;
    const KeyDefinition* definition = key_definition(f, k);
    StackMark key_mark = work_stack_mark();
    char* new_value = key_copy(definition, buffers, cb->length);
    std::uint32_t q = new_value ? search_bound(cb, definition, new_value, definition->length, true) : 0;
    index_insert_at(index, k, q, number);
    index->changed = 1;
    work_stack_release(key_mark);
  }
  work_stack_release(mark);
  cb->position = kNoRecord;
  current_position(f, cb);
  return 0;
}

ResultCode data_file_delete(std::uint16_t file, std::uint16_t flags) {
  std::uint16_t f = 0;
  ResultCode failure = 0;
  DataFileControl* cb = open_control(file, &f, &failure);
  if (!cb) return failure;
  if (!record_buffer_bytes(f)) return rc::file_not_init;
  if (data_file_backend()) return backend_delete(f, cb, flags, record_buffer_bytes(f));
  std::uint32_t number = cb->record;
  if (!cb->index || number == kNoRecord || number >= cb->record_count)
    return record_error(1, origin::data_file, rc::file_out_of_bounds, rc::file_out_of_bounds);
  ResultCode code = make_room(cb);
  if (code != 0) return code;
  std::uint32_t position = current_position(f, cb);
  StackMark mark = work_stack_mark();
  char* old = stored_copy(cb, number);
  if (!old) {
    work_stack_release(mark);
    return rc::read_error;
  }
  char* buffers = record_buffer_bytes(f);
  buffers[0] = kDeletedMark;
  code = write_record_file(f, cb, number, buffers);
  if (code != 0) {
    work_stack_release(mark);
    return code;
  }
  IndexArrays* index = cb->index;
  bool listed = false;
  for (std::uint16_t k = 1; k <= index->keys; ++k) {
    const KeyDefinition* definition = key_definition(f, k);
    std::uint32_t p = kNoRecord;
    if (k == cb->current_key && position != kNoRecord && index_record_at(index, k, position) == number) {
      p = position;  // where the file stands: no search
    } else if (definition) {
      p = locate_record(cb, definition, number, old);
    } else {
      p = index_position_of(index, k, number);
    }
    if (p != kNoRecord) {
      index_remove_at(index, k, p);
      listed = true;
    }
  }
  if (listed) {
    --index->live;
    index_free_numbers(index)[index->free_count++] = number;
    index->changed = 1;
  }
  record_stored(cb, number, buffers);
  if (position != kNoRecord && position <= index->live)
    set_position(cb, position);
  else
    set_position(cb, index->live);
  ResultCode result = 0;
  if (flags & 2) {
    const KeyDefinition* definition = key_definition(f, cb->current_key);
    char* value = definition ? key_copy(definition, old, cb->length) : nullptr;
    if (value) result = data_file_find(f, -1, StringValue{value, definition->length}, find_flag::read);
  }
  work_stack_release(mark);
  return result;
}

ResultCode data_file_update_range(std::uint16_t file, std::uint16_t key, StringValue value, std::uint16_t flags,
                                  DataFileCallback callback, void* context) {
  std::uint16_t f = 0;
  char* buffers = nullptr;
  ResultCode failure = 0;
  DataFileControl* cb = open_control_with_buffers(file, &f, &buffers, &failure);
  if (!cb) return failure;
  if (string_value_code(value) != 0) return string_value_code(value);
  StackMark mark = work_stack_mark();
  // Remember the position and the buffers; the value may lie in the buffers themselves.
  if (work_stack_push(StringValue{buffers, static_cast<std::uint16_t>(2u * cb->length)}) != 0) return rc::out_of_memory;
  StringValue saved_buffers = work_stack_top();
  if (work_stack_push(value) != 0) {
    work_stack_release(mark);
    return rc::out_of_memory;
  }
  value = work_stack_top();
  std::uint16_t saved_key = cb->current_key;
  std::uint16_t saved_status = cb->status;
  std::uint32_t saved_position = cb->position;
  std::uint32_t saved_record = cb->record;

  ResultCode code = data_file_find(f, static_cast<std::int16_t>(key), value,
                                   (flags & find_flag::create) ? find_flag::fill_key : 0);
  if (code == data_status::not_found || code == data_status::end) {
    if (flags & find_flag::create) {
      code = data_file_insert(f);
      if (!result_is_error(code)) {
        state_word_set(sysvar::rel_res, 4);
        code = 0;
      }
    } else {
      code = 0;
    }
  }
  while (!result_is_error(code) && key_prefix_matches(f, 0, value) == 0) {
    if (callback) {
      code = callback(f, context);
      if (result_is_error(code)) break;
    }
    code = data_file_update(f);
    if (result_is_error(code)) break;
    code = data_file_move(f, move_code::next);
  }
  cb = data_file_control(f);
  if (cb && cb->is_open) {
    cb->current_key = saved_key;
    cb->status = saved_status;
    cb->position = saved_position;
    cb->record = saved_record;
    if (saved_position != kNoRecord && saved_record != kNoRecord && cb->index &&
        (saved_position >= cb->index->live || index_record_at(cb->index, saved_key, saved_position) != saved_record))
      cb->position = kNoRecord;  // the range moved entries: find the record again when needed
    buffers = record_buffer_bytes(f);
    if (buffers) std::memcpy(buffers, saved_buffers.pointer, saved_buffers.length);
  }
  work_stack_release(mark);
  return result_is_error(code) ? code : 0;
}

ResultCode key_prefix_matches(std::uint16_t file, std::uint16_t flags, StringValue value) {
  std::uint16_t f = 0;
  ResultCode failure = 0;
  DataFileControl* cb = open_control(file, &f, &failure);
  if (!cb) return failure;
  if (cb->status > data_status::not_found || cb->record == kNoRecord) return data_status::end;
  const KeyDefinition* definition = key_definition(f, cb->current_key);
  if (!definition) return data_status::end;
  StringValue wanted = search_value(string_value_code(value) == 0 ? value : sv(""), definition);
  const char* record = record_bytes(cb, cb->record, g_scratch);
  if (!record) return data_status::end;
  int c = compare_key(definition, record, cb->length, wanted.pointer, wanted.length);
  if (c == 0) return 0;
  if (flags & find_flag::backward) return c > 0 ? data_status::end : data_status::not_found;
  return c < 0 ? data_status::end : data_status::not_found;
}

ResultCode save_record_with_statements(std::uint16_t file, StringValue statements, std::uint16_t flags) {
  std::uint16_t f = 0;
  ResultCode failure = 0;
  DataFileControl* cb = open_control(file, &f, &failure);
  if (!cb) return failure;
  if (string_value_code(statements) == 0 && statements.length > 0) {
    ResultCode code = expression_execute(statements);
    if (result_is_error(code)) return code;
  }
  return (flags & 4) ? data_file_insert(f) : data_file_update(f);
}

std::uint16_t current_key(std::uint16_t file) {
  DataFileControl* cb = data_file_control(file);
  return cb ? cb->current_key : 1;
}

ResultCode set_current_key(std::uint16_t file, std::int16_t key) {
  std::uint16_t f = data_file_resolve(file);
  DataFileControl* cb = data_file_control(f);
  if (!cb) return report_field_error(rc::data_out_of_bounds, file, 0);
  if (key < 0) {
    if (cb->current_key == 0) cb->current_key = 1;
    return 0;
  }
  std::uint16_t keys = key_count(f);
  if (keys == 0) keys = 1;
  if (key == 0 || key > keys) return report_field_error(rc::data_out_of_bounds, f, static_cast<std::uint16_t>(key));
  if (cb->current_key != key) {
    cb->current_key = static_cast<std::uint16_t>(key);
    cb->position = kNoRecord;  // found again from the current record when needed
  }
  return 0;
}

ResultCode data_file_status(std::uint16_t file) {
  DataFileControl* cb = data_file_control(file);
  return cb ? cb->status : data_status::end;
}

std::uint32_t data_file_live_count(std::uint16_t file) {
  DataFileControl* cb = data_file_control(file);
  if (cb && cb->is_open && data_file_backend()) return backend_live_count(data_file_resolve(file));
  return (cb && cb->index) ? cb->index->live : 0;
}

std::uint32_t data_file_current_record(std::uint16_t file) {
  DataFileControl* cb = data_file_control(file);
  return cb ? cb->record : kNoRecord;
}

std::uint32_t data_file_record_at(std::uint16_t file, std::uint16_t key, std::uint32_t position) {
  DataFileControl* cb = data_file_control(file);
  if (cb && cb->is_open && data_file_backend()) return backend_record_at(data_file_resolve(file), key, position);
  if (!cb || !cb->index || key == 0 || key > cb->index->keys || position >= cb->index->live) return kNoRecord;
  return index_record_at(cb->index, key, position);
}

ResultCode data_file_read_record(std::uint16_t file, std::uint32_t record, char* out) {
  DataFileControl* cb = data_file_control(file);
  if (!cb || !cb->is_open) return rc::file_not_init;
  if (data_file_backend()) return backend_read_record(data_file_resolve(file), record, out);
  const char* bytes = record_bytes(cb, record, out);
  if (!bytes) return rc::read_error;
  if (bytes != out) std::memcpy(out, bytes, cb->length);
  return 0;
}

std::uint16_t maintenance_move_code(std::uint16_t action) {
  static const std::uint16_t codes[] = {0xF01, 0xF24, 0xF16, 0, 0xF12, 0xF20, 0x40, 0xF00, 0xD00, 0x642, 0x42, 255, 0x46};
  if (action < 1 || action > 13) return 255;
  return codes[action - 1];
}
