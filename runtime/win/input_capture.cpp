#include "runtime/win/input_capture.h"

#include "runtime/startup/environment_store.h"

namespace {
std::uint8_t g_flags = 0;
char g_buffer[kCaptureCapacity] = {};
std::uint16_t g_count = 0;
bool g_overflow = false;  // more characters came than the buffer holds
}  // namespace

std::uint8_t key_flags() { return g_flags; }

void set_key_flags(std::uint8_t bits, bool on) {
  g_flags = static_cast<std::uint8_t>(on ? (g_flags | bits) : (g_flags & ~bits));
}

bool capture_character(char character) {
  bool control = static_cast<unsigned char>(character) < 32;
  if (!control) {
    // Room is kept for the terminator; further characters only mark the sequence as too long.
    if (g_count < kCaptureCapacity - 1)
      g_buffer[g_count++] = character;
    else
      g_overflow = true;
    return false;
  }
  if (g_overflow) {
    g_overflow = false;
    g_count = 0;
    set_key_flags(key_flag::capturing, false);
    return false;
  }
  g_buffer[g_count] = 0;
  if (env_push(kCaptureGroup, string_value_make(g_buffer, g_count)) == 0) g_count = 0;
  return true;
}

StringValue capture_text() { return string_value_make(g_buffer, g_count); }

void reset_key_capture() {
  g_flags = 0;
  g_count = 0;
  g_overflow = false;
}
