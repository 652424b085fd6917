/*
 * Hands out heap blocks through a table that pool_init creates and pool_shutdown frees; a slot
 * whose data is null is free. take_block claims the first free slot, and pool_free, pool_copy_into
 * and pool_block_size look the pointer up again, so they accept just the exact start address of a
 * live block. Size and tag stay in the table, and the guard bytes behind a block are compared when
 * it is freed.
 */
#include "runtime/core/memory_pool.h"

#include <cstdlib>
#include <cstring>

#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"

namespace {
constexpr unsigned char kGuard[4] = {0x00, 0x21, 0x21, 0x00};

struct PoolBlock {
  OwnerTag owner;
  std::uint32_t size;
  unsigned char* data;
};

struct MemoryPool {
  std::uint16_t slot_count = 64;
  std::uint16_t stack_size = 128;
  PoolBlock* table = nullptr;
  // Length of the live table, kept apart from slot_count because pool_configure may change that
  // one while a table exists. Loops must use this field; a new slot_count takes effect at the next
  // pool_init.
  std::uint16_t slots_in_table = 0;
  std::uint32_t generation = 0;
};

MemoryPool g_pool;

PoolBlock* find_block(const void* pointer) {
  if (!pointer) return nullptr;
  for (std::uint16_t i = 0; i < g_pool.slots_in_table; ++i)
    if (g_pool.table[i].data == pointer) return &g_pool.table[i];
  return nullptr;
}

void* take_block(OwnerTag owner, std::uint32_t size, bool zero) {
  for (std::uint16_t i = 0; i < g_pool.slots_in_table; ++i) {
    PoolBlock& block = g_pool.table[i];
    if (block.data) continue;
    // The guard bytes make even a 0-byte request a real allocation, so its slot does not look
    // free.
    auto* data = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size) + 4));
    if (!data) return nullptr;
    std::memcpy(data + size, kGuard, 4);
    if (zero) std::memset(data, 0, size);
    block = {owner, size, data};
    return data;
  }
  return nullptr;
}
}  // namespace

void pool_configure(std::uint16_t stack_size, std::uint16_t slot_count) {
  if (stack_size != 0xFFFF) g_pool.stack_size = stack_size;
  if (slot_count != 0xFFFF) g_pool.slot_count = slot_count;
}

ResultCode pool_init() {
  if (g_pool.table) return rc::undefined_warning;
  g_pool.table = static_cast<PoolBlock*>(std::calloc(g_pool.slot_count, sizeof(PoolBlock)));
  if (!g_pool.table) return rc::out_of_memory;
  g_pool.slots_in_table = g_pool.slot_count;
  ++g_pool.generation;
  ResultCode code = work_stack_create(g_pool.stack_size);
  // Without a work stack the table is dropped again, so pool_init can be retried; the generation
  // has moved on all the same.
  if (code) pool_shutdown(true);
  return code;
}

bool pool_is_initialised() { return g_pool.table != nullptr; }

void* pool_alloc(OwnerTag owner, std::uint32_t size) { return take_block(owner, size, true); }

void* pool_alloc_raw(OwnerTag owner, std::uint32_t size) { return take_block(owner, size, false); }

// A refused free is a fault of the module that asked: recorded, and the block stays as it is.
ResultCode pool_free(OwnerTag owner, void* pointer) {
  PoolBlock* block = find_block(pointer);
  if (!block) return pointer ? record_error(1, origin::memory, rc::unknown_block, rc::unknown_block) : rc::unknown_block;
  // The guard is compared before the tag, so a damaged block gives 180 even to a module that does
  // not own it.
  if (std::memcmp(block->data + block->size, kGuard, 4) != 0)
    return record_error(1, origin::memory, rc::memory_overflow, rc::memory_overflow);
  if (block->owner != owner) return record_error(1, origin::memory, rc::internal, rc::internal);
  std::free(block->data);
  *block = {0, 0, nullptr};
  return 0;
}

ResultCode pool_copy_into(OwnerTag, void* pointer, std::uint32_t offset, StringValue source) {
  PoolBlock* block = find_block(pointer);
  // The offset is also compared alone because the 32-bit sum can wrap: on a 100-byte block, offset
  // 0xFFFFFFFF plus 1 byte sums to 0 and would pass the first test.
  if (!block || block->size < offset + static_cast<std::uint32_t>(source.length) || block->size < offset)
    return rc::data_out_of_bounds;
  ResultCode code = string_value_code(source);
  if (code) return code;
  std::memmove(block->data + offset, source.pointer, source.length);
  return 0;
}

// old_length must not exceed new_size, or the copy is refused, the new block is freed and the old
// one stays valid. The owner must be the old block's own tag, or pool_free leaves that block live.
void* pool_resize(OwnerTag owner, void* old_pointer, std::uint32_t old_length, std::uint32_t new_size) {
  void* fresh = pool_alloc(owner, new_size);
  if (!fresh || !old_pointer) return fresh;
  // Copies in pieces of at most 65,535 bytes, the longest StringValue.
  for (std::uint32_t done = 0; done < old_length;) {
    // 100,000 bytes go as 65,535 and then 34,465.
    std::uint32_t piece = old_length - done > 0xFFFF ? 0xFFFF : old_length - done;
    StringValue part{static_cast<const char*>(old_pointer) + done, static_cast<std::uint16_t>(piece)};
    if (pool_copy_into(owner, fresh, done, part)) {
      pool_free(owner, fresh);
      return nullptr;
    }
    done += piece;
  }
  pool_free(owner, old_pointer);
  return fresh;
}

std::uint32_t pool_block_size(const void* pointer) {
  PoolBlock* block = find_block(pointer);
  return block ? block->size : 0;
}

OwnerTag pool_shutdown(bool force) {
  if (!g_pool.table) return 0;
  OwnerTag highest = 0;
  // Scanning down finds the highest slot, not the highest tag: tags 20 and 1 in slots 0 and 1 give
  // 1.
  for (int i = g_pool.slots_in_table - 1; i >= 0; --i) {
    if (g_pool.table[i].data) {
      highest = g_pool.table[i].owner;
      break;
    }
  }
  if (highest && !force) return highest;
  for (std::uint16_t i = 0; i < g_pool.slots_in_table; ++i) std::free(g_pool.table[i].data);
  std::free(g_pool.table);
  g_pool.table = nullptr;
  // With zero slots the search loops do not run, so later calls never read the null table.
  g_pool.slots_in_table = 0;
  work_stack_destroy();
  return highest;
}

std::uint32_t pool_generation() { return g_pool.generation; }

std::uint16_t pool_live_blocks() {
  std::uint16_t live = 0;
  for (std::uint16_t i = 0; i < g_pool.slots_in_table; ++i) live += g_pool.table[i].data != nullptr;
  return live;
}
