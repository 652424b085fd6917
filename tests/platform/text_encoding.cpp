/*
 * Checks the conversions between Windows-1252 and UTF-8, mostly with tables of byte strings that
 * pair an input with its exact output. The tables cover whole strings in each direction, while
 * separate tests cover bounded buffers, conversion in place and single code points. Two rules run
 * through them: output never ends in part of a character, and input that is not valid UTF-8 passes
 * through unchanged. The round trip then ties both directions together over the byte values 1 to
 * 255.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/encoding.h"

namespace {

struct ToUtf8Case {
  std::string cp1252;
  std::string utf8;
};

// The five bytes without a character map to the code point of the same number, so 0x81 becomes
// U+0081, written C2 81. The last row is built with a length because a plain literal would end at
// its zero byte.
TEST(TextEncoding, Cp1252ToUtf8) {
  const ToUtf8Case cases[] = {
      {"", ""},
      {"ABC 123", "ABC 123"},
      {"Espa\xF1" "a", "Espa\xC3\xB1" "a"},             // ñ
      {"\x80", "\xE2\x82\xAC"},                         // €
      {"\x9F", "\xC5\xB8"},                             // Ÿ
      {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},                 // nbsp, ÿ
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // unassigned bytes
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_cp1252_to_utf8_string(c.cp1252), c.utf8) << c.cp1252;
    // The size function must agree exactly with the converter, since a caller may size its buffer
    // from it.
    EXPECT_EQ(text_cp1252_to_utf8_size(c.cp1252.data(), c.cp1252.size()), c.utf8.size());
  }
}

TEST(TextEncoding, Cp1252ToUtf8NeverWritesAPartialCharacter) {
  // The 'x' filler makes any byte written past the returned length visible.
  char out[4] = {'x', 'x', 'x', 'x'};
  // "a€": 1 + 3 bytes; with room for 3 only "a" fits.
  EXPECT_EQ(text_cp1252_to_utf8("a\x80", 2, out, 3), 1u);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[1], 'x');
  EXPECT_EQ(text_cp1252_to_utf8(nullptr, 2, out, 3), 0u);
}

struct FromUtf8Case {
  std::string utf8;
  // Applies only to characters that Windows-1252 lacks, and is written once per character, not per
  // byte: the four-byte emoji becomes a single '?'.
  int replacement;
  std::string cp1252;
};

// Validity is judged over the whole input before anything is converted. In the last row C3 B1
// alone would become F1, but the stray F1 after it leaves all three bytes as they were.
TEST(TextEncoding, Utf8ToCp1252) {
  const FromUtf8Case cases[] = {
      {"", kTextDrop, ""},
      {"plain", kTextDrop, "plain"},
      {"Espa\xC3\xB1" "a", kTextDrop, "Espa\xF1" "a"},
      {"\xE2\x82\xAC 5", kTextDrop, "\x80 5"},
      {"\xC5\xA0\xE2\x80\x9C\xE2\x84\xA2", kTextDrop, "\x8A\x93\x99"},  // Š “ ™
      {"\xC2\x81", kTextDrop, "\x81"},
      // Outside Windows-1252: dropped, or replaced when asked.
      {"a\xE2\x86\x92" "b", kTextDrop, "ab"},                   // →
      {"a\xE2\x86\x92" "b", '?', "a?b"},
      {"\xF0\x9F\x98\x80!", kTextDrop, "!"},                    // emoji (4 bytes)
      {"\xF0\x9F\x98\x80!", '?', "?!"},
      {"\xC4\x80", '_', "_"},                                   // Ā
      // Not valid UTF-8: taken as Windows-1252 unchanged.
      {"Espa\xF1" "a", kTextDrop, "Espa\xF1" "a"},
      {"\xC3", kTextDrop, "\xC3"},                              // truncated sequence
      {"\xC0\xAF", kTextDrop, "\xC0\xAF"},                      // overlong "/"
      {"\xED\xA0\x80", kTextDrop, "\xED\xA0\x80"},              // surrogate
      {"\xF4\x90\x80\x80", kTextDrop, "\xF4\x90\x80\x80"},      // above U+10FFFF
      {"\xC3\xB1\xF1", kTextDrop, "\xC3\xB1\xF1"},              // valid start, invalid later
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_utf8_to_cp1252_string(c.utf8, c.replacement), c.cp1252) << c.utf8;
  }
}

TEST(TextEncoding, Utf8ToCp1252InPlaceAndBounded) {
  char text[] = "\xC3\xA1rbol \xE2\x82\xAC";
  // Source and destination may be the same buffer because a character never takes more bytes in
  // Windows-1252 than in UTF-8, so writing cannot overtake reading. Here 10 bytes shrink to 7; the
  // final zero is left out of both sizes.
  std::size_t n = text_utf8_to_cp1252(text, sizeof text - 1, text, sizeof text - 1, kTextDrop);
  EXPECT_EQ(std::string(text, n), "\xE1rbol \x80");
  char out[2];
  EXPECT_EQ(text_utf8_to_cp1252("\xC3\xA1" "bc", 4, out, 2, kTextDrop), 2u);
  EXPECT_EQ(std::string(out, 2), "\xE1" "b");
}

TEST(TextEncoding, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string utf8 = text_cp1252_to_utf8_string(all);
  EXPECT_TRUE(text_is_valid_utf8(utf8.data(), utf8.size()));
  EXPECT_EQ(text_utf8_to_cp1252_string(utf8, kTextDrop), all);
}

struct CheckCase {
  std::string text;
  // The two answers differ only for plain ASCII, which is valid but has no multi-byte character.
  // Invalid text gets false for both.
  bool valid;
  bool non_ascii;
};

TEST(TextEncoding, ValidityChecks) {
  const CheckCase cases[] = {
      {"", true, false},
      {"ascii only", true, false},
      {"ni\xC3\xB1o", true, true},
      {"ni\xF1o", false, false},
      {"\xE2\x82", false, false},
      {"\x80", false, false},
      {"\xF0\x9F\x98\x80", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_is_valid_utf8(c.text.data(), c.text.size()), c.valid) << c.text;
    EXPECT_EQ(text_is_utf8_non_ascii(c.text.data(), c.text.size()), c.non_ascii) << c.text;
  }
}

TEST(TextEncoding, CodePoints) {
  EXPECT_EQ(text_code_point_of_cp1252(0x41), 0x41u);
  EXPECT_EQ(text_code_point_of_cp1252(0x80), 0x20ACu);
  EXPECT_EQ(text_code_point_of_cp1252(0xE9), 0xE9u);
  EXPECT_EQ(text_cp1252_of_code_point(0x20AC), 0x80);
  EXPECT_EQ(text_cp1252_of_code_point(0x2192), -1);
  EXPECT_EQ(text_cp1252_of_code_point(0x85), -1);  // C1 control with a character in its byte
  std::uint32_t cp = 0;
  EXPECT_EQ(text_utf8_decode("\xE2\x82\xAC", 3, &cp), 3u);
  EXPECT_EQ(cp, 0x20ACu);
  // A truncated sequence yields 0, which cannot be mistaken for a length, since a decoded
  // character takes at least one byte.
  EXPECT_EQ(text_utf8_decode("\xE2\x82", 2, &cp), 0u);
}

}  // namespace
