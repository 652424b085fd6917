#pragma once
// The records of an open data file kept in memory (one pool block, owner 13),
// so that key comparisons and reads cost no disk access. Writes go to the file
// first and then to the cache; a file whose cache could not be allocated is
// read from disk instead.
#include <cstdint>

#include "runtime/core/result_code.h"

struct RecordCache {
  char* bytes;              // null when the file is read from disk
  std::uint32_t count;      // records held (those of the file)
  std::uint32_t capacity;   // records the block has room for
  std::uint16_t length;     // record length
};

// Reads count records of length bytes from the data channel into a new cache; 136 for a short read.
// Without memory the cache stays empty (bytes null) and 0 is returned.
ResultCode record_cache_load(RecordCache* cache, std::uint16_t channel, std::uint16_t length, std::uint32_t count);
void record_cache_free(RecordCache* cache);
// Record n's bytes, or null when the cache does not hold it.
const char* record_cache_get(const RecordCache* cache, std::uint32_t n);
// Asks for record n's bytes to be brought into the processor's cache (nothing when not held).
void record_cache_prefetch(const RecordCache* cache, std::uint32_t n);
// Stores record n (growing the cache; a gap is filled with blanks); drops the cache when it cannot grow.
void record_cache_put(RecordCache* cache, std::uint32_t n, const char* bytes);
