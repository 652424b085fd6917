/*
 * Keeps one pool block and hands out space from it at a rising used offset. The first failure is
 * stored in error, and appends are refused from then on. Growing may move the data, so pointers
 * from earlier appends must be fetched again.
 */
#include "runtime/core/block_buffer.h"

ResultCode block_buffer_open(BlockBuffer* record, OwnerTag owner, std::uint16_t capacity) {
  *record = BlockBuffer{static_cast<char*>(pool_alloc(owner, capacity)), 0, capacity, 0};
  if (!record->data) {
    record->capacity = 0;
    record->error = rc::out_of_memory;
  }
  return record->error;
}

ResultCode block_buffer_grow(BlockBuffer* record, OwnerTag owner, std::uint16_t new_capacity) {
  char* grown = static_cast<char*>(pool_resize(owner, record->data, record->used, new_capacity));
  // On failure data and capacity stay as they were, but the recorded error still stops later
  // appends.
  if (!grown) {
    record->error = rc::out_of_memory;
    return record->error;
  }
  record->data = grown;
  record->capacity = new_capacity;
  return 0;
}

char* block_buffer_append(OwnerTag owner, BlockBuffer* record, const void* bytes, std::uint16_t length, bool align) {
  if (record->error) return nullptr;
  std::uint32_t at = record->used;
  // Rounds the start up to a multiple of 4: used 5 gives 8, and the skipped bytes count as used.
  if (align) at = (at + 3u) & ~3u;
  if (at + length > record->capacity) {
    record->error = rc::data_out_of_bounds;
    return nullptr;
  }
  if (bytes) {
    ResultCode code = pool_copy_into(owner, record->data, at, StringValue{static_cast<const char*>(bytes), length});
    if (code) {
      record->error = code;
      return nullptr;
    }
  }
  record->used = static_cast<std::uint16_t>(at + length);
  return record->data + at;
}

void block_buffer_close(BlockBuffer* record, OwnerTag owner) {
  if (record->data) pool_free(owner, record->data);
  *record = BlockBuffer{nullptr, 0, 0, 0};
}
