#pragma once
// MemoryPool: a fixed table of heap blocks, each zero-filled, tagged with its
// owner and followed by four guard bytes.
#include <cstddef>
#include <cstdint>

#include "runtime/core/string_value.h"

using OwnerTag = std::uint16_t;

namespace owner {
constexpr OwnerTag environment = 1;
constexpr OwnerTag work_stack = 9;
constexpr OwnerTag arrays = 10;
constexpr OwnerTag sorted_lists = 12;
constexpr OwnerTag index_arrays = 13;
constexpr OwnerTag value_tables = 15;
constexpr OwnerTag file_control = 19;
constexpr OwnerTag screens = 20;
constexpr OwnerTag documents = 21;
}  // namespace owner

// Stores stack size (in KiB and entries) and slot count unless 0xFFFF.
void pool_configure(std::uint16_t stack_size, std::uint16_t slot_count);
// Creates the block table and the work stack; 124 when already initialised.
ResultCode pool_init();
bool pool_is_initialised();
void* pool_alloc(OwnerTag owner, std::uint32_t size);
// Allocation without zero fill (the work stack's path).
void* pool_alloc_raw(OwnerTag owner, std::uint32_t size);
// 0, or 154 unknown block, 180 damaged guard, 141 wrong owner (the block then stays).
ResultCode pool_free(OwnerTag owner, void* pointer);
// Copies source into block + offset when it fits; 168 otherwise.
ResultCode pool_copy_into(OwnerTag owner, void* block, std::uint32_t offset, StringValue source);
// New zero-filled block holding the first old_length bytes of the old one; null on failure.
void* pool_resize(OwnerTag owner, void* old_pointer, std::uint32_t old_length, std::uint32_t new_size);
// Usable size of a pool block, 0 when the pointer is not one.
std::uint32_t pool_block_size(const void* pointer);
// Owner tag of the highest-numbered live block (0 when none); frees all when none or force.
OwnerTag pool_shutdown(bool force);
// Number of pool starts so far; a holder of a block from an earlier pool knows it is gone.
std::uint32_t pool_generation();
// Number of live blocks (for tests and diagnostics).
std::uint16_t pool_live_blocks();
