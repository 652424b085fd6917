#pragma once
// Painting an owner-drawn button of a runtime window: a rounded rectangle in
// the button's colour and its caption centred in a monospaced face that
// shrinks until a long caption fits the button.
#include <cstdint>

#include "platform/gfx/gfx.h"
#include "platform/ui/ui_window.h"

constexpr GfxColour kNoButtonColour = 0xFFFFFFFFu;

// Paints the item of a draw-item message: on a whole-item draw (or a focus change of the default
// button) the rectangle filled with colour (kNoButtonColour: the button face) and the caption; the focus
// rectangle when the item has exactly the focus state.
void paint_owner_button(const DrawItem& item, GfxColour colour);
// The character height and width (of the cell) at which a caption fits a width, starting from the
// current cell and taking 1 from the width and 2 from the height while it does not.
void fit_caption_font(const char* text, std::int32_t length, std::int32_t item_width, std::int32_t* height,
                      std::int32_t* width);
// Deletes the fonts kept for painting captions.
void release_caption_fonts();
