// Compiled statement lists.
//
// Owns: the table of compiled statements (at most kMaxEntries, about kMaxBytes in all), each
// holding a copy of the raw text (the key, compared byte for byte), the prepared text, and
// the slots filled in by the evaluator: per position of the prepared text at most one token
// with the segment end it was scanned for, plus what its operand resolved to, and the compiled
// programs of its statements (statement_program.cpp), freed with it.
//
// Invariants:
// - A slot's token is exactly what expression_scan gives for the same bytes: a token depends
//   only on the bytes from its position to its segment's end, except for field references,
//   whose kind follows the dictionary; those are never kept and are scanned every time.
// - Everything else a slot keeps is kept with what it was resolved against: a variable index
//   with the variables' epoch (a reset or a new pool changes it; variables are never removed,
//   so an index found stays right within an epoch), a literal's value with the _PRECIS it was
//   read at. A mismatch resolves again. The key is the whole raw text, so a changed text is
//   another statement.
// - A statement is pinned while it runs (nested runs of the same text pin it twice): it is
//   neither evicted nor freed then, and its prepared text and slots never move (the slots
//   live in a deque, the texts are never resized). Cleared while pinned, it is unlinked at
//   once and freed by its last release.
// - Memory: at most kMaxEntries statements of at most kMaxPrepared bytes; slots are added as
//   the evaluator meets tokens (at most one per position), so a statement grows after it was
//   entered. Whenever the total is above kMaxBytes, the next acquire evicts the least recently
//   used unpinned statements until it is below again (and a new statement evicts to make room).
// - The statement found last is remembered with the address its text came from; a text handed
//   from the same address is compared with it byte for byte before the table is searched, and a
//   statement removed from the table is forgotten there too.
// - A compiled run takes the work-stack room a fresh preparation would take (the entries it
//   leaves: the copy without spaces, the macro expansions), so a nearly full work stack fails
//   the same way with and without the cache.
//
// Bad input: a text that does not prepare (unbalanced parentheses, a stray space), one longer
// than kMaxPrepared, or a full cache of pinned statements is not cached: the caller evaluates it
// afresh, with the same results and errors. Nothing here fails visibly.
#include "runtime/expr/statement_cache.h"

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "runtime/core/work_stack.h"
#include "runtime/expr/statement_program.h"

namespace {

constexpr std::size_t kMaxEntries = 256;
constexpr std::size_t kMaxBytes = 4u << 20;
constexpr std::size_t kMaxPrepared = 4096;
constexpr std::size_t kTableSize = 512;  // open addressing, at most half full

}  // namespace

struct CompiledStatement {
  std::uint64_t hash = 0;
  std::string raw;
  std::string prepared;
  std::vector<CompiledSlot*> slot_at;  // per position 0..length: its slot, null for none
  std::deque<CompiledSlot> slots;      // a deque: slots stay in place as it grows
  std::vector<StringValue> arguments;  // split call arguments, pointing into prepared
  std::vector<std::uint16_t> reserve;  // sizes of the work-stack entries a fresh preparation leaves
  std::vector<std::unique_ptr<StatementProgram, void (*)(StatementProgram*)>> programs;
  std::uint32_t pins = 0;
  bool linked = false;                 // in the table (false: freed by its last release)
  std::uint64_t last_use = 0;
  std::size_t bytes = 0;
};

namespace {

struct Cache {
  bool enabled = true;
  std::vector<std::unique_ptr<CompiledStatement>> entries;
  CompiledStatement* table[kTableSize] = {};
  std::vector<std::unique_ptr<CompiledStatement>> unlinked;  // pinned when they were removed
  std::size_t bytes = 0;
  std::uint64_t clock = 0;
  CompiledStatement* current = nullptr;
  // The statement found last and the address its text was found at: a text handed again from
  // the same place is compared with it byte for byte before the table is searched.
  CompiledStatement* last = nullptr;
  const char* last_text = nullptr;
  StatementCacheStats stats{};
};

Cache g_cache;

std::uint64_t text_hash(const char* p, std::size_t n) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0x100000001B3ull;
    h ^= h >> 29;
  }
  std::uint64_t w = 0;
  if (i < n) std::memcpy(&w, p + i, n - i);
  h = (h ^ w) * 0x100000001B3ull;
  h ^= h >> 32;
  return h;
}

void table_rebuild() {
  g_cache.last = nullptr;
  for (CompiledStatement*& slot : g_cache.table) slot = nullptr;
  for (const auto& entry : g_cache.entries) {
    std::size_t i = entry->hash & (kTableSize - 1);
    while (g_cache.table[i]) i = (i + 1) & (kTableSize - 1);
    g_cache.table[i] = entry.get();
  }
}

CompiledStatement* table_find(std::uint64_t hash, StringValue text) {
  for (std::size_t i = hash & (kTableSize - 1);; i = (i + 1) & (kTableSize - 1)) {
    CompiledStatement* entry = g_cache.table[i];
    if (!entry) return nullptr;
    if (entry->hash == hash && entry->raw.size() == text.length &&
        std::memcmp(entry->raw.data(), text.pointer, text.length) == 0) {
      return entry;
    }
  }
}

// Takes entry i out of the table; a pinned one waits in `unlinked` for its last release.
void remove_entry(std::size_t i) {
  if (g_cache.last == g_cache.entries[i].get()) g_cache.last = nullptr;
  std::unique_ptr<CompiledStatement> entry = std::move(g_cache.entries[i]);
  g_cache.entries.erase(g_cache.entries.begin() + static_cast<std::ptrdiff_t>(i));
  g_cache.bytes -= entry->bytes;
  entry->linked = false;
  if (entry->pins) g_cache.unlinked.push_back(std::move(entry));
}

// Makes room for one more statement of about `bytes`; false when every candidate is pinned.
bool make_room(std::size_t bytes) {
  bool removed = false;
  while (g_cache.entries.size() >= kMaxEntries || (!g_cache.entries.empty() && g_cache.bytes + bytes > kMaxBytes)) {
    std::size_t victim = g_cache.entries.size();
    for (std::size_t i = 0; i < g_cache.entries.size(); ++i) {
      const CompiledStatement* entry = g_cache.entries[i].get();
      if (entry->pins) continue;
      if (victim == g_cache.entries.size() || entry->last_use < g_cache.entries[victim]->last_use) victim = i;
    }
    if (victim == g_cache.entries.size()) break;
    remove_entry(victim);
    ++g_cache.stats.evictions;
    removed = true;
  }
  if (removed) table_rebuild();
  return g_cache.entries.size() < kMaxEntries;
}

void account(CompiledStatement* entry, std::size_t more) {
  entry->bytes += more;
  if (entry->linked) g_cache.bytes += more;
}

}  // namespace

void statement_cache_set_enabled(bool on) {
  if (!on) statement_cache_clear();
  g_cache.enabled = on;
}

bool statement_cache_enabled() { return g_cache.enabled; }

void statement_cache_clear() {
  while (!g_cache.entries.empty()) remove_entry(g_cache.entries.size() - 1);
  table_rebuild();
  g_cache.bytes = 0;
}

CompiledStatement* statement_cache_acquire(StringValue text) {
  if (!g_cache.enabled || !text.pointer || text.length > kMaxPrepared) {
    ++g_cache.stats.uncached;
    return nullptr;
  }
  // Statements grown beyond the bound since the last look give way first (before the lookup, so
  // that the statement found is not the one evicted).
  if (g_cache.bytes > kMaxBytes) make_room(0);
  CompiledStatement* entry = g_cache.last;
  if (!entry || g_cache.last_text != text.pointer || entry->raw.size() != text.length ||
      std::memcmp(entry->raw.data(), text.pointer, text.length) != 0) {
    entry = table_find(text_hash(text.pointer, text.length), text);
  }
  if (entry) {
    ++g_cache.stats.hits;
  } else {
    const StackMark mark = work_stack_mark();
    StringValue prepared;
    std::uint16_t detail = 0;
    const ResultCode code = expression_prepare_text(text, &prepared, &detail);
    if (code != 0 || prepared.length > kMaxPrepared ||
        !make_room(text.length + (1u + sizeof(CompiledSlot*)) * prepared.length + sizeof(CompiledStatement))) {
      work_stack_release(mark);
      ++g_cache.stats.uncached;
      return nullptr;
    }
    const std::uint64_t hash = text_hash(text.pointer, text.length);
    auto made = std::make_unique<CompiledStatement>();
    made->hash = hash;
    made->raw.assign(text.pointer, text.length);
    made->prepared.assign(prepared.pointer, prepared.length);
    for (StackMark i = static_cast<StackMark>(mark + 1); i <= work_stack_mark() && i > mark; ++i) {
      made->reserve.push_back(work_stack_entry(i).length);
    }
    work_stack_release(mark);
    made->slot_at.assign(static_cast<std::size_t>(prepared.length) + 1, nullptr);
    made->linked = true;
    made->bytes = sizeof(CompiledStatement) + made->raw.size() + made->prepared.size() +
                  made->slot_at.size() * sizeof(CompiledSlot*);
    entry = made.get();
    g_cache.bytes += made->bytes;
    g_cache.entries.push_back(std::move(made));
    std::size_t i = hash & (kTableSize - 1);
    while (g_cache.table[i]) i = (i + 1) & (kTableSize - 1);
    g_cache.table[i] = entry;
    ++g_cache.stats.misses;
  }
  entry->last_use = ++g_cache.clock;
  ++entry->pins;
  g_cache.last = entry;
  g_cache.last_text = text.pointer;
  return entry;
}

void statement_cache_release(CompiledStatement* statement) {
  if (!statement || statement->pins == 0) return;
  if (--statement->pins != 0 || statement->linked) return;
  for (std::size_t i = 0; i < g_cache.unlinked.size(); ++i) {
    if (g_cache.unlinked[i].get() == statement) {
      g_cache.unlinked.erase(g_cache.unlinked.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

StringValue statement_cache_prepared(const CompiledStatement* statement) {
  return string_value_make(statement->prepared.data(), static_cast<std::uint16_t>(statement->prepared.size()));
}

ResultCode statement_cache_reserve(const CompiledStatement* statement) {
  for (const std::uint16_t size : statement->reserve) {
    if (const ResultCode code = work_stack_alloc(size, 0)) return code;
  }
  return 0;
}

bool statement_cache_reserves(const CompiledStatement* statement) { return !statement->reserve.empty(); }

CompiledStatement* statement_cache_enter(CompiledStatement* statement) {
  CompiledStatement* before = g_cache.current;
  g_cache.current = statement;
  return before;
}

CompiledSlot* statement_cache_scan(StringValue text, std::uint16_t position, ExpressionToken* token) {
  CompiledStatement* entry = g_cache.current;
  if (!entry || !text.pointer) {
    expression_scan(text, position, token);
    return nullptr;
  }
  const char* base = entry->prepared.data();
  const std::size_t size = entry->prepared.size();
  if (text.pointer < base || text.pointer + text.length > base + size) {
    expression_scan(text, position, token);
    return nullptr;
  }
  const auto offset = static_cast<std::uint16_t>(text.pointer - base);
  const std::size_t at = static_cast<std::size_t>(offset) + position;
  const auto end = static_cast<std::uint16_t>(offset + text.length);
  if (at > size) {
    expression_scan(text, position, token);
    return nullptr;
  }
  if (CompiledSlot* slot = entry->slot_at[at]) {
    if (slot->segment_end == end) {
      *token = slot->token;
      token->text = text;
      token->operand_start = static_cast<std::uint16_t>(token->operand_start - offset);
      token->next = static_cast<std::uint16_t>(token->next - offset);
      return slot;
    }
    // The same position in another segment: not kept, scanned every time.
    expression_scan(text, position, token);
    return nullptr;
  }
  expression_scan(text, position, token);
  if (token->operand_length && std::memchr(text.pointer + token->operand_start, '{', token->operand_length)) return nullptr;
  CompiledSlot& slot = entry->slots.emplace_back();
  slot.token = *token;
  slot.token.text = string_value_make(base, static_cast<std::uint16_t>(size));
  slot.token.operand_start = static_cast<std::uint16_t>(token->operand_start + offset);
  slot.token.next = static_cast<std::uint16_t>(token->next + offset);
  slot.segment_end = end;
  slot.var_epoch = 0;
  slot.var = VariableRef{0, 0, 0xFFFF};
  slot.number_known = false;
  slot.number_precision = 0;
  slot.number_code = 0;
  slot.number = 0;
  slot.literal_known = false;
  slot.arguments_known = false;
  slot.argument_count = 0;
  slot.argument_first = 0;
  slot.direct = 0;
  slot.program_state = 0;
  slot.program = nullptr;
  entry->slot_at[at] = &slot;
  account(entry, sizeof(CompiledSlot));
  return &slot;
}

void statement_cache_keep_literal(CompiledSlot* slot, StringValue literal) {
  slot->literal.assign(literal.pointer, literal.length);
  slot->literal_known = true;
  if (g_cache.current) account(g_cache.current, literal.length);
}

void statement_cache_arguments(const CompiledSlot* slot, StringValue* out) {
  const CompiledStatement* entry = g_cache.current;
  const std::uint16_t kept = slot->argument_count < 16 ? slot->argument_count : 16;
  for (std::uint16_t i = 0; i < kept; ++i) out[i] = entry->arguments[slot->argument_first + i];
}

void statement_cache_keep_arguments(CompiledSlot* slot, const StringValue* arguments, std::uint16_t count) {
  CompiledStatement* entry = g_cache.current;
  if (!entry || slot->arguments_known) return;
  const std::uint16_t kept = count < 16 ? count : 16;
  if (entry->arguments.size() + kept > 0xFFFF) return;
  slot->argument_first = static_cast<std::uint16_t>(entry->arguments.size());
  for (std::uint16_t i = 0; i < kept; ++i) entry->arguments.push_back(arguments[i]);
  slot->argument_count = count;
  slot->arguments_known = true;
  account(entry, kept * sizeof(StringValue));
}

void statement_cache_keep_program(CompiledSlot* slot, StatementProgram* program) {
  CompiledStatement* entry = g_cache.current;
  if (!entry) {
    statement_program_free(program);
    return;
  }
  entry->programs.emplace_back(program, statement_program_free);
  slot->program = program;
  account(entry, statement_program_bytes(program));
}

void statement_cache_count_program(bool declined) {
  if (declined) {
    ++g_cache.stats.program_declines;
  } else {
    ++g_cache.stats.program_runs;
  }
}

StatementCacheStats statement_cache_stats() {
  StatementCacheStats stats = g_cache.stats;
  stats.entries = static_cast<std::uint32_t>(g_cache.entries.size());
  stats.bytes = static_cast<std::uint32_t>(g_cache.bytes);
  return stats;
}
