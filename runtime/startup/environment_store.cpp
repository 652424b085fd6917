#include "runtime/startup/environment_store.h"

#include <cstring>

#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/work_stack.h"

namespace {
constexpr ResultCode kLoadStringError = 156;  // "LOADSTRERROR", recorded for every refused write

// Byte offsets of the three parts of the block.
constexpr std::uint32_t kCountsOffset = 0;
constexpr std::uint32_t kLengthsOffset = env::group_count * 2;
constexpr std::uint32_t kTextsOffset = kLengthsOffset + env::max_entries * 2;
static_assert(kTextsOffset + env::text_capacity == env::block_size, "store layout");

struct EnvironmentStore {
  unsigned char* block = nullptr;
  std::uint32_t pool_generation = 0;  // the pool the block came from
  std::uint16_t entries_in_use = 0;
  std::uint32_t text_bytes_in_use = 0;
};

EnvironmentStore g_env;

// Kept beside the block so that finding an entry costs the same however many entries and
// groups come before it, and a change in one group does not make the others' offsets stale:
// - g_group_slot[g] / g_group_text[g]: the first slot and the text offset where group g begins
//   (index group_count: the totals), always up to date;
// - g_relative[slot]: the text offset of an entry from its group's start, known for the first
//   g_known[g] entries of each group (entry 0 always starts at 0).
std::uint32_t g_group_slot[env::group_count + 1] = {0};
std::uint32_t g_group_text[env::group_count + 1] = {0};
std::uint32_t g_relative[env::max_entries + 1] = {0};
std::uint16_t g_known[env::group_count] = {0};

void offsets_reset() {
  for (std::uint32_t& v : g_group_slot) v = 0;
  for (std::uint32_t& v : g_group_text) v = 0;
  for (std::uint16_t& v : g_known) v = 0;
}

// The lengths of entry and later entries of a group changed: their successors' offsets must be summed again.
void offsets_changed_after(std::uint16_t group, std::uint16_t entry) {
  if (g_known[group] > entry + 1) g_known[group] = static_cast<std::uint16_t>(entry + 1);
}

// Groups after `group` begin `slots` slots and `bytes` text bytes later (both may be negative).
void groups_moved_after(std::uint16_t group, std::int32_t slots, std::int32_t bytes) {
  for (std::uint32_t g = group + 1u; g <= env::group_count; ++g) {
    g_group_slot[g] = static_cast<std::uint32_t>(static_cast<std::int32_t>(g_group_slot[g]) + slots);
    g_group_text[g] = static_cast<std::uint32_t>(static_cast<std::int32_t>(g_group_text[g]) + bytes);
  }
}

// The block when it is still a live pool block (a pool shut down behind our back leaves none).
unsigned char* live_block() {
  if (!g_env.block || !pool_is_initialised() || pool_generation() != g_env.pool_generation) return nullptr;
  return g_env.block;
}

std::uint16_t* counts(unsigned char* block) { return reinterpret_cast<std::uint16_t*>(block + kCountsOffset); }
std::uint16_t* lengths(unsigned char* block) { return reinterpret_cast<std::uint16_t*>(block + kLengthsOffset); }
char* texts(unsigned char* block) { return reinterpret_cast<char*>(block + kTextsOffset); }

// Position in the lengths array of (group, entry); may be 2,048 or more.
std::uint32_t slot_of(std::uint16_t group, std::uint16_t entry) {
  return g_group_slot[group < env::group_count ? group : env::group_count] + entry;
}

// Byte offset in the texts of (group, entry), an existing entry or the one just behind the last.
std::uint32_t text_offset(unsigned char* block, std::uint16_t group, std::uint16_t entry) {
  if (entry == 0) return g_group_text[group];
  const std::uint16_t* length = lengths(block);
  const std::uint32_t base = g_group_slot[group];
  std::uint16_t known = g_known[group] ? g_known[group] : 1;
  g_relative[base] = 0;
  for (; known <= entry; ++known) g_relative[base + known] = g_relative[base + known - 1] + length[base + known - 1];
  g_known[group] = known;
  return g_group_text[group] + g_relative[base + entry];
}

ResultCode write_failed(ResultCode code) {
  record_error(1, origin::string_assign, kLoadStringError, kLoadStringError);
  return code;
}

StringValue empty_text() {
  static const char kEmpty[1] = {0};
  unsigned char* block = live_block();
  return StringValue{block ? texts(block) : kEmpty, 0};
}

bool is_queue(std::uint16_t group) { return group >= env::first_queue_group; }

struct NamedNumber {
  const char* name;
  std::uint16_t number;
};

constexpr NamedNumber kNames[] = {
    {"envron", 0},   {"lang", 0},        {"cmdline", 1},    {"apname", 2},    {"apdesc", 3},
    {"langmodule", 4}, {"docpath", 5},   {"docroot", 5},    {"helppath", 7},  {"funclist", 8},
    {"butlabels", 9}, {"maskparms", 10}, {"aux", 31},       {"scrbuf", 32},   {"fsel", 33},
    {"wret", 34},    {"fnparm", 35},     {"usrfil", 36},    {"fileln", 37},   {"usrfif", 38},
    {"envvar", 9},   {"maincond", 1},    {"pdfhead", 3},    {"dialog", 7},    {"datem", 100},
    {"datey", 10000}, {"top", 36},       {"next", 16},      {"previous", 20}, {"bottom", 32},
    {"noprint", 0x2000}, {"iscgi", 0x4000},
};
}  // namespace

ResultCode env_init() {
  if (kTextsOffset >= env::block_size) return record_error(1, origin::string_init, rc::out_of_bounds, rc::out_of_bounds);
  env_free();
  g_env = EnvironmentStore{};
  void* block = pool_alloc(owner::environment, env::block_size);
  if (!block) return record_error(1, origin::string_init, rc::out_of_memory, rc::out_of_memory);
  g_env.block = static_cast<unsigned char*>(block);
  g_env.pool_generation = pool_generation();
  offsets_reset();
  return 0;
}

void env_free() {
  if (live_block()) pool_free(owner::environment, g_env.block);
  g_env = EnvironmentStore{};
  offsets_reset();
}

void* env_block() { return live_block(); }

bool env_ready() { return live_block() != nullptr; }

StringValue env_read(std::uint16_t group, std::uint16_t entry) {
  unsigned char* block = live_block();
  if (!block || group >= env::group_count || entry >= counts(block)[group]) return empty_text();
  std::uint32_t slot = slot_of(group, entry);
  if (slot >= env::max_entries) return empty_text();
  return StringValue{texts(block) + text_offset(block, group, entry), lengths(block)[slot]};
}

namespace {

// Removes the existing entries first .. first + n - 1 of a group: their texts and slots go and
// everything behind them moves down at once.
void remove_entries(unsigned char* block, std::uint16_t group, std::uint16_t first, std::uint16_t n) {
  std::uint16_t* count = counts(block);
  std::uint16_t* length = lengths(block);
  char* text = texts(block);
  const std::uint32_t slot = slot_of(group, first);
  const std::uint32_t offset = text_offset(block, group, first);
  std::uint32_t bytes = 0;
  for (std::uint32_t i = 0; i < n; ++i) bytes += length[slot + i];
  const std::uint32_t tail = g_env.text_bytes_in_use - offset - bytes;
  if (tail && bytes) std::memmove(text + offset, text + offset + bytes, tail);
  const std::uint32_t moved = g_env.entries_in_use - slot - n;
  if (moved) {
    std::memmove(length + slot, length + slot + n, moved * sizeof(std::uint16_t));
    std::memmove(g_relative + slot, g_relative + slot + n, moved * sizeof(std::uint32_t));
  }
  for (std::uint32_t i = g_env.entries_in_use - n; i < g_env.entries_in_use; ++i) length[i] = 0;
  if (g_known[group] > first) g_known[group] = first;
  groups_moved_after(group, -static_cast<std::int32_t>(n), -static_cast<std::int32_t>(bytes));
  g_env.entries_in_use = static_cast<std::uint16_t>(g_env.entries_in_use - n);
  g_env.text_bytes_in_use -= bytes;
  count[group] = static_cast<std::uint16_t>(count[group] - n);
}

}  // namespace

ResultCode env_write(std::uint16_t group, std::uint16_t entry, StringValue value) {
  ResultCode code = string_value_code(value);
  if (code) return write_failed(code);
  unsigned char* block = live_block();
  if (!block) return write_failed(rc::out_of_bounds);
  StackMark mark = work_stack_mark();
  // A source inside the store moves with the texts: take a copy first.
  if (value.length && value.pointer >= reinterpret_cast<const char*>(block) &&
      value.pointer < reinterpret_cast<const char*>(block) + env::block_size) {
    code = work_stack_push(value);
    if (code) return write_failed(code);
    value = work_stack_top();
  }
  std::uint32_t slot = slot_of(group, entry);
  if (group >= env::group_count || slot >= env::max_entries) {
    work_stack_release(mark);
    record_error(1, origin::dyn_strings, rc::out_of_bounds, rc::out_of_bounds);
    return write_failed(rc::out_of_bounds);
  }
  std::uint16_t* count = counts(block);
  std::uint16_t* length = lengths(block);
  std::int32_t created = static_cast<std::int32_t>(entry) - count[group] + 1;
  std::uint32_t old_length = created <= 0 ? length[slot] : 0;
  if (created < 0) created = 0;
  if (g_env.entries_in_use + static_cast<std::uint32_t>(created) >= env::max_entries ||
      g_env.text_bytes_in_use + value.length - old_length >= env::text_capacity) {
    work_stack_release(mark);
    return write_failed(rc::out_of_bounds);
  }
  if (created > 0) {
    // New zero lengths where group + 1 begins; the later groups' lengths (and their offsets
    // from their group's start) move up.
    std::uint32_t group_end = slot_of(group, count[group]);
    const std::uint32_t moved = g_env.entries_in_use - group_end;
    if (moved) {
      std::memmove(length + group_end + created, length + group_end, moved * sizeof(std::uint16_t));
      std::memmove(g_relative + group_end + created, g_relative + group_end, moved * sizeof(std::uint32_t));
    }
    for (std::int32_t i = 0; i < created; ++i) length[group_end + static_cast<std::uint32_t>(i)] = 0;
    if (g_known[group] > count[group]) g_known[group] = count[group];
    g_env.entries_in_use = static_cast<std::uint16_t>(g_env.entries_in_use + created);
    count[group] = static_cast<std::uint16_t>(entry + 1);
  }
  std::uint32_t offset = text_offset(block, group, entry);
  char* text = texts(block);
  if (value.length != old_length) {
    std::uint32_t tail = g_env.text_bytes_in_use - offset - old_length;
    if (tail) std::memmove(text + offset + value.length, text + offset + old_length, tail);
    offsets_changed_after(group, entry);
  }
  if (created > 0 || value.length != old_length) {
    groups_moved_after(group, created, static_cast<std::int32_t>(value.length) - static_cast<std::int32_t>(old_length));
  }
  if (value.length) std::memcpy(text + offset, value.pointer, value.length);
  length[slot] = value.length;
  g_env.text_bytes_in_use = g_env.text_bytes_in_use + value.length - old_length;
  work_stack_release(mark);
  return 0;
}

ResultCode env_delete(std::uint16_t group, std::uint16_t entry) {
  unsigned char* block = live_block();
  if (!block || group >= env::group_count || counts(block)[group] == 0) return 0;
  if (entry < counts(block)[group]) {
    remove_entries(block, group, entry, 1);
    return 0;
  }
  ResultCode code = env_write(group, entry, StringValue{texts(block), 0});
  if (code) return code;
  std::uint32_t slot = slot_of(group, entry);
  std::uint16_t* length = lengths(block);
  const std::uint32_t moved = g_env.entries_in_use - slot - 1;
  std::memmove(length + slot, length + slot + 1, moved * sizeof(std::uint16_t));
  std::memmove(g_relative + slot, g_relative + slot + 1, moved * sizeof(std::uint32_t));
  length[g_env.entries_in_use - 1] = 0;
  if (g_known[group] > entry) g_known[group] = entry;
  groups_moved_after(group, -1, 0);
  --g_env.entries_in_use;
  --counts(block)[group];
  return 0;
}

std::uint16_t env_count(std::uint16_t group) {
  unsigned char* block = live_block();
  if (!block) return 0;
  if (group == env::stack_total) {
    std::uint32_t total = 0;
    for (std::uint16_t g = 30; g < env::group_count; ++g) total += counts(block)[g];
    return static_cast<std::uint16_t>(total);
  }
  return group < env::group_count ? counts(block)[group] : 0;
}

StringValue env_top(std::uint16_t group) {
  std::uint16_t n = env_count(group);
  if (group >= env::group_count || n == 0) return empty_text();
  return env_read(group, is_queue(group) ? 0 : static_cast<std::uint16_t>(n - 1));
}

ResultCode env_pop(std::uint16_t group) {
  std::uint16_t n = env_count(group);
  if (group >= env::group_count || n == 0) return 0;
  return env_delete(group, is_queue(group) ? 0 : static_cast<std::uint16_t>(n - 1));
}

ResultCode env_push(std::uint16_t group, StringValue value) {
  if (group >= env::group_count) return env_write(group, 0, value);
  return env_write(group, env_count(group), value);
}

StringValue env_take(std::uint16_t group) {
  ResultCode code = work_stack_push(env_top(group));
  if (code) return string_value_error(code);
  StringValue taken = work_stack_top();
  code = env_pop(group);
  if (code) return string_value_error(code);
  return taken;
}

ResultCode env_pop_to(std::uint16_t group, std::uint16_t n) {
  unsigned char* block = live_block();
  if (!block || group >= env::group_count) return 0;
  const std::uint16_t count = counts(block)[group];
  if (count <= n) return 0;
  // A stack loses its last entries, a queue its first ones.
  remove_entries(block, group, is_queue(group) ? 0 : n, static_cast<std::uint16_t>(count - n));
  return 0;
}

std::uint16_t env_entries_in_use() { return live_block() ? g_env.entries_in_use : 0; }

std::uint16_t env_text_bytes_in_use() {
  return live_block() ? static_cast<std::uint16_t>(g_env.text_bytes_in_use) : 0;
}

std::uint16_t env_name_number(StringValue name) {
  if (string_value_code(name)) return 0xFFFF;
  for (const NamedNumber& named : kNames) {
    std::size_t size = std::strlen(named.name);
    if (size != name.length) continue;
    bool same = true;
    for (std::size_t i = 0; i < size && same; ++i) {
      char c = name.pointer[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == named.name[i];
    }
    if (same) return named.number;
  }
  return 0xFFFF;
}
