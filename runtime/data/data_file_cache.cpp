/*
 * Holds a data file's records in one contiguous block, record n at n * length, so a lookup is
 * plain arithmetic. Loading fills the block from the channel, and puts overwrite or extend it.
 * When memory is lacking the block pointer is null, lookups return null and puts do nothing. A put
 * that needs more room may move the block, so pointers from earlier lookups do not outlast it.
 */
#include "runtime/data/data_file_cache.h"

#include <cstring>

#include "runtime/core/memory_pool.h"
#include "runtime/startup/file_channel.h"

namespace {

constexpr std::uint32_t kMinimumRecords = 64;

// Leaves room to grow: 100 records get 100 + 50 + 64 = 214. The limit keeps capacity * length
// within 32 bits.
std::uint32_t room_for(std::uint32_t count, std::uint16_t length) {
  std::uint64_t room = count + count / 2 + kMinimumRecords;
  std::uint64_t limit = 0xFFFFFFF0ull / (length ? length : 1);
  return static_cast<std::uint32_t>(room < limit ? room : limit);
}

}  // namespace

ResultCode record_cache_load(RecordCache* cache, std::uint16_t channel, std::uint16_t length, std::uint32_t count) {
  *cache = RecordCache{nullptr, 0, 0, length};
  if (length == 0) return 0;
  std::uint32_t capacity = room_for(count, length);
  if (capacity <= count) return 0;
  auto* bytes = static_cast<char*>(pool_alloc(owner::index_arrays, capacity * length));
  if (!bytes) return 0;
  // Whole records per read, as many as fit in one 16-bit count.
  std::uint32_t per_read = 0xFFFFu / length;
  std::uint64_t total = static_cast<std::uint64_t>(count) * length;
  std::uint64_t done = 0;
  while (done < total) {
    // With 100-byte records a read takes at most 655 records, 65500 bytes; the last read takes
    // what remains.
    std::uint64_t want64 = total - done < static_cast<std::uint64_t>(per_read) * length ? total - done
                                                                                       : static_cast<std::uint64_t>(per_read) * length;
    auto want = static_cast<std::uint16_t>(want64);
    std::uint16_t got = file_read(channel, static_cast<FilePosition>(done), want, bytes + done, want);
    // The cache was set empty at the start, so freeing the block here leaves no dangling pointer
    // in it.
    if (got != want) {
      pool_free(owner::index_arrays, bytes);
      return rc::read_error;
    }
    done += want;
  }
  *cache = RecordCache{bytes, count, capacity, length};
  return 0;
}

void record_cache_free(RecordCache* cache) {
  if (cache->bytes) pool_free(owner::index_arrays, cache->bytes);
  cache->bytes = nullptr;
  cache->count = 0;
  cache->capacity = 0;
}

const char* record_cache_get(const RecordCache* cache, std::uint32_t n) {
  if (!cache->bytes || n >= cache->count) return nullptr;
  return cache->bytes + static_cast<std::uint64_t>(n) * cache->length;
}

void record_cache_prefetch(const RecordCache* cache, std::uint32_t n) {
  if (!cache->bytes || n >= cache->count) return;
  const char* record = cache->bytes + static_cast<std::uint64_t>(n) * cache->length;
  // Touches the first and last byte, since a record may straddle cache lines.
  __builtin_prefetch(record);
  __builtin_prefetch(record + cache->length - 1);
}

void record_cache_put(RecordCache* cache, std::uint32_t n, const char* bytes) {
  if (!cache->bytes) return;
  if (n >= cache->capacity) {
    std::uint32_t capacity = room_for(n + 1, cache->length);
    if (capacity <= n) {
      record_cache_free(cache);
      return;
    }
    auto* grown = static_cast<char*>(pool_resize(owner::index_arrays, cache->bytes,
                                                 cache->count * cache->length, capacity * cache->length));
    if (!grown) {
      record_cache_free(cache);
      return;
    }
    cache->bytes = grown;
    cache->capacity = capacity;
  }
  // Putting record 5 into a cache of 3 blanks records 3 and 4, and the count becomes 6.
  if (n > cache->count)
    std::memset(cache->bytes + static_cast<std::uint64_t>(cache->count) * cache->length, ' ',
                static_cast<std::uint64_t>(n - cache->count) * cache->length);
  std::memcpy(cache->bytes + static_cast<std::uint64_t>(n) * cache->length, bytes, cache->length);
  if (n >= cache->count) cache->count = n + 1;
}
