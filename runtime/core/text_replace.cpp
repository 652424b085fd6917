/*
 * Produces changed copies of texts on the work stack. Functions that edit byte by byte copy the
 * text into a new top entry, change it there and cut the entry if bytes were dropped.
 * text_replace_all, whose result may grow, measures first and then fills an entry of the final
 * size. Error values among the arguments are noticed before anything is allocated.
 * string_value_write is the exception: it changes the bytes of the target it is given.
 */
#include "runtime/core/text_replace.h"

#include <cstring>

#include "runtime/core/last_error.h"
#include "runtime/core/text_scan.h"
#include "runtime/core/work_stack.h"

namespace {

bool is_quote(char c) { return c == '\'' || c == '"'; }

// A new top entry of length bytes, uninitialised; null with *code on failure.
char* new_entry(std::uint32_t length, ResultCode* code) {
  // The length arrives in 32 bits so that an oversized one is refused here and not cut to a small
  // number by the cast below.
  if (length > 0xFFFF) {
    *code = rc::string_too_long;
    return nullptr;
  }
  *code = work_stack_alloc(static_cast<std::uint16_t>(length), 0xFF);
  if (*code) return nullptr;
  return const_cast<char*>(work_stack_top().pointer);
}

// A copy of text as a new entry whose bytes the caller changes in place.
char* new_copy(StringValue text, ResultCode* code) {
  char* out = new_entry(text.length, code);
  if (out && text.length) std::memcpy(out, text.pointer, text.length);
  return out;
}

// Cuts the entry just above mark (made by new_copy) to its first length bytes.
StringValue shrink_to(StackMark mark, std::uint16_t length) {
  // mark must be the one taken just before new_copy, with nothing pushed since, or the new entry
  // would cover other bytes.
  work_stack_release(mark);
  work_stack_alloc(length, 0xFF);  // the same bytes, now with the shorter length
  return work_stack_top();
}

}  // namespace

StringValue text_change_case(StringValue text, std::uint16_t mode) {
  if (string_value_code(text)) return text;
  ResultCode code = 0;
  char* out = new_copy(text, &code);
  if (!out) return string_value_error(code);
  // Only ASCII letters change; an accented Windows-1252 byte such as 0xF3 stays as it is. A mode
  // other than 1 or 2 gives a plain copy.
  for (std::uint16_t i = 0; i < text.length; ++i) {
    char c = out[i];
    if (mode == text_case::upper && c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
    if (mode == text_case::lower && c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c - 'A' + 'a');
  }
  return work_stack_top();
}

StringValue text_replace_all(StringValue text, StringValue pattern, StringValue replacement, bool plain) {
  if (string_value_code(text)) return text;
  if (ResultCode code = string_value_code(pattern)) return string_value_error(code);
  if (ResultCode code = string_value_code(replacement)) return string_value_error(code);
  if (pattern.length == 1 && is_quote(pattern.pointer[0])) plain = true;
  StackMark mark = work_stack_mark();
  // Count first, so the result is built in one entry of the right length.
  std::uint32_t count = 0;
  if (pattern.length) {
    std::uint16_t at = text_find_text_from(text, pattern, 0, plain);
    while (at != kNotFound) {
      ++count;
      // The next search starts behind the hit, which prevents overlaps: AA in AAAA counts 2. The
      // sum stays in 32 bits until it is known to lie inside the text.
      std::uint32_t next = static_cast<std::uint32_t>(at) + pattern.length;
      if (next >= text.length) break;
      at = text_find_text_from(text, pattern, static_cast<std::uint16_t>(next), plain);
    }
  }
  // Signed arithmetic lets the text grow: 5 bytes with 2 hits, pattern 1 and replacement 2 give 5
  // - 2 * (1 - 2) = 7. The largest possible result, 65,535 times 65,535, still fits the 32-bit
  // cast below, so new_entry sees the true length.
  std::int64_t length = static_cast<std::int64_t>(text.length) -
                        static_cast<std::int64_t>(count) * (pattern.length - replacement.length);
  ResultCode code = 0;
  char* out = new_entry(static_cast<std::uint32_t>(length), &code);
  if (!out) {
    // The record gets the general replace_failed, while the caller gets the precise code from
    // new_entry.
    record_error(1, origin::str_concat, rc::replace_failed, rc::replace_failed);
    work_stack_release(mark);
    return string_value_error(code);
  }
  std::uint16_t from = 0;
  char* write = out;
  // This pass must search from the same positions as the counting pass, or the hits would no
  // longer match the size of the entry. Each round copies the bytes before the hit and then the
  // replacement; the tail follows after the loop.
  for (std::uint32_t n = 0; n < count; ++n) {
    std::uint16_t at = text_find_text_from(text, pattern, from, plain);
    std::memcpy(write, text.pointer + from, at - from);
    write += at - from;
    if (replacement.length) std::memcpy(write, replacement.pointer, replacement.length);
    write += replacement.length;
    from = static_cast<std::uint16_t>(at + pattern.length);
  }
  std::memcpy(write, text.pointer + from, text.length - from);
  return work_stack_top();
}

StringValue text_keep_chars(StringValue text, StringValue set) {
  if (string_value_code(text)) return text;
  if (ResultCode code = string_value_code(set)) return string_value_error(code);
  StackMark mark = work_stack_mark();
  ResultCode code = 0;
  char* out = new_copy(text, &code);
  if (!out) return string_value_error(code);
  std::uint16_t kept = 0;
  // Kept bytes move forward in the same buffer. kept never passes i, so no byte is overwritten
  // before it is read. An empty set keeps nothing.
  for (std::uint16_t i = 0; i < text.length; ++i)
    if (set.length && std::memchr(set.pointer, out[i], set.length)) out[kept++] = out[i];
  return shrink_to(mark, kept);
}

StringValue text_translate(StringValue text, StringValue from, StringValue to) {
  if (string_value_code(text)) return text;
  if (ResultCode code = string_value_code(from)) return string_value_error(code);
  if (ResultCode code = string_value_code(to)) return string_value_error(code);
  ResultCode code = 0;
  char* out = new_copy(text, &code);
  if (!out) return string_value_error(code);
  for (std::uint16_t i = 0; i < text.length; ++i) {
    const void* hit = from.length ? std::memchr(from.pointer, out[i], from.length) : nullptr;
    if (!hit) continue;
    // memchr finds the first place in from, so a byte repeated there uses its first partner. With
    // from abc and to xy, c has no partner and stays.
    std::size_t position = static_cast<const char*>(hit) - from.pointer;
    if (position < to.length) out[i] = to.pointer[position];
  }
  return work_stack_top();
}

StringValue text_replace_groups(StringValue text, StringValue groups, StringValue replacements) {
  if (string_value_code(text)) return text;
  if (ResultCode code = string_value_code(groups)) return string_value_error(code);
  if (ResultCode code = string_value_code(replacements)) return string_value_error(code);
  StackMark mark = work_stack_mark();
  // Six group bytes and three replacements give pieces of 2 bytes. A remainder is ignored, and
  // fewer group bytes than replacements give width 0 and an unchanged copy.
  std::uint16_t width = replacements.length ? groups.length / replacements.length : 0;
  StringValue result = work_stack_return(mark, text);
  if (!width) return result;
  for (std::uint16_t i = 0; i < replacements.length && string_value_code(result) == 0; ++i) {
    StringValue piece{groups.pointer + i * width, width};
    StringValue one{replacements.pointer + i, 1};
    // Each piece works on the result of the one before: groups ab with replacements bc turn a into
    // b and then into c, whereas text_translate would stop at b.
    result = work_stack_return(mark, text_replace_all(result, piece, one, true));
  }
  return result;
}

StringValue text_collapse(StringValue text, char character, bool plain) {
  if (string_value_code(text)) return text;
  if (is_quote(character)) plain = true;
  StackMark mark = work_stack_mark();
  ResultCode code = 0;
  char* out = new_copy(text, &code);
  if (!out) return string_value_error(code);
  std::uint16_t kept = 0;
  char quote = 0;
  for (std::uint16_t i = 0; i < text.length; ++i) {
    char c = out[i];
    if (!plain) {
      if (quote) {
        if (c == quote) quote = 0;
        out[kept++] = c;
        continue;
      }
      if (is_quote(c)) quote = c;
    }
    // The comparison is with the last byte kept, so a,,,b becomes a,b; kept guards the very first
    // byte, which has none before it.
    if (c == character && kept && out[kept - 1] == character) continue;
    out[kept++] = c;
  }
  return shrink_to(mark, kept);
}

ResultCode string_value_write(StringValue target, std::uint16_t offset, StringValue source) {
  if (ResultCode code = string_value_code(target)) return code;
  if (ResultCode code = string_value_code(source)) return code;
  if (offset >= target.length) return 0;
  // offset is below the length here, so room is at least 1. A 5-byte target with offset 3 takes 2
  // bytes of a 4-byte source.
  std::uint16_t room = static_cast<std::uint16_t>(target.length - offset);
  std::uint16_t count = source.length < room ? source.length : room;
  // The target's bytes must be writable although its pointer is const; memmove allows source to
  // overlap them.
  if (count) std::memmove(const_cast<char*>(target.pointer) + offset, source.pointer, count);
  return 0;
}

StringValue text_overwrite(StringValue text, std::int16_t offset, StringValue source) {
  if (string_value_code(text)) return text;
  if (ResultCode code = string_value_code(source)) return string_value_error(code);
  ResultCode code = 0;
  char* out = new_copy(text, &code);
  if (!out) return string_value_error(code);
  std::int32_t at = offset;
  // On 5 bytes, -2 becomes 3, while -9 becomes -4 and then 0. An offset at or past the end leaves
  // the copy unchanged.
  if (at < 0) at = text.length + at;
  if (at < 0) at = 0;
  if (at < text.length) string_value_write(StringValue{out, text.length}, static_cast<std::uint16_t>(at), source);
  return work_stack_top();
}
