#pragma once
// Button pads: rows and columns of buttons laid out from a comma-separated
// caption list to fill the client area of a window less the grid margins
// (used here as pixel counts). A list or a caption may carry a colour switch
// "/#n" that gives its buttons colour index n.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

constexpr std::uint16_t kPadAutomatic = 0xFFFF;

namespace pad_flag {
constexpr std::uint16_t spread_rows = 1;     // spread the rows over the height, drop empty rows
constexpr std::uint16_t spread_columns = 2;  // spread the columns over the width, drop empty columns
constexpr std::uint16_t no_left_margin = 4;  // x positions without the left margin
constexpr std::uint16_t one_row = 8;         // choice buttons: all items in one row
}  // namespace pad_flag

struct PadLayout {
  std::uint16_t area_width, area_height;
  std::uint16_t left_margin, top_margin, bottom_margin;
  std::uint16_t item_count;
  std::uint16_t requested_columns, requested_rows;            // 0xFFFF: automatic
  std::uint16_t requested_key_width, requested_key_height;    // 0xFFFF: default
  std::uint16_t flags;
  std::uint16_t columns, rows, key_width, key_height;         // results
  std::uint16_t gap_x, gap_y;
  std::uint16_t origin_x, origin_y;
};

// The colour index n of the list's "/#n" switch, or -1; the list loses the switch.
std::int16_t parse_colour_switch(StringValue* list);
// The caption without its enclosing quotes; with _SYSCOMPAT bit 0x20 and a file caption + ".*" in the
// current folder, that file's name with *picture set. The result is a work-stack text or the caption.
StringValue resolve_button_picture(StringValue caption, bool* picture);
// Columns, rows, key size, gaps and origin of a pad (the results of the record).
void layout_button_pad(PadLayout* pad);
// The layout record of a pad for a window and a caption list (as build_button_pad lays it out).
PadLayout plan_button_pad(WindowHandle window, std::uint16_t columns, std::uint16_t key_width,
                          std::uint16_t key_height, StringValue captions, std::uint16_t flags);
// Lays out and creates one button per caption with consecutive ids from first_id. 0, or the error of the list.
ResultCode build_button_pad(WindowHandle window, std::uint16_t columns, std::uint16_t key_width,
                            std::uint16_t key_height, StringValue captions, std::uint16_t first_id,
                            std::uint16_t flags);
// build_button_pad with one column (one row with flag 8), automatic key sizes; flags -1 count as 3.
ResultCode build_choice_buttons(WindowHandle window, StringValue captions, std::uint16_t first_id,
                                std::int16_t flags);
