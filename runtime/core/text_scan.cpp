/*
 * Finds characters, patterns and bracket pairs in a text and reports 16-bit positions. One forward
 * walk, scan, applies the quote rules and hands each byte outside quotes to a predicate;
 * single-character searches use memchr instead where quotes cannot matter. Pattern search,
 * counting and last position repeat the single-character search, resuming behind each hit. No
 * state is kept between calls and nothing is copied: a bracket's content is a view into the
 * caller's bytes.
 */
#include "runtime/core/text_scan.h"

#include <cstring>

namespace {
bool is_quote(char c) { return c == '\'' || c == '"'; }

// Position of the first byte at or after start that satisfies match, skipping
// quoted sections unless plain.
template <typename Match>
std::uint16_t scan(StringValue text, std::uint32_t start, bool plain, Match match) {
  if (!text.pointer) return kNotFound;
  char quote = 0;
  // The highest position is 65534, as a length is at most 65535, so a hit never equals kNotFound.
  for (std::uint32_t i = start; i < text.length; ++i) {
    char c = text.pointer[i];
    if (!plain) {
      // Only the quote that opened a section closes it: in a'b"c'd the double quote is skipped and
      // d is matched again.
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (is_quote(c)) {
        quote = c;
        continue;
      }
    }
    // Bytes arrive in order, once each, so a predicate may keep state such as a depth, and returns
    // false to go on.
    if (match(c, i)) return static_cast<std::uint16_t>(i);
  }
  return kNotFound;
}

bool in_set(StringValue set, char c) {
  return set.pointer && set.length && std::memchr(set.pointer, c, set.length) != nullptr;
}
}  // namespace

std::uint16_t text_find_char_from(StringValue text, char c, std::uint16_t start, bool plain) {
  // Repeating callers pass hit + 1, which may equal the length; stopping here also keeps length -
  // start from going negative.
  if (!text.pointer || start >= text.length) return kNotFound;
  if (plain) {
    const void* hit = std::memchr(text.pointer + start, c, text.length - start);
    return hit ? static_cast<std::uint16_t>(static_cast<const char*>(hit) - text.pointer) : kNotFound;
  }
  if (is_quote(c)) return kNotFound;
  // Without a quote behind start nothing is skipped: the plain search finds the same.
  const std::size_t rest = text.length - start;
  if (!std::memchr(text.pointer + start, '\'', rest) && !std::memchr(text.pointer + start, '"', rest)) {
    return text_find_char_from(text, c, start, true);
  }
  return scan(text, start, false, [c](char b, std::uint32_t) { return b == c; });
}

std::uint16_t text_find_char(StringValue text, char c, bool plain) { return text_find_char_from(text, c, 0, plain); }

std::uint16_t text_find_any(StringValue text, StringValue set, bool plain) {
  if (!set.pointer || !set.length) return kNotFound;
  return scan(text, 0, plain, [set](char b, std::uint32_t) { return in_set(set, b); });
}

std::uint16_t text_find_last_char(StringValue text, char c, bool plain) {
  std::uint16_t last = kNotFound;
  // Restarting with fresh quote state is correct because a quote-aware hit lies outside quotes.
  for (std::uint16_t at = text_find_char(text, c, plain); at != kNotFound;
       at = text_find_char_from(text, c, static_cast<std::uint16_t>(at + 1), plain))
    last = at;
  return last;
}

std::uint16_t text_find_last_any(StringValue text, StringValue set, bool plain) {
  std::uint16_t last = kNotFound;
  if (!set.pointer || !set.length || !text.pointer) return last;
  // A hit always lies outside quotes, so one continued pass equals repeating the search behind each hit.
  scan(text, 0, plain, [&](char b, std::uint32_t i) {
    if (in_set(set, b)) last = static_cast<std::uint16_t>(i);
    // Never accepting makes the scan run to the end, so the last hit recorded stands.
    return false;
  });
  return last;
}

std::uint16_t text_find_text_from(StringValue text, StringValue pattern, std::uint16_t start, bool plain) {
  // An empty pattern is never found, and its first byte is not read.
  if (!text.pointer || !pattern.pointer || pattern.length == 0 || pattern.length > text.length) return kNotFound;
  // Quote rules apply to the first byte only; the rest is compared as it stands, quotes included.
  for (std::uint16_t at = text_find_char_from(text, pattern.pointer[0], start, plain); at != kNotFound;
       at = text_find_char_from(text, pattern.pointer[0], static_cast<std::uint16_t>(at + 1), plain)) {
    // Later candidates lie further right and have even less room, so the search ends.
    if (static_cast<std::uint32_t>(at) + pattern.length > text.length) return kNotFound;
    if (std::memcmp(text.pointer + at, pattern.pointer, pattern.length) == 0) return at;
  }
  return kNotFound;
}

std::uint16_t text_find_text(StringValue text, StringValue pattern, bool plain) {
  return text_find_text_from(text, pattern, 0, plain);
}

std::uint16_t text_count_text(StringValue text, StringValue pattern, bool plain) {
  std::uint16_t count = 0;
  for (std::uint32_t at = text_find_text(text, pattern, plain); at != kNotFound;) {
    ++count;
    // Resuming behind the whole match prevents overlaps: "aa" in "aaaa" is found at 0 and 2,
    // giving 2.
    std::uint32_t next = at + pattern.length;
    if (next >= text.length) break;
    at = text_find_text_from(text, pattern, static_cast<std::uint16_t>(next), plain);
  }
  return count;
}

char bracket_partner(char opener) {
  switch (opener) {
    case '[': return ']';
    case '(': return ')';
    case '{': return '}';
    case '<': return '>';
    default: return opener;
  }
}

bool text_is_enclosed(StringValue text, char opener) {
  // Only the two end bytes are checked, not their pairing: "(a)(b)" counts as enclosed by "(".
  return text.pointer && text.length >= 2 && text.pointer[0] == opener &&
         text.pointer[text.length - 1] == bracket_partner(opener);
}

StringValue text_bracket_content(StringValue text, char opener, bool plain) {
  if (!text.pointer) return text;
  // The non-null pointer makes this an empty text, not an error value.
  StringValue none{text.pointer, 0};
  // Quote characters are never found by a quote-aware search, so a quote pair is looked for plainly.
  if (is_quote(opener)) plain = true;
  std::uint16_t open = text_find_char(text, opener, plain);
  if (open == kNotFound) return none;
  char partner = bracket_partner(opener);
  std::uint32_t start = open + 1u;
  // Equal opener and closer cannot nest, so the next occurrence closes.
  if (partner == opener) {
    std::uint16_t close = text_find_char_from(text, partner, static_cast<std::uint16_t>(start), plain);
    if (close == kNotFound) return none;
    return StringValue{text.pointer + start, static_cast<std::uint16_t>(close - start)};
  }
  // In "(a(b)c)d" depth goes 1, 2, 1, 0 and close is 6, giving 5 bytes from offset 1: "a(b)c".
  std::uint32_t depth = 1;
  std::uint16_t close = scan(text, start, plain, [&](char b, std::uint32_t) {
    if (b == opener) ++depth;
    else if (b == partner && --depth == 0) return true;
    return false;
  });
  if (close == kNotFound) return none;
  return StringValue{text.pointer + start, static_cast<std::uint16_t>(close - start)};
}
