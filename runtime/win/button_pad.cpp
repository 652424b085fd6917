/*
 * Lays out and creates pads of caption buttons from a comma-separated list. Planning turns the
 * window size, grid margins and captions into a PadLayout, the layout step fills in its results in
 * coordinates relative to the usable area, and the margins are added afterwards. Building then
 * walks the list in step with the grid, row by row, and resolves each caption's colour and picture
 * before making the button. A colour switch is stripped from the list both when planning and when
 * building, so the two agree on the number of items.
 */
#include "runtime/win/button_pad.h"

#include <algorithm>

#include "runtime/core/delimited_list.h"
#include "runtime/core/text_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/path_files.h"
#include "runtime/startup/path_text.h"
#include "runtime/win/controls.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/screen_size.h"
#include "runtime/win/text_grid.h"

namespace {
constexpr std::uint16_t kPictureCaptions = 0x20;

// Saturates to the 16-bit fields of PadLayout: a window smaller than its margins gives an area of
// 0 and not a huge wrapped value.
std::uint16_t u16(std::int32_t v) { return static_cast<std::uint16_t>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v)); }

// Colour of one item: the decimal number behind "#" after its first "/" (outside quotes), or -1;
// *before receives the part in front of the "/".
std::int16_t item_switch(StringValue item, StringValue* before) {
  TextSpan head = list_item_span(item, '/', 1);
  // A first part as long as the whole item means there is no "/" in it.
  if (head.length >= item.length) return -1;
  StringValue behind = string_value_make(item.pointer + head.length + 1,
                                         static_cast<std::uint16_t>(item.length - head.length - 1));
  if (behind.length == 0 || behind.pointer[0] != '#') return -1;
  // "Save/#12" gives 12 with "Save" in front. Reading stops at the first character that is no
  // digit, and "#" alone gives 0. The cap of 32767 keeps the result within 16 signed bits, so it
  // can never turn into the -1 that means no switch.
  std::int32_t n = 0;
  for (std::uint16_t i = 1; i < behind.length && behind.pointer[i] >= '0' && behind.pointer[i] <= '9'; ++i)
    n = std::min(n * 10 + (behind.pointer[i] - '0'), 32767);
  *before = string_value_make(item.pointer + head.offset, head.length);
  return static_cast<std::int16_t>(n);
}

// The caption without one pair of enclosing quotes.
StringValue unquoted(StringValue caption) {
  if (caption.length >= 2 && caption.pointer[0] == '"' && caption.pointer[caption.length - 1] == '"')
    return string_value_make(caption.pointer + 1, static_cast<std::uint16_t>(caption.length - 2));
  return caption;
}
}  // namespace

// Separates a colour for the whole list from one that belongs to an item. In "/#5,Yes,No" the
// leading item is only a switch, so 5 is returned and "Yes,No" remains. In "Yes/#5,No" the switch
// belongs to "Yes", so the result is -1 and the list stays as it is. A single item such as
// "Yes/#5" counts as both, and its switch is removed.
std::int16_t parse_colour_switch(StringValue* list) {
  if (!list || string_value_code(*list)) return -1;
  if (list_count(*list, ',') == 1) {
    StringValue before;
    std::int16_t colour = item_switch(*list, &before);
    if (colour != -1) *list = before;
    return colour;
  }
  if (list->length == 0 || list->pointer[0] != '/') return -1;
  StringValue first = list_item(*list, ',', 1);
  StringValue before{nullptr, 0};
  std::int16_t colour = item_switch(first, &before);
  if (colour != -1 && before.length == 0) *list = list_rest(*list, ',');
  return colour;
}

StringValue resolve_button_picture(StringValue caption, bool* picture) {
  if (picture) *picture = false;
  StringValue plain = unquoted(caption);
  if (!state_word_test(sysvar::sys_compat, kPictureCaptions) || plain.length == 0) return plain;
  StackMark mark = work_stack_mark();
  StringValue pattern = join_extension(plain, sv("*"));
  StringValue names = string_value_code(pattern) ? pattern : find_files(pattern);
  if (string_value_code(names) || names.length == 0) {
    // The plain caption lies in the caller's text and not above the mark, so it survives this
    // release. A failed lookup is treated like no match: the button simply shows its text.
    work_stack_release(mark);
    return plain;
  }
  // Names are separated by zero bytes: the first one is the picture.
  std::uint16_t length = 0;
  while (length < names.length && names.pointer[length] != 0) ++length;
  if (picture) *picture = true;
  return work_stack_return(mark, string_value_make(names.pointer, length));
}

// Starts from the wanted key size, narrows it for fixed columns or rows, then shrinks the
// automatic dimensions until the items fit. For 12 items in 640 x 200 with everything automatic,
// keys of 200 x 50 give 2 x 3 cells, 180 x 45 still 2 x 3, and 162 x 40 gives 3 columns and 4
// rows, which is enough.
void layout_button_pad(PadLayout* pad) {
  const bool auto_columns = pad->requested_columns == kPadAutomatic;
  const bool auto_rows = pad->requested_rows == kPadAutomatic;
  const std::int32_t area_w = pad->area_width, area_h = pad->area_height, count = pad->item_count;
  std::int32_t w = pad->requested_key_width == kPadAutomatic ? 200 : pad->requested_key_width;
  // Fixed columns that are too wide share the area less a sixteenth: 4 columns of 200 in 640
  // become (640 - 40) / 4 = 150 each.
  if (!auto_columns && pad->requested_columns > 0 && area_w < w * pad->requested_columns)
    w = (area_w - area_w / 16) / pad->requested_columns;
  std::int32_t h = pad->requested_key_height == kPadAutomatic ? 50 : pad->requested_key_height;
  if (!auto_rows && pad->requested_rows > 0 && area_h < h * pad->requested_rows)
    h = (area_h - area_h / 64) / pad->requested_rows;
  // A key size of 0 would make the divisions below divide by zero.
  w = std::max<std::int32_t>(w, 1);
  h = std::max<std::int32_t>(h, 1);
  // Each key is counted with a quarter of its width as room for the gap, so 640 pixels hold 640 /
  // 250 = 2 keys of 200.
  auto fit_columns = [&] { return std::max<std::int32_t>(area_w / (w + w / 4), 1); };
  auto fit_rows = [&] { return area_h / (h + h / 4); };
  std::int32_t rows = auto_rows ? fit_rows() : pad->requested_rows;
  std::int32_t columns = pad->requested_columns;
  if (auto_columns) {
    columns = area_w / (w + w / 4);
    if (columns == 0) {
      columns = 1;
      w = std::max<std::int32_t>(w, area_w - area_w / 4);
    }
  }
  // Only an automatic dimension may shrink, so with both fixed the loop is not entered. A grid
  // with no cells also skips it.
  while (columns * rows != 0 && columns * rows < count && (auto_columns || auto_rows)) {
    std::int32_t old_w = w, old_h = h;
    if (auto_columns) w = std::max<std::int32_t>(w * 90 / 100, 1);
    if (auto_rows) h = std::max<std::int32_t>(h * 90 / 100, 1);
    if (auto_columns) columns = fit_columns();
    if (auto_rows) rows = fit_rows();
    if (w == old_w && h == old_h) break;  // keys of one pixel cannot shrink further
  }
  // Rows are dropped before columns, and the column test uses the reduced row count. With 5 items
  // in 3 columns and 4 rows, 2 rows remain, and the third column stays because 2 x 2 cells would
  // be too few.
  if (auto_rows && (pad->flags & pad_flag::spread_rows))
    while (rows > 1 && columns * (rows - 1) >= count) --rows;
  if (auto_columns && (pad->flags & pad_flag::spread_columns) && count >= 1)
    while (columns > 1 && (columns - 1) * rows >= count) --columns;
  std::int32_t gap_x = 6, gap_y = 6;
  // The space left over is divided by the number of keys, not the spaces between them, because
  // half a gap goes before the first key. Three keys of 162 in 640 leave 154, so the gap is 51 and
  // the origin 25. The minimum keeps the leftover from going negative when the keys are wider than
  // the area.
  if ((pad->flags & pad_flag::spread_columns) && columns > 0)
    gap_x = (area_w - std::min<std::int32_t>(area_w, columns * w)) / columns;
  if ((pad->flags & pad_flag::spread_rows) && rows > 0) gap_y = (area_h - std::min<std::int32_t>(area_h, rows * h)) / rows;
  pad->columns = u16(columns);
  pad->rows = u16(rows);
  pad->key_width = u16(w);
  pad->key_height = u16(h);
  pad->gap_x = u16(gap_x);
  pad->gap_y = u16(gap_y);
  pad->origin_x = u16(gap_x / 2);
  pad->origin_y = u16(gap_y / 2);
}

PadLayout plan_button_pad(WindowHandle window, std::uint16_t columns, std::uint16_t key_width,
                          std::uint16_t key_height, StringValue captions, std::uint16_t flags) {
  PadLayout pad{};
  PixelSize client = get_screen_size(window);
  TextGrid grid = get_text_grid();
  pad.left_margin = u16(grid.left_margin);
  pad.top_margin = u16(grid.top_margin);
  pad.bottom_margin = u16(grid.bottom_margin);
  pad.area_width = u16(client.width - grid.left_margin);
  pad.area_height = u16(client.height - grid.top_margin - grid.bottom_margin);
  StringValue list = captions;
  // Only the stripped list matters here; the colour itself is read again when the buttons are
  // built.
  parse_colour_switch(&list);
  pad.item_count = list_count(list, ',');
  pad.requested_columns = columns == 0 ? kPadAutomatic : columns;
  pad.requested_key_width =
      key_width == kPadAutomatic ? columns_to_pixels(static_cast<std::int16_t>(list_widest_item(list, ',', false) + 5))
                                 : key_width;
  pad.requested_key_height = key_height == kPadAutomatic ? rows_to_pixels(2) : key_height;
  // With fixed columns the rows are rounded up: 7 items in 3 columns need (7 + 2) / 3 = 3 rows.
  pad.requested_rows = pad.requested_columns == kPadAutomatic
                           ? kPadAutomatic
                           : u16((pad.item_count + pad.requested_columns - 1) / pad.requested_columns);
  pad.flags = flags;
  layout_button_pad(&pad);
  // The layout placed the origin relative to the usable area, so the margins turn it into a window
  // position.
  if (!(flags & pad_flag::no_left_margin)) pad.origin_x = u16(pad.origin_x + pad.left_margin);
  pad.origin_y = u16(pad.origin_y + pad.top_margin);
  return pad;
}

ResultCode build_button_pad(WindowHandle window, std::uint16_t columns, std::uint16_t key_width,
                            std::uint16_t key_height, StringValue captions, std::uint16_t first_id,
                            std::uint16_t flags) {
  if (ResultCode code = string_value_code(captions)) return code;
  StackMark mark = work_stack_mark();
  PadLayout pad = plan_button_pad(window, columns, key_width, key_height, captions, flags);
  StringValue list = captions;
  std::int16_t list_colour = parse_colour_switch(&list);
  StringValue suffix = sv("");
  // The list colour is appended to every item and read back through the item's own switch. Because
  // only the first switch counts, "No/#7" becomes "No/#7/#5" and keeps 7, while "Yes" becomes
  // "Yes/#5" and takes 5.
  if (list_colour != -1) suffix = string_value_format(16, "/#%d", list_colour);
  std::uint16_t column = 0, row = 0;
  std::uint32_t cursor = 0;
  StringValue item;
  for (std::uint16_t k = 1; k <= pad.item_count && list_item_next(list, ',', &cursor, &item); ++k) {
    // Each item's texts are released before the next one, so a long list does not pile up on the
    // work stack.
    StackMark item_mark = work_stack_mark();
    if (work_stack_concat(item, suffix) == 0) {
      StringValue caption = work_stack_top();
      std::int16_t colour = parse_colour_switch(&caption);
      bool picture = false;
      caption = resolve_button_picture(caption, &picture);
      // Computed in 32 bits, as the products can exceed the 16-bit fields they are made from.
      std::int32_t x = pad.origin_x + column * (pad.key_width + pad.gap_x);
      std::int32_t y = pad.origin_y + row * (pad.key_height + pad.gap_y);
      WindowHandle button = create_caption_button(window, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                                  static_cast<std::int16_t>(pad.key_width),
                                                  static_cast<std::int16_t>(pad.key_height), caption,
                                                  static_cast<std::uint16_t>(first_id + k - 1), colour, picture);
      if (button) apply_control_font(button, 0);
    }
    work_stack_release(item_mark);
    // The cell advances even when no button was made, so the remaining buttons keep the position
    // and id that belong to their place in the list.
    if (++column >= pad.columns) {
      column = 0;
      ++row;
    }
  }
  work_stack_release(mark);
  return 0;
}

ResultCode build_choice_buttons(WindowHandle window, StringValue captions, std::uint16_t first_id,
                                std::int16_t flags) {
  std::uint16_t pad_flags = flags == -1 ? 3 : static_cast<std::uint16_t>(flags);
  StringValue list = captions;
  parse_colour_switch(&list);
  // Counting after the switch is stripped keeps "/#5" from taking a column of its own. The layout
  // does not look at flag 8; it takes effect through this column count.
  std::uint16_t columns = (pad_flags & pad_flag::one_row) ? list_count(list, ',') : 1;
  return build_button_pad(window, columns, kPadAutomatic, kPadAutomatic, captions, first_id, pad_flags);
}
