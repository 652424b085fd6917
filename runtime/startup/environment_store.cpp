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

// Text offsets of the slots, known for slots below g_offsets_known (slot 0 always starts at 0).
// Kept beside the block so that a read costs the same however many entries come before it.
std::uint32_t g_offsets[env::max_entries + 1] = {0};
std::uint32_t g_offsets_known = 1;

// The lengths of slot and later slots changed: their successors' offsets must be summed again.
void offsets_changed_after(std::uint32_t slot) {
  if (g_offsets_known > slot + 1) g_offsets_known = slot + 1;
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
std::uint32_t slot_of(unsigned char* block, std::uint16_t group, std::uint16_t entry) {
  std::uint32_t position = entry;
  const std::uint16_t* count = counts(block);
  for (std::uint16_t g = 0; g < group && g < env::group_count; ++g) position += count[g];
  return position;
}

// Byte offset in the texts of the entry at a slot.
std::uint32_t text_offset(unsigned char* block, std::uint32_t slot) {
  const std::uint16_t* length = lengths(block);
  for (; g_offsets_known <= slot; ++g_offsets_known)
    g_offsets[g_offsets_known] = g_offsets[g_offsets_known - 1] + length[g_offsets_known - 1];
  return g_offsets[slot];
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
  g_offsets_known = 1;
  return 0;
}

void env_free() {
  if (live_block()) pool_free(owner::environment, g_env.block);
  g_env = EnvironmentStore{};
  g_offsets_known = 1;
}

void* env_block() { return live_block(); }

bool env_ready() { return live_block() != nullptr; }

StringValue env_read(std::uint16_t group, std::uint16_t entry) {
  unsigned char* block = live_block();
  if (!block || group >= env::group_count || entry >= counts(block)[group]) return empty_text();
  std::uint32_t slot = slot_of(block, group, entry);
  if (slot >= env::max_entries) return empty_text();
  return StringValue{texts(block) + text_offset(block, slot), lengths(block)[slot]};
}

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
  std::uint32_t slot = slot_of(block, group, entry);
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
    // New zero lengths where group + 1 begins; the later groups' lengths move up.
    std::uint32_t group_end = slot_of(block, group, count[group]);
    std::memmove(length + group_end + created, length + group_end,
                 (g_env.entries_in_use - group_end) * sizeof(std::uint16_t));
    std::memset(length + group_end, 0, created * sizeof(std::uint16_t));
    offsets_changed_after(group_end);
    g_env.entries_in_use = static_cast<std::uint16_t>(g_env.entries_in_use + created);
    count[group] = static_cast<std::uint16_t>(entry + 1);
  }
  std::uint32_t offset = text_offset(block, slot);
  char* text = texts(block);
  std::uint32_t tail = g_env.text_bytes_in_use - offset - old_length;
  std::memmove(text + offset + value.length, text + offset + old_length, tail);
  if (value.length) std::memcpy(text + offset, value.pointer, value.length);
  length[slot] = value.length;
  offsets_changed_after(slot);
  g_env.text_bytes_in_use = g_env.text_bytes_in_use + value.length - old_length;
  work_stack_release(mark);
  return 0;
}

ResultCode env_delete(std::uint16_t group, std::uint16_t entry) {
  unsigned char* block = live_block();
  if (!block || group >= env::group_count || counts(block)[group] == 0) return 0;
  ResultCode code = env_write(group, entry, StringValue{texts(block), 0});
  if (code) return code;
  std::uint32_t slot = slot_of(block, group, entry);
  std::uint16_t* length = lengths(block);
  std::memmove(length + slot, length + slot + 1, (g_env.entries_in_use - slot - 1) * sizeof(std::uint16_t));
  length[g_env.entries_in_use - 1] = 0;
  offsets_changed_after(slot);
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
  if (group >= env::group_count) return 0;
  while (env_count(group) > n) {
    ResultCode code = env_pop(group);
    if (code) return code;
  }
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
