// The data-file operations over an installed backend. Owns the pointer to the backend (none by
// default) and two scratch records. The control block's record is the current record; a record
// another till deleted meanwhile is stepped from by the bytes read last (buffer 2). Statuses
// follow the files on disk: a move past the end leaves the last record current with status 2, a
// move before the first makes the first current with status 1.
#include "runtime/data/data_file_backend.h"

#include <cstring>
#include <vector>

#include "runtime/core/last_error.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"

namespace {

// While this is null the files on disk are in use. The operations below call through it without a
// check, so they may run only when a backend is installed.
const DataFileBackend* g_backend = nullptr;
// Receives the record a step or seek arrives at, while g_other holds the record being left. They
// must stay separate, because a step is handed g_other's bytes while it fills this one. All files
// share both, so the contents last only until the next operation.
char g_record[dict::max_record_length + 1];
char g_other[dict::max_record_length + 1];
constexpr char kDeletedMark = 27;

// Both buffers end up equal, which backend_update later takes as "nothing changed" until buffer 1
// is edited.
void load(DataFileControl* cb, char* buffers, const char* record) {
  std::memcpy(buffers, record, cb->length);
  std::memcpy(buffers + cb->length, record, cb->length);
}

void clear(DataFileControl* cb, char* buffers) { std::memset(buffers, ' ', 2u * cb->length); }

ResultCode out_of_bounds() { return record_error(1, origin::data_file, rc::file_out_of_bounds, rc::file_out_of_bounds); }

// The key is blank-filled to its defined length; an undefined key gives an empty vector.
std::vector<char> key_of(std::uint16_t file, std::uint16_t key, const char* record, std::uint16_t length) {
  const KeyDefinition* k = key_definition(file, key);
  std::vector<char> value(k ? k->length : 0, ' ');
  if (k) key_value_into(k, record, length, value.data());
  return value;
}

}  // namespace

void data_file_set_backend(const DataFileBackend* backend) { g_backend = backend; }
const DataFileBackend* data_file_backend() { return g_backend; }

ResultCode backend_open(std::uint16_t file, DataFileControl* cb, std::uint16_t flags, bool lock) {
  if (cb->is_open) data_file_close(file);
  // A refused open returns before the control block is touched. The length must be set before the
  // closing move, since the buffers are copied and cleared by it.
  if (ResultCode code = g_backend->open(file, lock ? 1 : 0)) return code;
  cb->is_open = 1;
  cb->open_flags = static_cast<std::uint8_t>(flags);
  cb->locked = lock ? 1 : 0;
  cb->length = record_length(file);
  cb->has_line_field = field_number_by_name(file, sv("N_LINE")) != 0xFFFF;
  cb->status = data_status::end;
  cb->record = kNoRecord;
  cb->position = kNoRecord;
  return data_file_move(file, move_code::first);  // as a file on disk: open on the first record
}

void backend_close(std::uint16_t file, DataFileControl* cb) { g_backend->close(file, cb->locked != 0); }

ResultCode backend_move(std::uint16_t file, DataFileControl* cb, std::uint16_t code, char* buffers) {
  // The mask strips the option bits: 0x16 (previous with read_not_found) leaves 0x14, previous.
  const std::uint16_t direction = code & move_code::direction_mask;
  const bool forward = direction == move_code::first || direction == move_code::next;
  std::uint32_t from = kNoRecord;
  const char* from_bytes = nullptr;
  // Without a current record from stays kNoRecord, so next acts as first and previous as last.
  if ((direction == move_code::next || direction == move_code::previous) && cb->record != kNoRecord) {
    from = cb->record;
    ResultCode read = g_backend->read(file, from, g_other);
    if (read >= 128) return read;
    from_bytes = read == 0 ? g_other : buffers + cb->length;  // gone: the bytes read last
  }
  std::uint32_t number = kNoRecord;
  ResultCode status = g_backend->step(file, cb->current_key, from, from_bytes, forward ? 1 : -1, &number, g_record);
  if (status >= 128) return status;
  cb->position = kNoRecord;
  if (status == data_status::found) {
    cb->record = number;
    load(cb, buffers, g_record);
  } else if (direction == move_code::previous && from != kNoRecord) {
    // Before the first: the first is current, read only when asked.
    status = g_backend->step(file, cb->current_key, kNoRecord, nullptr, 1, &number, g_record);
    if (status >= 128) return status;
    status = data_status::not_found;
    cb->record = number;
    if (code & move_code::read_not_found) load(cb, buffers, g_record);
    else clear(cb, buffers);
  } else {
    status = data_status::end;
    // A next that runs off the end keeps its record: with records 5 and 8 in key order, next from
    // 8 gives status 2 with 8 still current, and a later previous reaches 5. First or last finding
    // nothing leaves no current record.
    if (from == kNoRecord) cb->record = kNoRecord;
    clear(cb, buffers);
  }
  cb->status = status;
  return status;
}

ResultCode backend_find(std::uint16_t file, DataFileControl* cb, StringValue wanted, std::uint16_t flags, char* buffers) {
  std::uint32_t number = kNoRecord;
  ResultCode status = g_backend->seek(file, cb->current_key, wanted, &number, g_record);
  if (status >= 128) return status;
  // At status 1 the record with the next higher key becomes current, yet the buffers keep their
  // old bytes unless the flags ask for reading or filling.
  cb->record = status == data_status::end ? kNoRecord : number;
  cb->position = kNoRecord;
  cb->status = status;
  if (status == data_status::found || (status == data_status::not_found && (flags & find_flag::read))) {
    load(cb, buffers, g_record);
  } else if (flags & find_flag::fill_key) {
    clear(cb, buffers);
    const KeyDefinition* key = key_definition(file, cb->current_key);
    std::uint16_t done = 0;
    // Spreads the value over the key's segments in order. With segments of 3 bytes at offset 0 and
    // 2 at offset 10, "ABCD" puts ABC at 0 and D at 10; byte 11 stays blank. Bytes falling outside
    // the record are skipped but still counted.
    for (std::uint16_t s = 0; key && s < key->segment_count && done < wanted.length; ++s)
      for (std::uint16_t i = 0; i < key->segments[s].length && done < wanted.length; ++i, ++done)
        if (key->segments[s].offset + i < cb->length) buffers[key->segments[s].offset + i] = wanted.pointer[done];
  }
  return status;
}

ResultCode backend_seek_key(std::uint16_t file, DataFileControl* cb, std::uint16_t key, StringValue wanted,
                            std::uint16_t read_mode, char* buffers) {
  std::uint32_t number = kNoRecord;
  ResultCode status = g_backend->seek(file, key, wanted, &number, g_record);
  if (status >= 128) return status;
  // The current record moves although the key searched may not be the current one; later moves
  // step from here in the current key's order.
  cb->record = status == data_status::end ? kNoRecord : number;
  cb->position = kNoRecord;
  cb->status = status;
  if (status == data_status::found && read_mode != 0) {
    std::memcpy(read_mode == 2 ? buffers + cb->length : buffers, g_record, cb->length);
    if (read_mode == 3) std::memcpy(buffers + cb->length, g_record, cb->length);
  }
  return status;
}

ResultCode backend_insert(std::uint16_t file, DataFileControl* cb, char* buffers) {
  std::uint32_t number = kNoRecord;
  if (ResultCode code = g_backend->insert(file, buffers, &number)) return code;
  cb->record = number;
  cb->position = kNoRecord;
  // The duplicate test comes after storing, so status 6 reports and does not undo. If record 4
  // already has the key and the new record is 9, the seek returns 4, the status is 6 and 9 stays
  // stored and current. Files with an N_LINE field skip the test.
  ResultCode status = data_status::found;
  if (!cb->has_line_field) {
    std::vector<char> key = key_of(file, cb->current_key, buffers, cb->length);
    std::uint32_t first = kNoRecord;
    ResultCode seek = g_backend->seek(file, cb->current_key, StringValue{key.data(), static_cast<std::uint16_t>(key.size())},
                                      &first, g_record);
    if (seek >= 128) return seek;
    if (seek == data_status::found && first != number) status = data_status::duplicate;
  }
  cb->status = status;
  return status;
}

ResultCode backend_update(std::uint16_t file, DataFileControl* cb, char* buffers) {
  // Comparing first means an unchanged buffer returns 0 even when no record is current.
  if (std::memcmp(buffers, buffers + cb->length, cb->length) == 0) return 0;
  if (cb->record == kNoRecord) return out_of_bounds();
  ResultCode code = g_backend->update(file, cb->record, buffers);
  if (code == data_status::not_found) return out_of_bounds();
  return code;
}

ResultCode backend_delete(std::uint16_t file, DataFileControl* cb, std::uint16_t flags, char* buffers) {
  const std::uint32_t number = cb->record;
  if (number == kNoRecord) return out_of_bounds();
  // The bytes must be fetched before the removal: the step afterwards needs them to find the place
  // in key order, and flag 2 rebuilds the key from them.
  ResultCode code = g_backend->read(file, number, g_other);
  if (code == data_status::not_found) return out_of_bounds();
  if (code) return code;
  code = g_backend->remove(file, number);
  // Status 1, already gone, passes as a successful removal.
  if (code >= 128) return code;
  buffers[0] = kDeletedMark;
  // The file then stands on the record that followed in the current key's order.
  std::uint32_t next = kNoRecord;
  code = g_backend->step(file, cb->current_key, number, g_other, 1, &next, g_record);
  if (code >= 128) return code;
  // Deleting the last record in key order leaves no current record. The buffers are not loaded
  // with the following one, and cb->status stays as it was unless flag 2 searches again.
  cb->record = code == data_status::found ? next : kNoRecord;
  cb->position = kNoRecord;
  if (!(flags & 2)) return 0;
  // g_other still holds the deleted record, as the step wrote to g_record. The search may end at
  // status 1 on the next higher key, and the read flag loads that record too.
  std::vector<char> key = key_of(file, cb->current_key, g_other, cb->length);
  return data_file_find(file, -1, StringValue{key.data(), static_cast<std::uint16_t>(key.size())}, find_flag::read);
}

std::uint32_t backend_live_count(std::uint16_t file) {
  std::uint32_t count = 0;
  // A failed count also gives 0, so callers cannot tell it from an empty file.
  return g_backend->count(file, &count) == 0 ? count : 0;
}

ResultCode backend_append(std::uint16_t file, char* buffers) {
  std::uint32_t number = kNoRecord;
  // The new number is dropped: the current record and status do not move during a bulk load.
  return g_backend->insert(file, buffers, &number);
}

std::uint32_t backend_record_at(std::uint16_t file, std::uint16_t key, std::uint32_t position) {
  std::uint32_t number = kNoRecord;
  // A failure and a position past the end both come back as kNoRecord.
  return g_backend->at(file, key, position, &number) == 0 ? number : kNoRecord;
}

ResultCode backend_read_record(std::uint16_t file, std::uint32_t record, char* out) {
  ResultCode code = g_backend->read(file, record, out);
  // A record that is gone is an error here, not positioning status 1.
  return code == 0 ? 0 : code == data_status::not_found ? rc::read_error : code;
}
