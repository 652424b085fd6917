#pragma once
// WorkStack: the last-in first-out arena of all run-time texts. Take a mark on
// entry, release to it on exit, hand results down with work_stack_return.
#include <cstdint>

#include "runtime/core/string_value.h"

using StackMark = std::uint16_t;

// Creates the stack inside the pool (called by pool_init).
ResultCode work_stack_create(std::uint16_t size_kib);
// Frees the stack's two blocks (shutdown).
void work_stack_destroy();

StackMark work_stack_mark();
// Releases to mark (below capacity); 0xFFFF changes nothing. Returns the new top.
StackMark work_stack_release(StackMark mark);
// Reserves n bytes as a new top entry; fill 0xFF leaves them, any other value fills. 0 or 145.
ResultCode work_stack_alloc(std::uint16_t n, std::uint8_t fill);
// Whether entries more entries of bytes bytes in all (each entry's size rounded up to 4) would
// fit now, as that many allocations in a row would.
bool work_stack_fits(std::uint32_t entries, std::uint32_t bytes);
// Pushes a copy of the value; an error value returns its code.
ResultCode work_stack_push(StringValue value);
// One new entry holding both values' bytes.
ResultCode work_stack_concat(StringValue first, StringValue second);
StringValue work_stack_top();
// Release to mark, push value, return the new top (or the push failure).
StringValue work_stack_return(StackMark mark, StringValue value);
// Moves the listed values (null-terminated list of references) down above mark, in order.
ResultCode work_stack_keep(StackMark mark, StringValue** values);
// Pushes value plus a zero byte; an error value gives an empty zero-terminated text.
const char* work_stack_cstring(StringValue value);
// A new entry of length bytes filled with byte (0xFF: uninitialised).
StringValue work_stack_fill(std::uint16_t length, std::uint8_t byte);
StringValue work_stack_repeat(StringValue value, std::uint16_t count);
// The free rest of the text area, for formatting directly into it.
StringValue work_stack_free_area();
std::uint32_t work_stack_available();
// 145 when top + n exceeds the capacity.
ResultCode work_stack_has_room(std::uint16_t n);
std::uint16_t work_stack_capacity();
// Value of entry index (for tests).
StringValue work_stack_entry(StackMark index);
