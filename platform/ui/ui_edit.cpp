// The "EDIT" control: single and multi-line text entry with a caret and a
// selection, password, read-only, right-aligned, digits-only and upper-case
// styles, a text limit, Home/End/arrows/Backspace/Delete, Shift selection
// and the cut/copy/paste keys (Ctrl+X/C/V, Shift+Del, Ctrl+Ins, Shift+Ins).
// Positions are byte offsets into the Windows-1252 text; a line break is "\r\n".
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/ui_internal.h"

namespace {

// Edits text kept in the window record: ui_edit_procedure takes each message and passes keys,
// characters and mouse points to helpers that change the record's text, caret and anchor. The
// selection is the span between anchor and caret, in either order, and is empty when they are
// equal. Typing, pasting, cutting and deleting end in replace_selection, which filters and trims
// the input, splices it in and refreshes the view through changed_view. Line positions are not
// stored but split afresh from the text, so a line index is stale after an edit. Messages sent to
// the parent may destroy the window, hence the repeated ui_record lookups.
constexpr std::int32_t margin = 2;

struct Line {
  std::int32_t start, end;  // end excludes the line break
};

bool multiline(const WindowRecord* r) { return (r->style & es::multiline) != 0; }

// Splits at '\n' and drops a '\r' directly before it; a lone '\r' stays part of the line.
// "ab\r\ncd" gives {0,2} and {4,6}. The result has at least one entry, even for empty text, and
// callers rely on that when they clamp an index to size - 1.
std::vector<Line> lines_of(const std::string& text, bool multi) {
  std::vector<Line> lines;
  std::int32_t start = 0, n = static_cast<std::int32_t>(text.size());
  if (multi) {
    for (std::int32_t i = 0; i < n; ++i) {
      if (text[static_cast<std::size_t>(i)] == '\n') {
        // When i equals start, the byte before is either outside the text or the previous '\n', so
        // the i > start test also keeps the index from becoming -1.
        std::int32_t end = (i > start && text[static_cast<std::size_t>(i - 1)] == '\r') ? i - 1 : i;
        lines.push_back(Line{start, end});
        start = i + 1;
      }
    }
  }
  lines.push_back(Line{start, n});
  return lines;
}

std::int32_t line_of(const std::vector<Line>& lines, std::int32_t position) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (position <= lines[i].end) return static_cast<std::int32_t>(i);
  return static_cast<std::int32_t>(lines.size()) - 1;
}

// What is shown for a piece of text: stars for a password.
std::string shown(const WindowRecord* r, std::int32_t start, std::int32_t end) {
  // One star per byte keeps offsets into the stars equal to offsets into the real text.
  if (r->style & es::password) return std::string(static_cast<std::size_t>(std::max(0, end - start)), '*');
  return r->text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(std::max(0, end - start)));
}

// Measures what is drawn rather than what is stored, so caret, mouse hits and selection bands line
// up with a password's stars.
std::int32_t width_of(const WindowRecord* r, std::int32_t start, std::int32_t end) {
  std::string s = shown(r, start, end);
  return gfx_font_text_extent(ui_control_font(r), s.data(), static_cast<std::int32_t>(s.size())).width;
}

std::int32_t line_height(const WindowRecord* r) {
  std::int32_t h = gfx_font_metrics(ui_control_font(r)).height;
  // Callers divide by this height, so it must stay above zero even when the font reports none.
  return h > 0 ? h : 16;
}

// x of a line's first character in client coordinates (before scrolling).
std::int32_t line_x(const WindowRecord* r, const Line& line, std::int32_t client_width) {
  std::int32_t w = width_of(r, line.start, line.end);
  // The low two bits hold one alignment value rather than separate flags, so they are compared as
  // a whole.
  std::int32_t align = r->style & 3;
  // With a client width of 100 and text 30 wide, right alignment gives x = 68 and centring gives
  // 35. Single-line text that is too wide starts at the left margin instead, because scroll_x
  // counts from there.
  if (align == es::right && (multiline(r) || w <= client_width - 2 * margin)) return client_width - margin - w;
  if (align == es::center && w <= client_width - 2 * margin) return (client_width - w) / 2;
  return margin;
}

// The text position nearest to a client point.
std::int32_t hit(const WindowRecord* r, std::int32_t x, std::int32_t y, GfxRect client) {
  std::vector<Line> lines = lines_of(r->text, multiline(r));
  std::int32_t index = multiline(r) ? r->control.first_line + std::max(0, y - margin) / line_height(r) : 0;
  index = std::clamp(index, 0, static_cast<std::int32_t>(lines.size()) - 1);
  const Line& line = lines[static_cast<std::size_t>(index)];
  std::int32_t origin = line_x(r, line, client.right) - r->control.scroll_x;
  std::int32_t best = line.start, best_distance = 1 << 30;
  for (std::int32_t p = line.start; p <= line.end; ++p) {
    std::int32_t d = std::abs(origin + width_of(r, line.start, p) - x);
    if (d < best_distance) {
      best_distance = d;
      best = p;
    }
  }
  return best;
}

// Scrolls so that the caret is inside the client area.
void show_caret(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r) return;
  GfxRect client = ui_get_client_rect(window);
  std::vector<Line> lines = lines_of(r->text, multiline(r));
  std::int32_t index = line_of(lines, r->control.caret);
  const Line& line = lines[static_cast<std::size_t>(index)];
  if (multiline(r)) {
    // At least one line counts as visible, so a client area lower than one line still scrolls by
    // sensible steps.
    std::int32_t visible = std::max(1, (client.bottom - 2 * margin) / line_height(r));
    if (index < r->control.first_line) r->control.first_line = index;
    if (index >= r->control.first_line + visible) r->control.first_line = index - visible + 1;
    r->control.first_line = std::clamp(r->control.first_line, 0, std::max(0, static_cast<std::int32_t>(lines.size()) - 1));
  }
  std::int32_t x = line_x(r, line, client.right) + width_of(r, line.start, r->control.caret);
  std::int32_t view = client.right - 2 * margin;
  // Scrolls a quarter of the view further than needed, so that typing at the edge does not scroll
  // on each character. With client.right 100, view 96 and x 150, scroll_x becomes 76 and the caret
  // is drawn at 74.
  if (x - r->control.scroll_x > client.right - margin) r->control.scroll_x = x - client.right + margin + view / 4;
  if (x - r->control.scroll_x < margin) r->control.scroll_x = std::max(0, x - margin - view / 4);
  // Once single-line text fits again, for example after a deletion, an old scroll offset would
  // hide its beginning.
  if (width_of(r, line.start, line.end) <= view && !multiline(r)) r->control.scroll_x = 0;
  if (r->control.scroll_x < 0) r->control.scroll_x = 0;
}

// A multi-line edit with a vertical bar shows its first line and line count on it.
void update_bar(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r || !multiline(r) || !(r->style & ws::vscroll)) return;
  std::int32_t count = static_cast<std::int32_t>(lines_of(r->text, true).size());
  GfxRect client = ui_get_client_rect(window);
  // The range ends at count - 1, the same bound that msg::vscroll clamps first_line to, so the
  // last line can be scrolled up to the top.
  ui_set_scroll_range(window, sb::vert, 0, std::max(0, count - 1), true);
  ui_set_scroll_page(window, sb::vert, std::max(1, (client.bottom - 2 * margin) / line_height(r)));
  ui_set_scroll_pos(window, sb::vert, r->control.first_line, true);
}

// Common ending for changes of caret or text. show_caret must come first, because it may alter
// first_line, which update_bar then copies to the bar.
void changed_view(WindowHandle window) {
  show_caret(window);
  update_bar(window);
  ui_invalidate(window, nullptr, true);
}

// The anchor stays put while the caret moves, so Shift+Left places the caret before the anchor and
// the two must be sorted before use.
std::int32_t sel_start(const WindowRecord* r) { return std::min(r->control.anchor, r->control.caret); }
std::int32_t sel_end(const WindowRecord* r) { return std::max(r->control.anchor, r->control.caret); }

// Both offsets are used as indexes into the text by substr, replace and the line break tests, so
// they are brought back into 0..size before such use.
void clamp_positions(WindowRecord* r) {
  std::int32_t n = static_cast<std::int32_t>(r->text.size());
  r->control.anchor = std::clamp(r->control.anchor, 0, n);
  r->control.caret = std::clamp(r->control.caret, 0, n);
}

// Replaces the selection with text (filtered by the style and cut to the limit). True when anything changed.
bool replace_selection(WindowHandle window, const std::string& input, bool from_user) {
  WindowRecord* r = ui_record(window);
  if (!r) return false;
  clamp_positions(r);
  std::string text;
  for (char c : input) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // test for accented letters.
    unsigned char u = static_cast<unsigned char>(c);
    if (!multiline(r) && (c == '\r' || c == '\n')) continue;
    if (from_user && (r->style & es::number) && !(c >= '0' && c <= '9')) continue;
    // In Windows-1252 accented small letters lie 0x20 above their capitals, so 0xE9 becomes 0xC9.
    // 0xF7 is the division sign, and 0xFF is left alone because its capital is not 0x20 below it.
    if (r->style & es::uppercase) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      else if (u >= 0xE0 && u <= 0xFE && u != 0xF7) c = static_cast<char>(u - 0x20);
    }
    text += c;
  }
  std::int32_t start = sel_start(r), end = sel_end(r);
  // The selected bytes are about to go, so they count as free space: limit 10, length 8 and 3
  // selected give room for 5. The value is negative when the text already exceeds the limit, which
  // is why the resize below uses max.
  std::int32_t room = r->control.limit - (static_cast<std::int32_t>(r->text.size()) - (end - start));
  bool cut = false;
  if (static_cast<std::int32_t>(text.size()) > room) {
    text.resize(static_cast<std::size_t>(std::max(0, room)));
    cut = true;
  }
  if (cut && from_user) ui_notify_parent(window, en::max_text);
  // The parent's handler for max_text may have destroyed the window, so the old pointer cannot be
  // used.
  r = ui_record(window);
  if (!r) return false;
  if (text.empty() && start == end) return false;
  r->text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), text);
  // Collapses the selection behind the inserted text. This has to precede changed_view, which
  // scrolls to the caret.
  r->control.caret = r->control.anchor = start + static_cast<std::int32_t>(text.size());
  changed_view(window);
  // Sent last, so the parent's handler finds the new text and caret in place and the record is not
  // touched after it returns.
  if (from_user) ui_notify_parent(window, en::change);
  return true;
}

// An empty selection leaves the clipboard as it was, and password text is not handed out at all.
void copy_selection(const WindowRecord* r) {
  if (r->style & es::password) return;
  std::int32_t start = sel_start(r), end = sel_end(r);
  if (start < end) ui_clipboard_set(r->text.data() + start, end - start);
}

void paste(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r || (r->style & es::read_only)) return;
  char buffer[4096];
  std::int32_t n = ui_clipboard_get(buffer, sizeof buffer);
  replace_selection(window, std::string(buffer, static_cast<std::size_t>(n)), true);
}

void cut(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  // A password edit refuses the whole cut: copy_selection would copy nothing, and the deletion
  // would then lose the text.
  if (!r || (r->style & es::read_only) || (r->style & es::password)) return;
  copy_selection(r);
  replace_selection(window, std::string(), true);
}

// Deletes one character before (backward) or after the caret when nothing is selected.
void delete_character(WindowHandle window, bool backward) {
  WindowRecord* r = ui_record(window);
  if (!r || (r->style & es::read_only)) return;
  clamp_positions(r);
  if (r->control.anchor == r->control.caret) {
    std::int32_t p = r->control.caret, n = static_cast<std::int32_t>(r->text.size());
    if (backward) {
      if (p == 0) return;
      // A line break goes as a whole. In "ab\r\ncd" Backspace at 4 sets the anchor to 2, so no
      // lone '\r' remains.
      bool pair = p >= 2 && r->text[static_cast<std::size_t>(p - 1)] == '\n' && r->text[static_cast<std::size_t>(p - 2)] == '\r';
      r->control.anchor = p - (pair ? 2 : 1);
    } else {
      if (p >= n) return;
      bool pair = p + 1 < n && r->text[static_cast<std::size_t>(p)] == '\r' && r->text[static_cast<std::size_t>(p + 1)] == '\n';
      r->control.anchor = p + (pair ? 2 : 1);
    }
  }
  replace_selection(window, std::string(), true);
}

// With extend the anchor stays and the selection follows the caret; without it the selection
// collapses. The position is clamped, but stepping over both bytes of a line break is left to the
// caller.
void move_caret(WindowHandle window, std::int32_t position, bool extend) {
  WindowRecord* r = ui_record(window);
  if (!r) return;
  r->control.caret = std::clamp(position, 0, static_cast<std::int32_t>(r->text.size()));
  if (!extend) r->control.anchor = r->control.caret;
  changed_view(window);
}

void key_down(WindowHandle window, std::uint16_t key) {
  WindowRecord* r = ui_record(window);
  if (!r) return;
  clamp_positions(r);
  bool shift = ui_key_down(vk::shift), ctrl = ui_key_down(vk::control);
  std::vector<Line> lines = lines_of(r->text, multiline(r));
  std::int32_t index = line_of(lines, r->control.caret);
  const Line& line = lines[static_cast<std::size_t>(index)];
  std::int32_t caret = r->control.caret;
  GfxRect client = ui_get_client_rect(window);
  // Moves to another line at the offset closest to the caret's present x. Both sides are measured
  // without scroll_x, so it cancels out. The x is not remembered between key presses: after
  // passing through a short line the caret goes on from that line's end.
  auto to_line = [&](std::int32_t target) {
    target = std::clamp(target, 0, static_cast<std::int32_t>(lines.size()) - 1);
    std::int32_t x = line_x(r, line, client.right) + width_of(r, line.start, caret);
    const Line& to = lines[static_cast<std::size_t>(target)];
    std::int32_t best = to.start, distance = 1 << 30;
    for (std::int32_t p = to.start; p <= to.end; ++p) {
      std::int32_t d = std::abs(line_x(r, to, client.right) + width_of(r, to.start, p) - x);
      if (d < distance) {
        distance = d;
        best = p;
      }
    }
    move_caret(window, best, shift);
  };
  switch (key) {
    case vk::left:
      // Without Shift, a selection collapses to its left edge and the caret takes no further step;
      // Right does the same with the right edge.
      if (!shift && r->control.anchor != caret) move_caret(window, sel_start(r), false);
      else if (caret > 0) {
        bool pair = caret >= 2 && r->text[static_cast<std::size_t>(caret - 1)] == '\n' && r->text[static_cast<std::size_t>(caret - 2)] == '\r';
        move_caret(window, caret - (pair ? 2 : 1), shift);
      } else move_caret(window, 0, shift);
      break;
    case vk::right: {
      std::int32_t n = static_cast<std::int32_t>(r->text.size());
      if (!shift && r->control.anchor != caret) move_caret(window, sel_end(r), false);
      else if (caret < n) {
        bool pair = caret + 1 < n && r->text[static_cast<std::size_t>(caret)] == '\r' && r->text[static_cast<std::size_t>(caret + 1)] == '\n';
        move_caret(window, caret + (pair ? 2 : 1), shift);
      } else move_caret(window, n, shift);
      break;
    }
    case vk::home:
      move_caret(window, ctrl ? 0 : line.start, shift);
      break;
    case vk::end:
      move_caret(window, ctrl ? static_cast<std::int32_t>(r->text.size()) : line.end, shift);
      break;
    case vk::up:
      if (multiline(r)) to_line(index - 1);
      break;
    case vk::down:
      if (multiline(r)) to_line(index + 1);
      break;
    case vk::prior:
    case vk::next:
      if (multiline(r)) {
        std::int32_t page = std::max(1, (client.bottom - 2 * margin) / line_height(r));
        to_line(key == vk::prior ? index - page : index + page);
      }
      break;
    case vk::del:
      if (shift) cut(window);
      else delete_character(window, false);
      break;
    case vk::insert:
      // Copying is allowed in a read-only edit, so no style test is needed here; paste and cut
      // make their own.
      if (ctrl) copy_selection(r);
      else if (shift) paste(window);
      break;
    default:
      break;
  }
}

// Handles control codes before the read-only test near the end, because select-all and copy must
// also work in a read-only edit. Paste, cut and delete test the style themselves, and Enter does
// so in its own case.
void character(WindowHandle window, std::uint8_t ch) {
  WindowRecord* r = ui_record(window);
  if (!r) return;
  switch (ch) {
    case 1:  // Ctrl+A
      r->control.anchor = 0;
      r->control.caret = static_cast<std::int32_t>(r->text.size());
      changed_view(window);
      return;
    case 3: copy_selection(r); return;  // Ctrl+C
    case 22: paste(window); return;      // Ctrl+V
    case 24: cut(window); return;        // Ctrl+X
    case 8: delete_character(window, true); return;
    case 13:
      if (multiline(r) && !(r->style & es::read_only)) replace_selection(window, "\r\n", true);
      return;
    default:
      break;
  }
  // Drops the remaining control codes and 127. Bytes from 128 up are Windows-1252 characters and
  // pass.
  if (ch < 32 || ch == 127 || (r->style & es::read_only)) return;
  replace_selection(window, std::string(1, static_cast<char>(ch)), true);
}

void paint(WindowHandle window) {
  PaintInfo info;
  GfxDc dc = ui_begin_paint(window, &info);
  if (!dc) return;
  WindowRecord* r = ui_record(window);
  GfxRect client = ui_get_client_rect(window);
  bool read_only = (r->style & es::read_only) || !ui_is_enabled(window);
  gfx_set_text_colour(dc, ui_system_colour(ui_is_enabled(window) ? syscolour::window_text : syscolour::gray_text));
  gfx_set_back_colour(dc, ui_system_colour(read_only ? syscolour::button_face : syscolour::window));
  // The default colours are set on the DC before this call, so that whoever answers the colour
  // message can override them. A returned brush supplies the background.
  GfxBrush brush = ui_control_colour(window, read_only ? msg::ctl_colour_static : msg::ctl_colour_edit, dc);
  r = ui_record(window);
  if (!r) {
    ui_end_paint(window, info);
    return;
  }
  // The setter returns the previous colour, so this pair of calls reads the colour now in force,
  // which is needed again after a highlighted part has been drawn.
  GfxColour text_colour = gfx_set_text_colour(dc, 0);
  gfx_set_text_colour(dc, text_colour);
  gfx_fill_rect(dc, client, brush ? gfx_brush_colour(brush) : ui_system_colour(read_only ? syscolour::button_face : syscolour::window));
  gfx_select_font(dc, ui_control_font(r));
  gfx_set_back_mode(dc, bk::transparent);
  clamp_positions(r);
  std::vector<Line> lines = lines_of(r->text, multiline(r));
  std::int32_t h = line_height(r);
  std::int32_t first = multiline(r) ? r->control.first_line : 0;
  bool focused = ui.focus == window;
  std::int32_t s = sel_start(r), e = sel_end(r);
  // Single-line text is centred vertically: a client height of 20 and a line height of 16 give y =
  // 2.
  std::int32_t y0 = multiline(r) ? margin : (client.bottom - h) / 2;
  for (std::int32_t i = first; i < static_cast<std::int32_t>(lines.size()); ++i) {
    std::int32_t y = y0 + (i - first) * h;
    if (y > client.bottom) break;
    const Line& line = lines[static_cast<std::size_t>(i)];
    std::int32_t x = line_x(r, line, client.right) - r->control.scroll_x;
    std::string text = shown(r, line.start, line.end);
    gfx_text_out(dc, x, y, text.data(), static_cast<std::int32_t>(text.size()));
    // Cuts the selection down to this line. Selection 1..5 in "ab\r\ncd" gives 1..2 on the first
    // line and 4..5 on the second; without overlap a is not below b and nothing is drawn.
    std::int32_t a = std::max(s, line.start), b = std::min(e, line.end);
    // The whole line has already been drawn plainly; the band and the selected part are painted
    // over it, in a focused control only.
    if (focused && a < b) {
      std::int32_t xa = x + width_of(r, line.start, a), xb = x + width_of(r, line.start, b);
      GfxRect band{xa, y, xb, y + h};
      gfx_fill_rect(dc, band, ui_system_colour(syscolour::highlight));
      gfx_set_text_colour(dc, ui_system_colour(syscolour::highlight_text));
      std::string part = shown(r, a, b);
      gfx_text_out(dc, xa, y, part.data(), static_cast<std::int32_t>(part.size()));
      gfx_set_text_colour(dc, text_colour);
    }
    // The caret is a one-pixel bar painted with the text, so it moves on screen only when the
    // window is invalidated.
    if (focused && r->control.caret >= line.start && r->control.caret <= line.end && line_of(lines, r->control.caret) == i) {
      std::int32_t cx = x + width_of(r, line.start, r->control.caret);
      gfx_fill_rect(dc, GfxRect{cx, y, cx + 1, y + h}, ui_system_colour(syscolour::window_text));
    }
  }
  ui_end_paint(window, info);
}

}  // namespace

LResult ui_edit_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  WindowRecord* r = ui_record(window);
  if (!r) return 0;
  switch (message) {
    case msg::paint:
      paint(window);
      return 0;
    case msg::erase_background:
      // Reports the background as handled, because paint fills the whole client area itself.
      return 1;
    case msg::character:
      character(window, static_cast<std::uint8_t>(wparam));
      return 0;
    case msg::key_down:
      key_down(window, static_cast<std::uint16_t>(wparam));
      return 0;
    case msg::left_down:
    case msg::left_double: {
      // Changing the focus sends messages whose handlers may destroy this window, so the record is
      // fetched again before the hit test.
      ui_set_focus(window);
      r = ui_record(window);
      if (!r) return 0;
      std::int32_t p = hit(r, lparam_x(lparam), lparam_y(lparam), ui_get_client_rect(window));
      // A double click selects the whole text, not a word.
      if (message == msg::left_double) {
        r->control.anchor = 0;
        r->control.caret = static_cast<std::int32_t>(r->text.size());
        changed_view(window);
        return 0;
      }
      move_caret(window, p, ui_key_down(vk::shift));
      r = ui_record(window);
      if (!r) return 0;
      // While this flag is set, mouse moves extend the selection from the anchor. The capture
      // keeps them coming when the pointer leaves the control.
      r->control.mouse_selecting = true;
      ui_set_capture(window);
      return 0;
    }
    case msg::mouse_move:
      if (r->control.mouse_selecting)
        move_caret(window, hit(r, lparam_x(lparam), lparam_y(lparam), ui_get_client_rect(window)), true);
      return 0;
    case msg::left_up:
      if (r->control.mouse_selecting) {
        // Cleared before the release, because ui_release_capture sends capture_changed back to
        // this window.
        r->control.mouse_selecting = false;
        ui_release_capture();
      }
      return 0;
    case msg::capture_changed:
      if (static_cast<WindowHandle>(lparam) != window) r->control.mouse_selecting = false;
      return 0;
    case msg::set_focus:
      // Caret and selection are drawn only with the focus, so gaining or losing it needs a
      // repaint.
      ui_invalidate(window, nullptr, true);
      ui_notify_parent(window, en::set_focus);
      return 0;
    case msg::kill_focus:
      ui_invalidate(window, nullptr, true);
      ui_notify_parent(window, en::kill_focus);
      return 0;
    case msg::set_text: {
      LResult result = ui_default_procedure(window, message, wparam, lparam);
      if ((r = ui_record(window)) != nullptr) {
        // Old offsets could lie beyond the new text, so caret, selection and scrolling restart at
        // the beginning.
        r->control.anchor = r->control.caret = 0;
        r->control.scroll_x = 0;
        r->control.first_line = 0;
        update_bar(window);
        ui_invalidate(window, nullptr, true);
      }
      return result;
    }
    case msg::set_font:
    case msg::enable: {
      LResult result = ui_default_procedure(window, message, wparam, lparam);
      ui_invalidate(window, nullptr, true);
      return result;
    }
    case msg::size:
      changed_view(window);
      return 0;
    case msg::cut: cut(window); return 0;
    case msg::copy: copy_selection(r); return 0;
    case msg::paste: paste(window); return 0;
    case msg::clear:
      if (!(r->style & es::read_only)) replace_selection(window, std::string(), true);
      return 0;
    case em::get_sel: {
      clamp_positions(r);
      std::uint32_t start = static_cast<std::uint32_t>(sel_start(r)), end = static_cast<std::uint32_t>(sel_end(r));
      if (wparam) *reinterpret_cast<std::uint32_t*>(wparam) = start;
      if (lparam) *reinterpret_cast<std::uint32_t*>(lparam) = end;
      // Packs the start into the low and the end into the high 16 bits: 3 and 7 give 0x70003.
      // Offsets above 0xFFFF are complete only through the two optional pointers.
      return static_cast<LResult>(start | (end << 16));
    }
    case em::set_sel: {
      std::int32_t n = static_cast<std::int32_t>(r->text.size());
      std::int32_t start = static_cast<std::int32_t>(static_cast<std::intptr_t>(wparam));
      std::int32_t end = static_cast<std::int32_t>(lparam);
      if (start < 0) {
        r->control.anchor = r->control.caret;  // no selection
      } else {
        // A negative or too large end means the end of the text, so 0 and -1 select everything.
        // The caret goes to end and may thus lie before the anchor.
        if (end < 0 || end > n) end = n;
        r->control.anchor = std::min(start, n);
        r->control.caret = end;
      }
      changed_view(window);
      return 0;
    }
    case em::replace_sel: {
      const char* text = reinterpret_cast<const char*>(lparam);
      // A null pointer counts as empty text and so deletes the selection.
      replace_selection(window, text ? std::string(text) : std::string(), false);
      return 0;
    }
    case em::limit_text:
      // Zero or an oversized value selects the maximum of 0xFFFF. Text already longer than the new
      // limit is not shortened here.
      r->control.limit = wparam == 0 || wparam > 0xFFFF ? 0xFFFF : static_cast<std::int32_t>(wparam);
      return 0;
    case em::get_limit_text:
      return r->control.limit;
    case em::set_read_only:
      if (wparam) r->style |= es::read_only;
      else r->style &= ~es::read_only;
      ui_invalidate(window, nullptr, true);
      return 1;
    case em::get_line_count:
      return static_cast<LResult>(lines_of(r->text, multiline(r)).size());
    case em::get_caret:
      return r->control.caret;
    case msg::vscroll:
      if (multiline(r)) {
        std::int32_t count = static_cast<std::int32_t>(lines_of(r->text, true).size());
        std::int32_t page = std::max(1, (ui_get_client_rect(window).bottom - 2 * margin) / line_height(r));
        std::int32_t first = r->control.first_line;
        switch (low_word(wparam)) {
          case sb::line_up: first -= 1; break;
          case sb::line_down: first += 1; break;
          case sb::page_up: first -= page; break;
          case sb::page_down: first += page; break;
          case sb::thumb_track:
          case sb::thumb_position: first = high_word(wparam); break;
          case sb::top: first = 0; break;
          case sb::bottom: first = count - 1; break;
          default: break;
        }
        // Scrolls without changed_view, since show_caret would pull the view straight back to the
        // caret's line.
        r->control.first_line = std::clamp(first, 0, std::max(0, count - 1));
        update_bar(window);
        ui_invalidate(window, nullptr, true);
      }
      return 0;
    default:
      return ui_default_procedure(window, message, wparam, lparam);
  }
}
