#pragma once
// Screen fonts: the FontSpec record, the seven-slot screen-font stack whose top
// is the current screen font (it gives the cell size of the text grid and the
// font of new controls), and the fonts made from specs for controls and painting.
#include <cstdint>

#include "platform/gfx/gfx.h"
#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"
#include "runtime/win/text_grid.h"

struct FontSpec {
  std::int16_t height;   // character cell height in pixels
  std::int16_t width;    // character cell width in pixels
  std::uint16_t weight;  // 400 normal, 700 bold
  char face[32];         // zero-terminated; empty: the system's default face
};

constexpr std::uint16_t kScreenFontSlots = 7;

// A FontSpec: height or width -1 take the default font's cell, weight 0 is 400 and 1 is 700,
// a face of 32 characters or more (or none) gives the empty face.
FontSpec font_spec_make(std::int16_t height, std::int16_t width, std::uint16_t weight, StringValue face);
// Pushes font_spec_make of the arguments; nothing when seven fonts are stacked. 0, or 0xFFFF when full.
ResultCode push_screen_font(std::int16_t height, std::int16_t width, std::uint16_t weight, StringValue face);
// Height -1: height and width computed for the window's (or screen's) size and the active grid; then pushed.
ResultCode select_screen_font(WindowHandle window, std::int16_t height, std::int16_t width, std::uint16_t weight,
                              StringValue face);
// Removes the top font; the new top gets the given height and width. 0xFFFF when the stack is empty.
ResultCode pop_screen_font(std::int16_t height, std::int16_t width);
// Copies the current screen font; false when the stack is empty.
bool current_screen_font(FontSpec* font);
// Number of stacked fonts.
std::uint16_t screen_font_depth();
// Empties the stack (end of run and tests).
void reset_screen_fonts();
// The cell of the screen's default font: average character width + 1, character height + 3.
CellSize default_font_cell();
// A system font for a FontSpec: character height its height - 3, width its width - max(width / 16, 1). Caller owns it.
GfxFont create_gdi_font(const FontSpec& spec);
// create_gdi_font of font_spec_make of the values, leaving the stack alone (for painting). Caller owns it.
GfxFont font_from_values(std::int16_t height, std::int16_t width, std::uint16_t weight, StringValue face);
// Mode 0: the system font; mode 2: a new font from the current screen font (the OEM fixed font when
// none), held for the control and released with it. The control is redrawn. 163 for other modes.
ResultCode apply_control_font(WindowHandle control, std::uint16_t mode);
// Deletes the fonts and pictures held for controls that no longer exist (all of them with everything true).
void release_control_resources(bool everything);
// Holds a bitmap for a control (released with it, as the fonts of apply_control_font).
void hold_control_bitmap(WindowHandle control, GfxBitmap bitmap);
