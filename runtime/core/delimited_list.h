#pragma once
// Delimited lists: texts of 1-based items separated by one character, with
// separators inside quotes not separating (plain scan when the separator is
// the zero byte). A keyword's number is its position in its list.
#include <cstdint>

#include "runtime/core/string_value.h"
#include "runtime/core/text_scan.h"

// Offset and length of item n; n 0 gives {0, 0}, n beyond the last gives {end, 0}.
TextSpan list_item_span(StringValue list, char separator, std::uint16_t n);
// Item n pointing into the list (no copy); a missing item is an empty value; errors pass through.
StringValue list_item(StringValue list, char separator, std::uint16_t n);
// Walks the items in order without rescanning: start with *cursor = 0; each call yields the
// next item (the trailing empty item of «a,» too) and returns false when none is left.
bool list_item_next(StringValue list, char separator, std::uint32_t* cursor, StringValue* item);
// The text after the first separator outside quotes, empty at the end when there is none.
StringValue list_rest(StringValue list, char separator);
// Number of items; 0 for an empty or error value; a trailing separator adds an empty item.
std::uint16_t list_count(StringValue list, char separator);
// 1-based number of the first item equal to item (exact bytes), or 0.
std::uint16_t list_find(StringValue list, char separator, StringValue item);
// text_to_int of the normalised token of item n.
std::int16_t list_item_int(StringValue list, char separator, std::uint16_t n);
// New list left as work_stack_top: n > 0 replaces (padding with separators), 0 appends,
// n < 0 removes item -n with one separator. 0, 145 when the stack is full, 146 beyond 65,535 bytes.
ResultCode list_set_item(StringValue list, char separator, std::int16_t n, StringValue item);
// New text: first, then each item of second not found in first, behind first's separator.
StringValue list_union(StringValue first, char first_separator, StringValue second, char second_separator);
// New text: the items of first not found in second, joined with first's separator.
StringValue list_difference(StringValue first, char first_separator, StringValue second, char second_separator);
// Greatest (or with shortest, smallest) item length after removing enclosing quotes.
std::uint16_t list_widest_item(StringValue list, char separator, bool shortest);
// New text: one byte (low 8 bits of list_item_int) per item of a comma list.
StringValue list_to_bytes(StringValue list);
// 1-based number of the first comma item «low-high» or «number» containing number, or 0.
std::uint16_t range_list_find(StringValue list, std::int64_t number);
