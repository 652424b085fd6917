#pragma once
// The till window's layout, recomputed from the client size, and its colour list.
#include <cstdint>

struct TillLayout {
  std::int32_t panel_left;                  // left edge of the display fields and both keypads
  std::int32_t panel_width;                 // width of the right-hand panel
  std::int32_t function_pad_bottom_margin;  // space left below the function keys
  std::int32_t function_pad_top;            // top of the function keys
  std::int32_t article_button_side;         // side of an article button
  std::int32_t key_width;                   // width of a function key, side of a numeric key
  std::int32_t key_height;                  // height of a function key
  std::int32_t total_font_height;           // character height of display field 1
  std::int32_t detail_font_height;          // character height of display fields 2 and 3
  std::int32_t numeric_pad_offset;          // from the function keys' top to the numeric pad's
  std::int32_t ticket_height;               // height of the ticket lines below the article buttons
};

// Truncating integer percentages of the client width and height.
TillLayout till_layout(std::int32_t width, std::int32_t height);
// The colour of index i of the till's colour list as a Windows colour value (RR + GG*256 + BB*65536);
// -1 for -1, an index past the list or an item that is not "#RRGGBB".
std::int32_t colour_from_index(std::int16_t index);
