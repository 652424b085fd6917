/*
 * Finds, counts, edits and combines the items of separated texts held as pointer and length. Most
 * functions walk a list through list_item_next, which moves a cursor from separator to separator,
 * so a list is read in one pass. Looking up an item yields a view into the caller's list, valid
 * only as long as that text is. Functions that build a text first compute its full length, then
 * take one work-stack entry and fill it in place. On failure they release the stack back to the
 * mark they took.
 */
#include "runtime/core/delimited_list.h"

#include <cstring>

#include "runtime/core/number_text.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"

namespace {
// Zero-separated lists are scanned plainly; all others are quote-aware.
bool plain_for(char separator) { return separator == 0; }

bool same_bytes(StringValue a, StringValue b) {
  // The length test comes first, so memcmp is not called for two empty values, whose pointers may
  // be null.
  return a.length == b.length && (a.length == 0 || std::memcmp(a.pointer, b.pointer, a.length) == 0);
}

// A new top entry of length bytes, or null (with *code set) when it does not fit.
char* new_entry(std::uint32_t length, ResultCode* code) {
  // Totals are summed in 32 bits and checked here, because the cast below would otherwise silently
  // cut them to 16 bits.
  if (length > 0xFFFF) {
    *code = rc::string_too_long;
    return nullptr;
  }
  *code = work_stack_alloc(static_cast<std::uint16_t>(length), 0xFF);
  return *code ? nullptr : const_cast<char*>(work_stack_top().pointer);
}

// Appends bytes at *out and advances it.
void put(char** out, const char* bytes, std::uint16_t length) {
  if (length) std::memmove(*out, bytes, length);
  *out += length;
}
}  // namespace

TextSpan list_item_span(StringValue list, char separator, std::uint16_t n) {
  if (!list.pointer || n == 0) return TextSpan{0, 0};
  bool plain = plain_for(separator);
  std::uint16_t position = 0;
  for (std::uint16_t i = 1;; ++i) {
    std::uint16_t at = text_find_char_from(list, separator, position, plain);
    if (i == n) return TextSpan{position, static_cast<std::uint16_t>((at == kNotFound ? list.length : at) - position)};
    // Separators ran out before item n, so the span is empty at the end of the list: item 5 of
    // "a,b" gives {3, 0}.
    if (at == kNotFound) return TextSpan{list.length, 0};
    position = static_cast<std::uint16_t>(at + 1);
  }
}

StringValue list_item(StringValue list, char separator, std::uint16_t n) {
  if (!list.pointer) return list;
  TextSpan span = list_item_span(list, separator, n);
  return StringValue{list.pointer + span.offset, span.length};
}

bool list_item_next(StringValue list, char separator, std::uint32_t* cursor, StringValue* item) {
  // The cursor tells two ends apart. After "a," it equals the length, 2, and one more empty item
  // follows; after "a" it is 2 with length 1, and the walk stops. It is 32 bits wide because it
  // can reach 65,536.
  if (!list.pointer || list.length == 0 || *cursor > list.length) return false;
  auto from = static_cast<std::uint16_t>(*cursor);
  std::uint16_t at = text_find_char_from(list, separator, from, plain_for(separator));
  std::uint32_t end = at == kNotFound ? list.length : at;
  *item = StringValue{list.pointer + from, static_cast<std::uint16_t>(end - from)};
  *cursor = end + 1;
  return true;
}

StringValue list_rest(StringValue list, char separator) {
  if (!list.pointer) return list;
  std::uint16_t at = text_find_char(list, separator, plain_for(separator));
  // The pointer stays non-null, so an empty rest is not mistaken for an error value.
  if (at == kNotFound) return StringValue{list.pointer + list.length, 0};
  return StringValue{list.pointer + at + 1, static_cast<std::uint16_t>(list.length - at - 1)};
}

std::uint16_t list_count(StringValue list, char separator) {
  if (!list.pointer || list.length == 0) return 0;
  // The loop below stops at an empty rest and so misses a trailing empty item; starting at 1 makes
  // up for it. "a," counts 1 + 1 = 2.
  std::uint32_t count = list.pointer[list.length - 1] == separator ? 1 : 0;
  for (StringValue rest = list; rest.length; rest = list_rest(rest, separator)) ++count;
  return static_cast<std::uint16_t>(count > 0xFFFF ? 0xFFFF : count);
}

std::uint16_t list_find(StringValue list, char separator, StringValue item) {
  // An item longer than the whole list cannot be in it. An empty list has no items here, so even
  // an empty item is not found in it.
  if (!list.pointer || !item.pointer || list.length < item.length) return 0;
  std::uint32_t cursor = 0;
  StringValue candidate;
  for (std::uint16_t n = 1; list_item_next(list, separator, &cursor, &candidate); ++n)
    if (same_bytes(candidate, item)) return n;
  return 0;
}

std::int16_t list_item_int(StringValue list, char separator, std::uint16_t n) {
  // The number is read out before the release, so normalising the token leaves nothing on the
  // stack.
  StackMark mark = work_stack_mark();
  std::int16_t value = text_to_int(token_normalise(list_item(list, separator, n)));
  work_stack_release(mark);
  return value;
}

ResultCode list_set_item(StringValue list, char separator, std::int16_t n, StringValue item) {
  ResultCode code = string_value_code(list);
  if (!code) code = string_value_code(item);
  if (code) return code;
  // Only the failure path releases this mark; on success the new entry has to stay on top for the
  // caller.
  StackMark mark = work_stack_mark();

  // Locate the wanted item while counting the items walked.
  std::uint32_t wanted = n > 0 ? static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(-static_cast<std::int32_t>(n));
  std::uint32_t count = 0;
  std::uint32_t cursor = 0;
  StringValue current;
  std::uint32_t before_end = 0;                       // end of the item before the wanted one
  std::uint32_t item_start = 0, item_end = 0;         // the wanted item
  std::uint32_t next_start = list.length;             // start of the item after it
  bool found = false;
  while (list_item_next(list, separator, &cursor, &current)) {
    ++count;
    std::uint32_t start = static_cast<std::uint32_t>(current.pointer - list.pointer);
    // One further step after the wanted item shows where the next one starts. If there is none,
    // next_start keeps the list length.
    if (found) {
      next_start = start;
      break;
    }
    if (n != 0 && count == wanted) {
      found = true;
      item_start = start;
      item_end = start + current.length;
    } else {
      before_end = start + current.length;
    }
  }

  // The pieces of the new list: head, separators, new item, tail.
  std::uint32_t head = list.length, separators = 0, tail_from = list.length;
  StringValue middle{item.pointer, 0};
  // When the item to remove does not exist, head still covers the whole list and the result is a
  // plain copy.
  if (n < 0) {
    // Removing item 1 of "a,b,c" keeps nothing before it and the tail from offset 2, giving "b,c".
    if (found && wanted == 1) {
      head = 0;  // the separator after the first item goes with it
      tail_from = next_start;
    } else if (found) {
      // Removing item 2 of "a,b,c" keeps "a" (head 1) and the tail from offset 3, ",c", giving
      // "a,c".
      head = before_end;  // the separator before the item goes with it
      tail_from = item_end;
    }
  } else {
    middle = item;
    if (n > 0 && found) {
      // Replacing item 2 of "a,b,c" by "xx" keeps "a," and ",c", so no separator has to be added.
      head = item_start;
      tail_from = item_end;
    } else {
      std::uint32_t target = n > 0 ? wanted : count + 1;
      // An empty list counts as one empty item, so appending to it adds no separator. Setting item
      // 5 of "a,b" needs 5 - 2 = 3 separators and gives "a,b,,,x".
      separators = target - (count > 1 ? count : 1);
    }
  }

  std::uint32_t total = head + separators + middle.length + (list.length - tail_from);
  char* out = new_entry(total, &code);
  if (!out) {
    work_stack_release(mark);
    return code;
  }
  put(&out, list.pointer, static_cast<std::uint16_t>(head));
  for (std::uint32_t i = 0; i < separators; ++i) *out++ = separator;
  put(&out, middle.pointer, middle.length);
  put(&out, list.pointer + tail_from, static_cast<std::uint16_t>(list.length - tail_from));
  return 0;
}

namespace {
// Joins the kept items of source (keep(item) true) behind prefix with separator,
// as one new entry; two passes, so nothing else is pushed.
template <typename Keep>
StringValue join_kept(StringValue prefix, StringValue source, char source_separator, char separator, Keep keep) {
  // The first pass measures and the second writes, so keep must answer the same both times and
  // leave the stack alone; otherwise the writes would not match the entry's size.
  StackMark mark = work_stack_mark();
  std::uint32_t total = prefix.length;
  // Tells whether a separator is due. It turns false after the first kept item even if that item
  // is empty, so empty items keep their place.
  bool first = prefix.length == 0;
  std::uint32_t cursor = 0;
  StringValue item;
  while (list_item_next(source, source_separator, &cursor, &item)) {
    if (!keep(item)) continue;
    total += (first ? 0u : 1u) + item.length;
    first = false;
  }
  ResultCode code = 0;
  char* out = new_entry(total, &code);
  if (!out) {
    work_stack_release(mark);
    return string_value_error(code);
  }
  StringValue result = work_stack_top();
  put(&out, prefix.pointer, prefix.length);
  first = prefix.length == 0;
  cursor = 0;
  while (list_item_next(source, source_separator, &cursor, &item)) {
    if (!keep(item)) continue;
    if (!first) *out++ = separator;
    put(&out, item.pointer, item.length);
    first = false;
  }
  return result;
}
}  // namespace

StringValue list_union(StringValue first, char first_separator, StringValue second, char second_separator) {
  ResultCode code = string_value_code(first);
  if (!code) code = string_value_code(second);
  if (code) return string_value_error(code);
  // Each item is looked up in first only, so one that occurs twice in second and not in first is
  // added twice: "a" with "b,b" gives "a,b,b".
  return join_kept(first, second, second_separator, first_separator,
                   [&](StringValue item) { return list_find(first, first_separator, item) == 0; });
}

StringValue list_difference(StringValue first, char first_separator, StringValue second, char second_separator) {
  ResultCode code = string_value_code(first);
  if (!code) code = string_value_code(second);
  if (code) return string_value_error(code);
  // The prefix is empty, so the first kept item gets no separator before it. Repeated items of
  // first that survive all stay.
  return join_kept(StringValue{first.pointer, 0}, first, first_separator, first_separator,
                   [&](StringValue item) { return list_find(second, second_separator, item) == 0; });
}

std::uint16_t list_widest_item(StringValue list, char separator, bool shortest) {
  if (!list.pointer) return 0;
  // The search for the shortest starts from the length of the whole list, which no single item
  // exceeds.
  std::uint16_t best = shortest ? list.length : 0;
  std::uint32_t cursor = 0;
  StringValue item;
  while (list_item_next(list, separator, &cursor, &item)) {
    std::uint16_t length = text_unquote(item).length;
    if (shortest ? length < best : length > best) best = length;
  }
  return best;
}

StringValue list_to_bytes(StringValue list) {
  ResultCode code = string_value_code(list);
  if (code) return string_value_error(code);
  StackMark mark = work_stack_mark();
  std::uint16_t count = list_count(list, ',');
  char* out = new_entry(count, &code);
  if (!out) {
    work_stack_release(mark);
    return string_value_error(code);
  }
  StringValue result = work_stack_top();
  // Taken above the result entry, so releasing it in each round drops the scratch text of one item
  // and keeps the result.
  StackMark inner = work_stack_mark();
  std::uint32_t cursor = 0;
  StringValue item{list.pointer, 0};
  for (std::uint16_t i = 0; i < count; ++i) {
    // Should the walk end before count is reached, the remaining bytes are made from an empty
    // item.
    if (!list_item_next(list, ',', &cursor, &item)) item = StringValue{list.pointer, 0};
    // Only the low 8 bits survive: 300 becomes 44 and -1 becomes 255.
    out[i] = static_cast<char>(text_to_int(token_normalise(item)) & 0xFF);
    work_stack_release(inner);
  }
  return result;
}

std::uint16_t range_list_find(StringValue list, std::int64_t number) {
  if (!list.pointer) return 0;
  std::uint32_t cursor = 0;
  StringValue item;
  for (std::uint16_t n = 1; list_item_next(list, ',', &cursor, &item); ++n) {
    // The skipped item still uses up its number: in "1,,5" the 5 is item 3.
    if (text_trim(item, trim::both).length == 0) continue;  // an empty item holds no number
    std::uint16_t first_dash = text_find_char(item, '-', false);
    std::int64_t low = 0, high = 0;
    if (first_dash == kNotFound) {
      low = high = text_to_int64(item);
    } else {
      // Low ends at the first dash and high starts after the last, so "1-5-9" reads as 1 to 9;
      // with one dash both searches meet at the same place.
      std::uint16_t last_dash = text_find_last_char(item, '-', false);
      low = text_to_int64(StringValue{item.pointer, first_dash});
      high = text_to_int64(StringValue{item.pointer + last_dash + 1, static_cast<std::uint16_t>(item.length - last_dash - 1)});
    }
    // Both bounds belong to the range, and the first match wins when ranges overlap. A reversed
    // range such as "9-5" matches nothing.
    if (low <= number && number <= high) return n;
  }
  return 0;
}
