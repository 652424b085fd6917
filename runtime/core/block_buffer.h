#pragma once
// BlockBuffer: a fixed-capacity append buffer over one pool block.
#include <cstdint>

#include "runtime/core/memory_pool.h"

struct BlockBuffer {
  char* data;
  std::uint16_t used;
  std::uint16_t capacity;
  ResultCode error;
};

ResultCode block_buffer_open(BlockBuffer* record, OwnerTag owner, std::uint16_t capacity);
ResultCode block_buffer_grow(BlockBuffer* record, OwnerTag owner, std::uint16_t new_capacity);
// Appends bytes (or reserves length bytes when bytes is null); null once an error is recorded.
char* block_buffer_append(OwnerTag owner, BlockBuffer* record, const void* bytes, std::uint16_t length, bool align);
void block_buffer_close(BlockBuffer* record, OwnerTag owner);
