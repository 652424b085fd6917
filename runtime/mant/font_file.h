#pragma once
// The screen font file "QZFONT.PPN": a program file read whole as block 0,
// its lines joined with ":". The first ":" item describes the first screen
// font as «height;width;style;face» (bold when the style holds "BOLD"), which
// is pushed onto the screen-font stack.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"
#include "runtime/win/screen_font.h"

extern const char kFontFileName[];  // "QZFONT.PPN"

// The font of a description «height;width;style;face» (weight 700 or 400; a face of 32 characters
// or more is dropped; blanks around the face are removed).
FontSpec parse_font_description(StringValue description);
// Reads the font file and pushes its font; 0, or the loader's answer (0xFFFF when the file is missing).
ResultCode load_font_file();
