#include "runtime/data/index_file.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fs/file_replace.h"
#include "platform/fs/file_system.h"
#include "runtime/core/memory_pool.h"

static_assert(std::endian::native == std::endian::little, "index files are little-endian; add byte swapping");

namespace {

static_assert(offsetof(IndexArrays, numbers) % 4 == 0);

std::uint64_t block_bytes(std::uint16_t keys, std::uint32_t capacity, std::uint32_t free_capacity) {
  return offsetof(IndexArrays, numbers) +
         4ull * (static_cast<std::uint64_t>(free_capacity) + static_cast<std::uint64_t>(keys) * capacity);
}

bool read_words(FILE* stream, std::uint32_t* out, std::uint64_t count) {
  return count == 0 || std::fread(out, 4, count, stream) == count;
}

bool write_words(FILE* stream, const std::uint32_t* words, std::uint64_t count) {
  return count == 0 || std::fwrite(words, 4, count, stream) == count;
}

bool all_below(const std::uint32_t* words, std::uint32_t count, std::uint32_t limit) {
  for (std::uint32_t i = 0; i < count; ++i)
    if (words[i] >= limit) return false;
  return true;
}

}  // namespace

std::uint32_t index_room(std::uint32_t n) { return (n / kIndexStep + 1) * kIndexStep; }

IndexArrays* index_create(std::uint16_t keys, std::uint32_t live, std::uint32_t free_count) {
  if (keys == 0) keys = 1;
  std::uint32_t capacity = index_room(live);
  std::uint32_t free_capacity = index_room(free_count);
  std::uint64_t bytes = block_bytes(keys, capacity, free_capacity);
  if (bytes > 0xFFFFFFF0ull) return nullptr;
  auto* index = static_cast<IndexArrays*>(pool_alloc(owner::index_arrays, static_cast<std::uint32_t>(bytes)));
  if (!index) return nullptr;
  index->keys = keys;
  index->capacity = capacity;
  index->free_capacity = free_capacity;
  return index;
}

void index_free(IndexArrays* index) {
  if (index) pool_free(owner::index_arrays, index);
}

std::uint32_t* index_free_numbers(IndexArrays* index) { return index->numbers; }

std::uint32_t* index_key_array(IndexArrays* index, std::uint16_t key) {
  return index->numbers + index->free_capacity + static_cast<std::uint64_t>(key - 1) * index->capacity;
}

ResultCode index_resize(IndexArrays** index) {
  IndexArrays* old = *index;
  IndexArrays* fresh = index_create(old->keys, old->live, old->free_count);
  if (!fresh) return rc::out_of_memory;
  fresh->live = old->live;
  fresh->free_count = old->free_count;
  fresh->changed = old->changed;
  std::memcpy(index_free_numbers(fresh), index_free_numbers(old), 4ull * old->free_count);
  for (std::uint16_t k = 1; k <= old->keys; ++k)
    std::memcpy(index_key_array(fresh, k), index_key_array(old, k), 4ull * old->live);
  index_free(old);
  *index = fresh;
  return 0;
}

ResultCode index_load(StringValue path, std::uint16_t keys, std::uint32_t record_count, IndexArrays** index) {
  *index = nullptr;
  if (keys == 0) keys = 1;
  std::uint64_t size = 0;
  FILE* stream = nullptr;
  if (fs_size(sv_view(path), &size) != fs_code::ok || size == 0 ||
      fs_open_stream(sv_view(path), "rb", &stream) != fs_code::ok) {
    *index = index_create(keys, 0, 0);
    return *index ? 0 : rc::out_of_memory;
  }
  std::uint32_t header[2] = {0, 0};
  ResultCode code = 0;
  if (!read_words(stream, header, 2)) code = rc::read_error;
  std::uint32_t free_count = header[0];
  std::uint32_t live = header[1];
  if (code == 0 && (free_count > record_count || live > record_count ||
                    size != 8ull + 4ull * free_count + 4ull * live * keys))
    code = rc::read_error;
  IndexArrays* loaded = nullptr;
  if (code == 0) {
    loaded = index_create(keys, live, free_count);
    if (!loaded) code = rc::out_of_memory;
  }
  if (code == 0) {
    loaded->live = live;
    loaded->free_count = free_count;
    if (!read_words(stream, index_free_numbers(loaded), free_count) ||
        !all_below(index_free_numbers(loaded), free_count, record_count))
      code = rc::read_error;
    for (std::uint16_t k = 1; code == 0 && k <= keys; ++k)
      if (!read_words(stream, index_key_array(loaded, k), live) ||
          !all_below(index_key_array(loaded, k), live, record_count))
        code = rc::read_error;
  }
  std::fclose(stream);
  if (code != 0) {
    index_free(loaded);
    return code;
  }
  *index = loaded;
  return 0;
}

std::uint64_t index_file_size(const IndexArrays* index) {
  return 8ull + 4ull * index->free_count + 4ull * index->live * index->keys;
}

namespace {
// The index file's content: the header, the free numbers, the key arrays.
bool write_index(FILE* stream, void* context) {
  auto* index = static_cast<IndexArrays*>(context);
  std::uint32_t header[2] = {index->free_count, index->live};
  bool written = write_words(stream, header, 2) && write_words(stream, index_free_numbers(index), index->free_count);
  for (std::uint16_t k = 1; written && k <= index->keys; ++k)
    written = write_words(stream, index_key_array(index, k), index->live);
  return written;
}
}  // namespace

namespace {
std::string g_save_failure;  // the system's text for the cause of the last index_save that failed
}  // namespace

const char* index_save_failure_text() { return g_save_failure.c_str(); }

ResultCode index_save(const IndexArrays* index, StringValue path, bool sync) {
  FsCode code = fs_replace_file(sv_view(path), write_index, const_cast<IndexArrays*>(index), sync);
  if (code != fs_code::ok) {
    const char* os_text = fs_last_os_error_text(code);
    g_save_failure = os_text[0] ? os_text : fs_code_text(code);
  }
  return code == fs_code::ok ? 0 : rc::write_error;
}

void index_insert_at(IndexArrays* index, std::uint16_t key, std::uint32_t position, std::uint32_t number) {
  std::uint32_t* array = index_key_array(index, key);
  std::memmove(array + position + 1, array + position, 4ull * (index->live - position));
  array[position] = number;
}

void index_remove_at(IndexArrays* index, std::uint16_t key, std::uint32_t position) {
  std::uint32_t* array = index_key_array(index, key);
  std::memmove(array + position, array + position + 1, 4ull * (index->live - position - 1));
}
