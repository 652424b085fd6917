#pragma once
// Keyboard state shared by all edit controls: the Shift and Ctrl bits and the
// capture of fast input sequences (a barcode reader typing: Ctrl+] starts a
// sequence, the next control character ends it and the text is pushed onto
// environment group 30). The buffer holds 19 characters and the terminator; a
// longer sequence is dropped whole when it ends.
#include <cstdint>

#include "runtime/core/string_value.h"

namespace key_flag {
constexpr std::uint8_t shift = 1;
constexpr std::uint8_t ctrl = 2;
constexpr std::uint8_t capturing = 4;
}  // namespace key_flag

constexpr std::uint16_t kCaptureGroup = 30;
constexpr std::uint16_t kCaptureCapacity = 20;  // 19 characters and the terminating zero
constexpr char kCaptureStart = 0x1D;             // Ctrl+]

// The flags byte (key_flag bits).
std::uint8_t key_flags();
// Sets (on) or clears bits of the flags byte.
void set_key_flags(std::uint8_t bits, bool on);
// Stores a character of a sequence (control characters as 0). A control character ends it: the text
// is pushed onto group 30 and, when that succeeds, the count is reset. True when the sequence ended
// with a text; a sequence that outgrew the buffer ends with false, pushes nothing, and clears the
// capture bit itself.
bool capture_character(char character);
// The characters captured so far.
StringValue capture_text();
// Clears the flags and the buffer (tests and start-up).
void reset_key_capture();
