#pragma once
// A second home for data files: a backend (the database server) that keeps the records instead of
// the files on disk. Installed, it takes the open, close, moves, finds, inserts, updates,
// deletes, the live count and record reads of every data file; the control block keeps the
// current key, the current record and the status as for a file on disk (positions in a key's
// order are not kept: the backend steps from the current record). The record bytes travel as
// the data file keeps them. Not installed, nothing changes: the files on disk.
// Ranges (update relations), key-prefix checks, positions by number (grids) and bulk loads run on
// these operations; rebuilding or flushing an index is nothing to do. Start-up installs the
// database server as the backend when one is configured (data_store.h).
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

struct DataFileControl;

struct DataFileBackend {
  // Takes the file up (exclusive non-zero: held against every other till); 0, 175 or a failure.
  // (data_file_open then moves to the first record, as for a file on disk.)
  ResultCode (*open)(std::uint16_t file, std::uint16_t exclusive);
  void (*close)(std::uint16_t file, bool exclusive);
  // The first record in key order whose key is not below value: 0 starts with it, 1 not, 2 none.
  ResultCode (*seek)(std::uint16_t file, std::uint16_t key, StringValue value, std::uint32_t* number, char* out);
  // The record after (+1) or before (-1) record from (bytes record) in key order; kNoRecord: the
  // first or last. 0, or 2 at the end.
  ResultCode (*step)(std::uint16_t file, std::uint16_t key, std::uint32_t from, const char* record, int direction,
                     std::uint32_t* number, char* out);
  ResultCode (*read)(std::uint16_t file, std::uint32_t number, char* out);                  // 0, 1 gone
  ResultCode (*insert)(std::uint16_t file, const char* record, std::uint32_t* number);     // 0
  ResultCode (*update)(std::uint16_t file, std::uint32_t number, const char* record);      // 0, 1 gone
  ResultCode (*remove)(std::uint16_t file, std::uint32_t number);                          // 0, 1 gone
  ResultCode (*count)(std::uint16_t file, std::uint32_t* count);
  // The record at position (from 0) of key's order; 0, or 2 past the end.
  ResultCode (*at)(std::uint16_t file, std::uint16_t key, std::uint32_t position, std::uint32_t* number);
};

// Installs a backend for every data file (null: the files on disk); only while none is open.
void data_file_set_backend(const DataFileBackend* backend);
const DataFileBackend* data_file_backend();

// The operations of data_file.cpp on an installed backend (called by it; buffers are the file's
// two record buffers, cb its open control block).
ResultCode backend_open(std::uint16_t file, DataFileControl* cb, std::uint16_t flags, bool lock);
void backend_close(std::uint16_t file, DataFileControl* cb);
ResultCode backend_move(std::uint16_t file, DataFileControl* cb, std::uint16_t code, char* buffers);
ResultCode backend_find(std::uint16_t file, DataFileControl* cb, StringValue wanted, std::uint16_t flags, char* buffers);
ResultCode backend_seek_key(std::uint16_t file, DataFileControl* cb, std::uint16_t key, StringValue wanted,
                            std::uint16_t read_mode, char* buffers);
ResultCode backend_insert(std::uint16_t file, DataFileControl* cb, char* buffers);
ResultCode backend_update(std::uint16_t file, DataFileControl* cb, char* buffers);
ResultCode backend_delete(std::uint16_t file, DataFileControl* cb, std::uint16_t flags, char* buffers);
std::uint32_t backend_live_count(std::uint16_t file);
// A bulk load's record: stored at once (the server lists it in its indexes itself).
ResultCode backend_append(std::uint16_t file, char* buffers);
std::uint32_t backend_record_at(std::uint16_t file, std::uint16_t key, std::uint32_t position);
ResultCode backend_read_record(std::uint16_t file, std::uint32_t record, char* out);
