#pragma once
// Data files: fixed-length records addressed by record number (record n at
// n * L, no header), an index of live record numbers sorted per key, and a
// control block per file. Every operation takes a file number; 0 or a number
// above the defined files means the current file (_CURFIL), and a file that is
// still not defined is reported with 168. Results below 128 are positioning
// statuses, 128 and above errors.
//
// A stored record is written through to the operating system before the
// operation returns. The index lives in memory while the file is open and is
// written back (temporary file renamed over the old one) when it changed, on
// close and when flushed.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"
#include "runtime/data/data_file_cache.h"
#include "runtime/data/index_file.h"

namespace open_flag {
constexpr std::uint16_t read_only = 1;
constexpr std::uint16_t exclusive = 2;     // held through the lock file "<name>.lock"
constexpr std::uint16_t make_current = 8;  // the file becomes _CURFIL
constexpr std::uint16_t without_index = 0x10;
// Repair: an index that does not account for every record is built anew from the records
// instead of refusing the open with 136 (crash recovery and tests; reorganisation is the
// user's way).
constexpr std::uint16_t rebuild_index = 0x20;
}  // namespace open_flag

namespace move_code {
constexpr std::uint16_t clear = 0x01;             // clear the buffers instead of moving (status 3)
constexpr std::uint16_t read_not_found = 0x02;    // read the record also at status 1
constexpr std::uint16_t first = 0x24;
constexpr std::uint16_t last = 0x20;
constexpr std::uint16_t next = 0x10;
constexpr std::uint16_t previous = 0x14;
constexpr std::uint16_t direction_mask = 0x34;
}  // namespace move_code

namespace find_flag {
constexpr std::uint16_t fill_key = 1;  // when not found: clear the buffers and put the value into the key fields
constexpr std::uint16_t read = 2;      // read the record also at status 1
constexpr std::uint16_t create = 4;    // data_file_update_range: insert a missing record first
constexpr std::uint16_t backward = 4;  // key_prefix_matches: the scan runs backward
}  // namespace find_flag

namespace data_status {
constexpr ResultCode found = 0;
constexpr ResultCode not_found = 1;
constexpr ResultCode end = 2;
constexpr ResultCode cleared = 3;
constexpr ResultCode duplicate = 6;
}  // namespace data_status

constexpr std::uint16_t kNoChannel = 0xFFFF;
constexpr std::uint32_t kNoRecord = 0xFFFFFFFFu;
constexpr std::uint16_t kPathRoom = 400;

struct DataFileControl {
  std::uint16_t current_key;       // 1 after opening
  std::uint16_t status;            // result of the last positioning; 2 when closed
  std::uint16_t data_channel;      // kNoChannel when closed
  std::uint8_t open_flags;
  std::uint16_t work_slot;         // 0..7, 0xFFFF when none
  std::uint16_t update_relations;  // first update-relation entry (environment group 7), 0xFFFF when none
  // Kept beside the fields above while the file is open:
  std::uint8_t is_open;
  std::uint8_t locked;             // the lock file was made by this open
  std::uint8_t has_line_field;     // the file has a field "N_LINE"
  std::uint16_t length;            // record length L
  std::uint32_t position;          // index into the current key's array; kNoRecord when unknown
  std::uint32_t record;            // current record number, kNoRecord when none
  std::uint32_t record_count;      // records in the data file, deleted ones included
  IndexArrays* index;              // null when opened without index
  RecordCache cache;
  char data_path[kPathRoom];
  char index_path[kPathRoom];
  char lock_path[kPathRoom];
};

// Runs over one record during data_file_update_range; a code of 128 or more ends the range.
using DataFileCallback = ResultCode (*)(std::uint16_t file, void* context);

// The file a number stands for (the current file for 0 or an undefined number); 0 when none is defined.
std::uint16_t data_file_resolve(std::uint16_t file);
// The control block of a defined file (resolved), null otherwise (reports nothing).
DataFileControl* data_file_control(std::uint16_t file);
bool data_file_is_open(std::uint16_t file);

// Opens with open_flag bits (nothing happens when already open with exactly these flags); 175 when
// locked (the detail names the lock file); 136 when the index does not account for every record
// (missing, empty or stale beside records: the detail names it) or the data file is cut inside a
// record (the detail names the data file); 163 (the data file named) when most of its records do
// not fit the dictionary's number fields (written by another dictionary).
ResultCode data_file_open(std::uint16_t file, std::uint16_t flags);
// Closes: the index is written back when changed, the lock file deleted.
ResultCode data_file_close(std::uint16_t file);
// Whether the last write of some file's index failed (a full disk): its records are then ahead of
// the index on disk until a later write succeeds. Forgotten by data_file_forget_unsaved_indexes.
bool data_file_indexes_unsaved();
void data_file_forget_unsaved_indexes();
// Closes every open data file (shutdown and tests); frees the control blocks.
void data_files_close_all();
// Writes the index back when it changed and keeps the file open; 0 or 137.
ResultCode data_file_flush_index(std::uint16_t file);
// Builds the index anew from the records (a first byte 27 marks a deleted one, whose number goes
// to the free list); equal keys keep record-number order. The index is written back on close.
ResultCode data_file_rebuild_index(std::uint16_t file);

// Moves by a move code and returns the status (statuses 0..3).
ResultCode data_file_move(std::uint16_t file, std::uint16_t code);
// Makes the key current (-1 keeps it) and positions on the first record whose key starts with value.
ResultCode data_file_find(std::uint16_t file, std::int16_t key, StringValue value, std::uint16_t flags);
// Positions by another key without changing the current one; read mode 0 none, 1 or 2 that buffer, 3 both.
ResultCode data_file_seek_key(std::uint16_t file, std::uint16_t key, StringValue value, std::uint16_t read_mode);
// Stores buffer 1 as a new record; 0, or 6 when its key equals an existing one.
ResultCode data_file_insert(std::uint16_t file);
// Stores buffer 1 behind the last record without listing it in the index (a bulk load); 0 or 137.
// Until data_file_index_records lists them the index accounts for fewer records than the file
// holds, as after a crash: the records are on disk, a reopen asks for reorganisation.
ResultCode data_file_append(std::uint16_t file);
// data_file_append for many records in a row (an import): the record buffer's record is
// gathered with the ones appended before and written with them, up to 64 KiB at a time, so
// that it reaches the file (and the file's count) only then. 0, or the failure of a write of
// gathered records, with *lost how many of them (this one included) did not reach the file.
// data_file_gather_flush writes what is gathered (the same result); gathered records are not
// seen by any other operation, so the caller flushes before the next one.
ResultCode data_file_gather_append(std::uint16_t file, std::uint32_t* lost);
ResultCode data_file_gather_flush(std::uint16_t file, std::uint32_t* lost);
// Lists the records from number from to the last in every key, as inserting them one by one in
// record order would (behind the entries of equal keys already listed); 0 or 145.
ResultCode data_file_index_records(std::uint16_t file, std::uint32_t from);
// Stores buffer 1 over the current record when it differs from buffer 2.
ResultCode data_file_update(std::uint16_t file);
// Deletes the current record (first byte 27, number to the free list); flag 2 then finds its key again.
ResultCode data_file_delete(std::uint16_t file, std::uint16_t flags);
// For every record whose key starts with value: callback, then update; flag 4 inserts a missing record first.
ResultCode data_file_update_range(std::uint16_t file, std::uint16_t key, StringValue value, std::uint16_t flags,
                                  DataFileCallback callback, void* context);
// 0 while the current record's key starts with value; 2 once a scan has passed it or off any record; else 1.
ResultCode key_prefix_matches(std::uint16_t file, std::uint16_t flags, StringValue value);
// Runs statements, then inserts buffer 1 (flag 4) or updates the current record.
ResultCode save_record_with_statements(std::uint16_t file, StringValue statements, std::uint16_t flags);

std::uint16_t current_key(std::uint16_t file);
// Sets the current key (-1 keeps it); 168 for a key the file does not have.
ResultCode set_current_key(std::uint16_t file, std::int16_t key);
// Positioning status of the last operation (2 when closed).
ResultCode data_file_status(std::uint16_t file);
// Live records (N) and the current record number (kNoRecord when none).
std::uint32_t data_file_live_count(std::uint16_t file);
std::uint32_t data_file_current_record(std::uint16_t file);
// Record number at position of key k's order (kNoRecord outside).
std::uint32_t data_file_record_at(std::uint16_t file, std::uint16_t key, std::uint32_t position);
// Copies record n's stored bytes into out (L bytes); 136 when it cannot be read.
ResultCode data_file_read_record(std::uint16_t file, std::uint32_t record, char* out);

// Move code of maintenance action 1..13 (255 for other numbers).
std::uint16_t maintenance_move_code(std::uint16_t action);
// Long navigation words and their short forms.
extern const char kNavigationSwitches[];  // "NEXT=NXT:PREVIOUS=PRV:BOTTOM=BOT"
