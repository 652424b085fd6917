#pragma once
// The one conversion between the runtime's single-byte Windows-1252 texts and
// UTF-8 (drawing, keyboard text, file names, lines of text files).
//
// Windows-1252 bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character of their
// own; they travel as the control characters U+0081, U+008D, U+008F, U+0090 and
// U+009D, so every byte survives a round trip.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Unicode code point of a Windows-1252 byte.
std::uint32_t text_code_point_of_cp1252(std::uint8_t byte);
// Windows-1252 byte of a code point, or -1 when it has none.
int text_cp1252_of_code_point(std::uint32_t code_point);

// Bytes the UTF-8 form of a Windows-1252 text needs (1 to 3 per byte).
std::size_t text_cp1252_to_utf8_size(const char* text, std::size_t length);
// Writes the UTF-8 form into out (never a partial character); returns the bytes written.
std::size_t text_cp1252_to_utf8(const char* text, std::size_t length, char* out, std::size_t capacity);
// The UTF-8 form as a std::string (for platform code).
std::string text_cp1252_to_utf8_string(std::string_view text);

// Replacement argument: drop characters outside Windows-1252.
constexpr int kTextDrop = -1;
// Converts UTF-8 to Windows-1252 into out; a character outside Windows-1252 is
// dropped (replacement kTextDrop) or written as the replacement byte (0..255). Text that
// is not valid UTF-8 is copied unchanged (it is taken as Windows-1252 already).
// The result is never longer than the input and out may be text itself (in place);
// returns the bytes written (at most capacity).
std::size_t text_utf8_to_cp1252(const char* text, std::size_t length, char* out, std::size_t capacity,
                                int replacement);
// The Windows-1252 form as a std::string (for platform code).
std::string text_utf8_to_cp1252_string(std::string_view text, int replacement);

// True when text is valid UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool text_is_valid_utf8(const char* text, std::size_t length);
// True when text is valid UTF-8 and holds at least one non-ASCII character.
bool text_is_utf8_non_ascii(const char* text, std::size_t length);
// Decodes one UTF-8 character at text; returns its byte count (0 when invalid or empty).
std::size_t text_utf8_decode(const char* text, std::size_t length, std::uint32_t* code_point);
