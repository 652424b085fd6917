/*
 * Keeps numbered arrays of fixed-size elements in memory-pool blocks. One block holds a record per
 * table, and each record points to a separate block with that table's elements. Access goes
 * through tables(), which forgets the record block once its pool is gone, so value_tables_init
 * must run again after a pool restart. The first write fixes a table's element size until the
 * table is freed.
 */
#include "runtime/core/value_table.h"

#include <cstring>

#include "runtime/core/memory_pool.h"

namespace {
struct ValueTable {
  unsigned char* data;
  std::uint16_t element_size;
  std::uint16_t count;
};

ValueTable* g_tables_block = nullptr;  // pool block of table::count records
std::uint32_t g_tables_generation = 0;  // the pool start that the block belongs to

// The table block, or null when there is none or the pool it came from has been shut down.
ValueTable* tables() {
  // A restarted pool is initialised again, so only the generation tells that this pointer belongs
  // to the earlier start.
  if (g_tables_block && (!pool_is_initialised() || pool_generation() != g_tables_generation))
    g_tables_block = nullptr;
  return g_tables_block;
}

ValueTable* existing(std::uint16_t number) {
  ValueTable* all = tables();
  if (!all || number >= table::count || !all[number].data) return nullptr;
  return &all[number];
}
}  // namespace

ResultCode value_tables_init() {
  if (tables()) return 0;
  // Nothing here clears the records, and null data marks a missing table, so this relies on
  // pool_alloc returning zeroed memory.
  g_tables_block = static_cast<ValueTable*>(pool_alloc(owner::value_tables, table::count * sizeof(ValueTable)));
  g_tables_generation = pool_generation();
  return g_tables_block ? 0 : rc::struct_memory;
}

void* value_table_get(std::uint16_t number, std::uint16_t index) {
  ValueTable* t = existing(number);
  if (!t || index >= t->count) return nullptr;
  return t->data + static_cast<std::uint32_t>(index) * t->element_size;
}

void* value_table_set(std::uint16_t number, std::uint16_t index, const void* bytes, std::uint16_t size) {
  ValueTable* all = tables();
  if (!all || number >= table::count || size == 0) return nullptr;
  ValueTable& t = all[number];
  if (!t.data) {
    t.data = static_cast<unsigned char*>(pool_alloc(owner::value_tables, size));
    if (!t.data) return nullptr;
    t.element_size = size;
    t.count = 1;
  }
  if (size != t.element_size) return nullptr;
  if (index >= t.count) {
    // The count would be 65536, which wraps to 0 in 16 bits.
    if (index == 0xFFFF) return nullptr;
    std::uint32_t old_bytes = static_cast<std::uint32_t>(t.count) * size;
    // With element size 4, setting index 9 in a one-element table grows it from 4 to 40 bytes. The
    // block may move, so element pointers handed out earlier must not be used afterwards.
    std::uint32_t new_bytes = (static_cast<std::uint32_t>(index) + 1) * size;
    auto* grown = static_cast<unsigned char*>(pool_resize(owner::value_tables, t.data, old_bytes, new_bytes));
    if (!grown) return nullptr;
    t.data = grown;
    t.count = static_cast<std::uint16_t>(index + 1);
  }
  unsigned char* element = t.data + static_cast<std::uint32_t>(index) * size;
  if (bytes) std::memcpy(element, bytes, size);
  return element;
}

ResultCode value_table_delete(std::uint16_t number, std::uint16_t index) {
  ValueTable* t = existing(number);
  if (!t || index >= t->count) return rc::struct_memory;
  std::uint32_t size = t->element_size;
  // Deleting index 1 of five 4-byte elements moves 12 bytes from offset 8 to offset 4.
  std::memmove(t->data + index * size, t->data + (index + 1) * size, (t->count - index - 1) * size);
  --t->count;
  // Freeing also forgets the element size, so the next set may choose another.
  if (t->count == 0) value_table_free(number);
  return 0;
}

std::uint16_t value_table_info(std::uint16_t number, std::uint16_t what) {
  ValueTable* t = existing(number);
  if (!t) return 0;
  return what == 0 ? t->count : t->element_size;
}

void value_table_free(std::uint16_t number) {
  ValueTable* t = existing(number);
  if (!t) return;
  pool_free(owner::value_tables, t->data);
  *t = ValueTable{nullptr, 0, 0};
}

void value_tables_free_all() {
  ValueTable* all = tables();
  if (!all) return;
  for (std::uint16_t i = 0; i < table::count; ++i) value_table_free(i);
  // Comes last because the records hold the pointers to the element blocks.
  pool_free(owner::value_tables, all);
  g_tables_block = nullptr;
}
