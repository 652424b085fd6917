#pragma once
// The index of a data file, in memory and on disk.
//
// On disk (all numbers 32-bit little-endian): F, N, the F free record numbers
// (the last one is reused first), then for each of the K keys the N live record
// numbers in ascending order of that key's value. An empty or missing file reads
// as N = 0 and F = 0.
//
// In memory: one pool block (owner 13) holding the header below, the free
// numbers and K arrays, each sized in steps of 64 entries: room for
// (n / 64 + 1) * 64 entries, so that a slack of free slots follows the entries.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

constexpr std::uint32_t kIndexStep = 64;

struct IndexArrays {
  std::uint32_t live;           // N
  std::uint32_t free_count;     // F
  std::uint32_t capacity;       // room of each key array
  std::uint32_t free_capacity;  // room of the free-number array
  std::uint16_t keys;           // K, at least 1
  std::uint16_t changed;        // written back on close when set
  std::uint32_t numbers[1];     // free numbers, then K key arrays (the block is larger)
};

// Room for n entries in steps of 64.
std::uint32_t index_room(std::uint32_t n);
// A new empty index of K keys with room for live and free entries; null when the pool refuses.
IndexArrays* index_create(std::uint16_t keys, std::uint32_t live, std::uint32_t free_count);
void index_free(IndexArrays* index);
// The free-number array and the array of key k (1..K).
std::uint32_t* index_free_numbers(IndexArrays* index);
std::uint32_t* index_key_array(IndexArrays* index, std::uint16_t key);
// Sizes the arrays anew for the current N and F (the pointer may change); 145 when the pool refuses.
ResultCode index_resize(IndexArrays** index);
// Reads an index file of K keys; record numbers must lie below record_count. 136 for a file whose
// size or contents do not fit (the index is then left null), 145 without memory.
ResultCode index_load(StringValue path, std::uint16_t keys, std::uint32_t record_count, IndexArrays** index);
// Writes the index in the file layout through fs_replace_file: a temporary file beside path renamed
// over it; with sync the bytes reach the disk before the rename and the folder after it. 137 when
// writing fails (path is then untouched, unless only the folder sync after the rename failed).
ResultCode index_save(const IndexArrays* index, StringValue path, bool sync);
// The system's text for the cause of the last index_save that failed ("No space left on device").
const char* index_save_failure_text();
// Bytes of the file layout: 8 + 4 F + 4 N K.
std::uint64_t index_file_size(const IndexArrays* index);
// Inserts number at position of key k's array (room must be left); removes the entry at position.
void index_insert_at(IndexArrays* index, std::uint16_t key, std::uint32_t position, std::uint32_t number);
void index_remove_at(IndexArrays* index, std::uint16_t key, std::uint32_t position);
