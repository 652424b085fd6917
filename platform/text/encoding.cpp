/*
 * Converts text between single-byte Windows-1252 and UTF-8, taking each non-ASCII character
 * through its Unicode code point. Towards UTF-8, a sizing pass and a writing pass share one length
 * rule, so a buffer of the computed size fits exactly. Towards Windows-1252, the whole text is
 * validated first, and the conversion loop relies on every decode then succeeding. No state is
 * kept between calls; both directions read the same constant table.
 */
#include "platform/text/encoding.h"

#include <cstring>

namespace {
// Code points of the bytes 0x80..0x9F; the five unassigned bytes keep their C1 control.
constexpr std::uint16_t kHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

std::size_t utf8_length_of(std::uint32_t code_point) {
  if (code_point < 0x80) return 1;
  if (code_point < 0x800) return 2;
  if (code_point < 0x10000) return 3;
  return 4;
}

// Writes no terminator and checks no capacity: out needs room for utf8_length_of(code_point)
// bytes. For example, 0x20AC takes three bytes: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C, giving E2
// 82 AC.
std::size_t utf8_encode(std::uint32_t code_point, char* out) {
  std::size_t n = utf8_length_of(code_point);
  switch (n) {
    case 1:
      out[0] = static_cast<char>(code_point);
      break;
    case 2:
      out[0] = static_cast<char>(0xC0 | (code_point >> 6));
      out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
      break;
    case 3:
      out[0] = static_cast<char>(0xE0 | (code_point >> 12));
      out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
      break;
    default:
      out[0] = static_cast<char>(0xF0 | (code_point >> 18));
      out[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
      out[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
      break;
  }
  return n;
}
}  // namespace

std::uint32_t text_code_point_of_cp1252(std::uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighTable[byte - 0x80];
  return byte;
}

int text_cp1252_of_code_point(std::uint32_t code_point) {
  // Code points 0x80..0x9F must not pass here, as most of them have no byte: U+0081 is found in
  // the table, but U+0080 ends as -1.
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) return static_cast<int>(code_point);
  for (int i = 0; i < 32; ++i) {
    if (kHighTable[i] == code_point) return 0x80 + i;
  }
  return -1;
}

std::size_t text_cp1252_to_utf8_size(const char* text, std::size_t length) {
  if (!text) return 0;
  std::size_t total = 0;
  for (std::size_t i = 0; i < length; ++i) {
    total += utf8_length_of(text_code_point_of_cp1252(static_cast<std::uint8_t>(text[i])));
  }
  return total;
}

std::size_t text_cp1252_to_utf8(const char* text, std::size_t length, char* out, std::size_t capacity) {
  if (!text || !out) return 0;
  std::size_t written = 0;
  char piece[4];
  for (std::size_t i = 0; i < length; ++i) {
    if (static_cast<std::uint8_t>(text[i]) < 0x80) {  // ASCII is the same byte in both
      if (written == capacity) break;
      out[written++] = text[i];
      continue;
    }
    std::size_t n = utf8_encode(text_code_point_of_cp1252(static_cast<std::uint8_t>(text[i])), piece);
    // Stops instead of skipping, so the output is always the start of the full conversion: with
    // two bytes left, a three-byte euro sign ends it even if ASCII follows.
    if (written + n > capacity) break;
    std::memcpy(out + written, piece, n);
    written += n;
  }
  return written;
}

std::string text_cp1252_to_utf8_string(std::string_view text) {
  std::string result;
  result.resize(text_cp1252_to_utf8_size(text.data(), text.size()));
  if (!result.empty()) text_cp1252_to_utf8(text.data(), text.size(), result.data(), result.size());
  return result;
}

std::size_t text_utf8_decode(const char* text, std::size_t length, std::uint32_t* code_point) {
  if (!text || length == 0) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  std::uint8_t lead = bytes[0];
  std::size_t n;
  std::uint32_t value;
  std::uint32_t minimum;
  if (lead < 0x80) {
    if (code_point) *code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    // Continuation bytes 0x80..0xBF cannot start a character, 0xC0 and 0xC1 could only start
    // overlong forms, and 0xF5 upwards would exceed U+10FFFF.
    return 0;
  }
  if (length < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  // The lead byte alone does not exclude these: E0 80 80 decodes to 0, below its minimum 0x800,
  // and F4 90 80 80 gives 0x110000.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  if (code_point) *code_point = value;
  return n;
}

bool text_is_valid_utf8(const char* text, std::size_t length) {
  if (!text) return length == 0;
  std::size_t i = 0;
  while (i < length) {
    std::size_t n = text_utf8_decode(text + i, length - i, nullptr);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool text_is_utf8_non_ascii(const char* text, std::size_t length) {
  if (!text) return false;
  bool non_ascii = false;
  for (std::size_t i = 0; i < length; ++i) {
    if (static_cast<std::uint8_t>(text[i]) >= 0x80) {
      non_ascii = true;
      break;
    }
  }
  return non_ascii && text_is_valid_utf8(text, length);
}

std::size_t text_utf8_to_cp1252(const char* text, std::size_t length, char* out, std::size_t capacity,
                                int replacement) {
  if (!text || !out) return 0;
  // One invalid byte anywhere makes the whole text count as Windows-1252. Checking before the
  // first write matters in place, where writing would alter the text being checked.
  if (!text_is_valid_utf8(text, length)) {
    std::size_t n = length < capacity ? length : capacity;
    std::memmove(out, text, n);
    return n;
  }
  std::size_t written = 0;
  std::size_t i = 0;
  while (i < length && written < capacity) {
    std::uint32_t code_point = 0;
    // Validation guarantees n is at least 1, so the loop advances. Each character yields at most
    // one byte, so written never passes i and in-place output overwrites only bytes already read.
    std::size_t n = text_utf8_decode(text + i, length - i, &code_point);
    i += n;
    int byte = text_cp1252_of_code_point(code_point);
    if (byte < 0) byte = replacement;
    if (byte < 0) continue;
    out[written++] = static_cast<char>(byte);
  }
  return written;
}

std::string text_utf8_to_cp1252_string(std::string_view text, int replacement) {
  std::string result;
  result.resize(text.size());
  if (!text.empty()) {
    // The input size is a sufficient upper bound; the conversion runs before the outer resize
    // trims the string to the bytes written.
    result.resize(text_utf8_to_cp1252(text.data(), text.size(), result.data(), result.size(), replacement));
  }
  return result;
}
