// The work stack: the last-in first-out arena of every run-time text.
//
// DESIGN NOTES
//
// 1. What this module owns. Two pool blocks of owner work_stack, made by
//    work_stack_create (from pool_init) and freed by work_stack_destroy: the
//    text area of capacity KiB and the entry table of capacity entries (one
//    entry per KiB). Entry 0 is a sentinel of length 0 at the start of the
//    text area; a mark is the index of the top entry.
//
// 2. Entries. An entry is a StringValue whose bytes lie in the text area,
//    each starting on a 4-byte boundary right behind the one below it. The
//    free pointer is the end of the top entry (rounded up to 4). Pushing
//    copies bytes in (memmove: the source may lie in the stack itself);
//    releasing moves the top and the free pointer back and frees nothing.
//
// 3. States. Not created: no blocks, every push answers 145, work_stack_top
//    an error value, work_stack_available 0. Created: top 0 (empty) up to
//    capacity - 1 (every entry slot used; the text area always keeps at least
//    4 bytes free); a push that does not fit answers 145 and changes nothing.
//
// 4. The rule of marks. A function that pushes takes a mark on entry and
//    releases to it on every way out; a result is handed down with
//    work_stack_return (release, then push the value: a value lying above the
//    mark is copied down safely because the copy moves towards lower
//    addresses). A text taken from the stack stays valid until the stack is
//    released below its entry. A release to a mark above the top, or to
//    0xFFFF, changes nothing, so a stale mark cannot corrupt the stack.
//
// 5. The two-pass keep. work_stack_keep moves several values down above a
//    mark. Pass 1 pushes a copy of each value above everything (the values
//    may lie anywhere, between the mark and the top included); pass 2
//    releases to the mark and pushes the copies again, in order. Copy k of
//    pass 2 ends at or below where copy k + 1 of pass 1 starts, so no copy is
//    overwritten before it is read. Without entries above the mark one pass is
//    enough.
//
// 6. Crash model. Memory only: nothing survives the process, and nothing on
//    disk depends on the stack. A mark left unreleased is not a crash but a
//    leak of stack room until the caller's own release; tests check that every
//    path returns the stack to its mark.
//
// Invariants: entries[0..top] lie in order, each inside the text area and
// ending at or below free_pointer; free_pointer is entry_end(top);
// top <= capacity - 1 after every operation.
#include "runtime/core/work_stack.h"

#include <cstring>

#include "runtime/core/memory_pool.h"

namespace {
struct WorkStack {
  char* data = nullptr;           // text area, capacity * 1024 bytes
  StringValue* entries = nullptr;  // entry table, capacity entries
  std::uint16_t capacity = 0;
  StackMark top = 0;
  char* free_pointer = nullptr;
  char* end = nullptr;
};

WorkStack g_stack;

constexpr std::uint32_t round4(std::uint32_t n) { return (n + 3u) & ~3u; }

char* entry_end(StackMark index) {
  const StringValue& entry = g_stack.entries[index];
  return const_cast<char*>(entry.pointer) + round4(entry.length);
}
}  // namespace

ResultCode work_stack_create(std::uint16_t size_kib) {
  std::uint32_t bytes = static_cast<std::uint32_t>(size_kib) * 1024u;
  g_stack.data = static_cast<char*>(pool_alloc_raw(owner::work_stack, bytes));
  g_stack.entries = static_cast<StringValue*>(pool_alloc_raw(owner::work_stack, size_kib * sizeof(StringValue)));
  if (!g_stack.data || !g_stack.entries || size_kib == 0) {
    work_stack_destroy();
    return rc::out_of_memory;
  }
  g_stack.capacity = size_kib;
  g_stack.top = 0;
  g_stack.free_pointer = g_stack.data;
  g_stack.end = g_stack.data + bytes;
  g_stack.entries[0] = StringValue{g_stack.data, 0};
  return 0;
}

void work_stack_destroy() {
  if (pool_is_initialised()) {
    if (g_stack.data) pool_free(owner::work_stack, g_stack.data);
    if (g_stack.entries) pool_free(owner::work_stack, g_stack.entries);
  }
  g_stack = WorkStack{};
}

StackMark work_stack_mark() { return g_stack.top; }

StackMark work_stack_release(StackMark mark) {
  if (mark < g_stack.capacity && mark <= g_stack.top) {
    g_stack.free_pointer = entry_end(mark);
    g_stack.top = mark;
  }
  return g_stack.top;
}

ResultCode work_stack_alloc(std::uint16_t n, std::uint8_t fill) {
  if (!g_stack.entries || g_stack.top >= g_stack.capacity) return rc::out_of_memory;
  char* start = g_stack.free_pointer;
  if (static_cast<std::uint32_t>(g_stack.end - start) <= round4(n)) return rc::out_of_memory;
  if (g_stack.top + 1 >= g_stack.capacity) return rc::out_of_memory;
  g_stack.free_pointer = start + round4(n);
  ++g_stack.top;
  g_stack.entries[g_stack.top] = StringValue{start, n};
  if (fill != 0xFF) std::memset(start, fill, n);
  return 0;
}

bool work_stack_fits(std::uint32_t entries, std::uint32_t bytes) {
  if (!g_stack.entries) return false;
  if (entries && static_cast<std::uint32_t>(g_stack.top) + entries >= g_stack.capacity) return false;
  return static_cast<std::uint32_t>(g_stack.end - g_stack.free_pointer) > bytes;
}

ResultCode work_stack_push(StringValue value) {
  ResultCode code = string_value_code(value);
  if (code) return code;
  code = work_stack_alloc(value.length, 0xFF);
  if (code) return code;
  if (value.length) std::memmove(const_cast<char*>(g_stack.entries[g_stack.top].pointer), value.pointer, value.length);
  return 0;
}

ResultCode work_stack_concat(StringValue first, StringValue second) {
  ResultCode code = string_value_code(first);
  if (!code) code = string_value_code(second);
  if (code) return code;
  std::uint32_t total = static_cast<std::uint32_t>(first.length) + second.length;
  if (total > 0xFFFF) return rc::string_too_long;
  code = work_stack_alloc(static_cast<std::uint16_t>(total), 0xFF);
  if (code) return code;
  char* out = const_cast<char*>(g_stack.entries[g_stack.top].pointer);
  if (first.length) std::memmove(out, first.pointer, first.length);
  if (second.length) std::memmove(out + first.length, second.pointer, second.length);
  return 0;
}

StringValue work_stack_top() {
  if (!g_stack.entries) return string_value_error(rc::out_of_memory);
  return g_stack.entries[g_stack.top];
}

StringValue work_stack_return(StackMark mark, StringValue value) {
  work_stack_release(mark);
  ResultCode code = work_stack_push(value);
  if (code) return string_value_error(code);
  return work_stack_top();
}

ResultCode work_stack_keep(StackMark mark, StringValue** values) {
  bool above = g_stack.top > mark;
  for (int pass = 0; pass < (above ? 2 : 1); ++pass) {
    if (pass == 1) work_stack_release(mark);
    for (StringValue** ref = values; *ref; ++ref) {
      ResultCode code = work_stack_push(**ref);
      if (code) return code;
      **ref = work_stack_top();
    }
  }
  return 0;
}

const char* work_stack_cstring(StringValue value) {
  static const char empty[1] = {0};
  if (string_value_code(value) || value.length == 0xFFFF) return empty;
  if (work_stack_alloc(static_cast<std::uint16_t>(value.length + 1), 0xFF)) return empty;
  char* out = const_cast<char*>(g_stack.entries[g_stack.top].pointer);
  if (value.length) std::memmove(out, value.pointer, value.length);
  out[value.length] = 0;
  return out;
}

StringValue work_stack_fill(std::uint16_t length, std::uint8_t byte) {
  ResultCode code = work_stack_alloc(length, byte);
  if (code) return string_value_error(code);
  return work_stack_top();
}

StringValue work_stack_repeat(StringValue value, std::uint16_t count) {
  ResultCode code = string_value_code(value);
  if (code) return string_value_error(code);
  std::uint32_t total = static_cast<std::uint32_t>(value.length) * count;
  if (total > 0xFFFF) return string_value_error(rc::string_too_long);
  code = work_stack_alloc(static_cast<std::uint16_t>(total), 0xFF);
  if (code) return string_value_error(code);
  char* out = const_cast<char*>(g_stack.entries[g_stack.top].pointer);
  for (std::uint16_t i = 0; i < count; ++i) std::memcpy(out + i * value.length, value.pointer, value.length);
  return work_stack_top();
}

std::uint32_t work_stack_available() {
  if (!g_stack.entries) return 0;
  std::uint32_t rest = static_cast<std::uint32_t>(g_stack.end - g_stack.free_pointer);
  return rest > 4 ? rest - 4 : 0;
}

StringValue work_stack_free_area() {
  std::uint32_t available = work_stack_available();
  return StringValue{g_stack.free_pointer, static_cast<std::uint16_t>(available > 0xFFFF ? 0xFFFF : available)};
}

ResultCode work_stack_has_room(std::uint16_t n) {
  return static_cast<std::uint32_t>(g_stack.top) + n > g_stack.capacity ? rc::out_of_memory : 0;
}

std::uint16_t work_stack_capacity() { return g_stack.capacity; }

StringValue work_stack_entry(StackMark index) {
  if (!g_stack.entries || index > g_stack.top) return string_value_error(rc::out_of_bounds);
  return g_stack.entries[index];
}
