/*
 * Works out the till's measures from the client size and turns a position in the colour list into
 * a colour value, keeping no state between calls.
 */
#include "pos/till_layout.h"

#include "pos/pos_constants.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/work_stack.h"

TillLayout till_layout(std::int32_t w, std::int32_t h) {
  TillLayout l{};
  l.panel_left = w * 65 / 100;
  // Taken as the remainder, so that truncation leaves no gap: a width of 1001 gives 650 and 351.
  l.panel_width = w - l.panel_left;
  l.function_pad_bottom_margin = h * 40 / 100;
  l.function_pad_top = h * 30 / 100;
  l.article_button_side = w * 15 / 100;
  l.key_width = w * 8 / 100;
  l.key_height = l.panel_width * 12 / 100;
  l.total_font_height = l.function_pad_top * 50 / 100;
  l.detail_font_height = l.function_pad_top * 18 / 100;
  l.numeric_pad_offset = h * 30 / 100;
  l.ticket_height = h * 30 / 100;
  return l;
}

namespace {
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::int32_t colour_from_index(std::int16_t index) {
  if (index < 0) return -1;
  StackMark mark = work_stack_mark();
  StringValue item = list_item(sv(kTillColours), ',', static_cast<std::uint16_t>(index + 1));
  std::int32_t colour = -1;
  if (!string_value_code(item) && item.length == 7 && item.pointer[0] == '#') {
    int bytes[3];
    bool good = true;
    for (int i = 0; i < 3; ++i) {
      int high = hex_digit(item.pointer[1 + 2 * i]), low = hex_digit(item.pointer[2 + 2 * i]);
      if (high < 0 || low < 0) good = false;
      // A bad digit makes this byte meaningless; good then keeps it out of the result.
      bytes[i] = high * 16 + low;
    }
    // Red is the lowest byte: "#102030" gives 16 + 32*256 + 48*65536 = 3153936.
    if (good) colour = bytes[0] + bytes[1] * 256 + bytes[2] * 65536;
  }
  work_stack_release(mark);
  return colour;
}
