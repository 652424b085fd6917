#pragma once
// The screen font file "QZFONT.PPN": a program file read whole as block 0,
// its lines joined with ":". The first ":" item describes the first screen
// font as «height;width;style;face» (bold when the style holds "BOLD").
// The font goes to the screen-font stack through the push function the window
// layer installs; the last font read is also kept here.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

extern const char kFontFileName[];  // "QZFONT.PPN"

// One font of the file, as the screen-font stack takes it.
struct FontFileFont {
  std::int16_t height;  // cell height in pixels (0: the system metrics apply)
  std::int16_t width;   // cell width in pixels
  std::uint16_t weight; // 700 bold, else 400
  char face[32];        // zero-terminated; empty when the name had 32 characters or more
};

// Pushes a screen font (height, width, weight, face); the window layer's push_screen_font.
using FontPushFunction = void (*)(std::int16_t height, std::int16_t width, std::uint16_t weight, StringValue face);
// Installs (null removes) the function that receives the fonts of the file.
void set_font_push_function(FontPushFunction function);

// Parses a font description «height;width;style;face».
FontFileFont parse_font_description(StringValue description);
// Reads the font file and pushes its font; 0, or the loader's answer (0xFFFF when the file is missing).
ResultCode load_font_file();
// The font read by the last successful load_font_file; false when none was read.
bool font_file_font(FontFileFont* out);
// Forgets the font read (tests and shutdown).
void font_file_reset();
