// The "LISTBOX" control: rows of Windows-1252 text with a current row, a row
// height, keyboard and mouse choice, the mouse wheel, a vertical scroll bar,
// and the notifications lbn::sel_change and lbn::dbl_clk to the parent (always
// sent). Unless lbs::no_integral_height is given, the box keeps a height of
// whole rows, so that its last row, scrolled into view, ends at the bottom edge
// and no blank part of a row shows below it.
#include <algorithm>
#include <cstring>

#include "platform/ui/ui_internal.h"

namespace {

// A height set by lb::set_item_height wins over the font's. The result is at least 1, which the
// divisions by it rely on.
std::int32_t row_height(const WindowRecord* r) {
  if (r->control.item_height > 0) return r->control.item_height;
  std::int32_t h = gfx_font_metrics(ui_control_font(r)).height;
  return h > 0 ? h : 16;
}

std::int32_t count(const WindowRecord* r) { return static_cast<std::int32_t>(r->control.rows.size()); }

// Counts whole rows: a client height of 100 with rows of 16 gives 6. A box lower than one row
// still counts as one, so a page is never empty.
std::int32_t visible_rows(WindowHandle window, const WindowRecord* r) {
  GfxRect client = ui_get_client_rect(window);
  return std::max(1, client.bottom / row_height(r));
}

// The range ends at the last row's index, not at the highest top row. With 20 rows and a page of 6
// it is 0 to 19, while set_top stops at 14.
void update_bar(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r || !(r->style & ws::vscroll)) return;
  std::int32_t page = visible_rows(window, r);
  ui_set_scroll_range(window, sb::vert, 0, std::max(0, count(r) - 1), true);
  ui_set_scroll_page(window, sb::vert, page);
  ui_set_scroll_pos(window, sb::vert, r->control.top, true);
}

// Shrinks the box to whole rows (never below one row).
void fit_whole_rows(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r || (r->style & lbs::no_integral_height)) return;
  std::int32_t h = row_height(r), client = ui_get_client_rect(window).bottom;
  // With a client height of 100 and rows of 16 the remainder 4 is taken off the outer height. If
  // the resize brings msg::size back here, the remainder is then 0 and the recursion ends.
  std::int32_t extra = client > h ? client % h : 0;
  if (extra == 0) return;
  GfxRect outer = r->rect;
  ui_set_window_pos(window, 0, 0, 0, outer.right - outer.left, outer.bottom - outer.top - extra,
                    swp::no_move | swp::no_zorder | swp::no_activate);
}

// The one way to scroll: callers may pass a row out of range, which is clamped so that the last
// page stays full. The bar is updated even when top stays, since the row count or page may have
// changed.
void set_top(WindowHandle window, std::int32_t top) {
  WindowRecord* r = ui_record(window);
  if (!r) return;
  std::int32_t most = std::max(0, count(r) - visible_rows(window, r));
  top = std::clamp(top, 0, most);
  if (top != r->control.top) {
    r->control.top = top;
    ui_invalidate(window, nullptr, true);
  }
  update_bar(window);
}

// Scrolls by the least needed. With a page of 6 and top 0, row 9 gives top 4 and becomes the last
// row shown.
void make_visible(WindowHandle window, std::int32_t row) {
  WindowRecord* r = ui_record(window);
  if (!r || row < 0) return;
  std::int32_t page = visible_rows(window, r);
  if (row < r->control.top) set_top(window, row);
  else if (row >= r->control.top + page) set_top(window, row - page + 1);
}

// Makes row current; notify sends lbn::sel_change when it changed.
void choose(WindowHandle window, std::int32_t row, bool notify) {
  WindowRecord* r = ui_record(window);
  if (!r) return;
  // In an empty list this gives -1, no current row. Rows past the end become the last one.
  if (row >= count(r)) row = count(r) - 1;
  if (row < -1) row = -1;
  bool changed = row != r->control.current;
  r->control.current = row;
  if (changed) ui_invalidate(window, nullptr, true);
  // Done even when the row was current already, since it may have been scrolled out of view.
  make_visible(window, row);
  // Comes last because the parent's handler may change or destroy the list; r is not used after
  // it.
  if (changed && notify) ui_notify_parent(window, lbn::sel_change);
}

std::int32_t row_at(const WindowRecord* r, LParam lparam) {
  std::int32_t y = lparam_y(lparam);
  // Tested before dividing, since -5 / 16 is 0 and would hit the top row. With top 4 and rows of
  // 16, a y of 35 gives row 6; the blank area below the last row gives -1.
  if (y < 0) return -1;
  std::int32_t row = r->control.top + y / row_height(r);
  return row < count(r) ? row : -1;
}

std::int32_t insert_row(WindowHandle window, std::int32_t at, const char* text) {
  WindowRecord* r = ui_record(window);
  if (!r) return lb::err;
  std::string row = text ? text : "";
  if (at < 0 || at > count(r)) at = count(r);
  // Sorting applies when the row would go to the end; an index inside the list is kept as given.
  // upper_bound puts a row after those equal to it, and the comparison is by character codes, so
  // capitals come before small letters.
  if ((r->style & lbs::sort) && at == count(r)) {
    at = static_cast<std::int32_t>(std::upper_bound(r->control.rows.begin(), r->control.rows.end(), row) - r->control.rows.begin());
  }
  r->control.rows.insert(r->control.rows.begin() + at, row);
  // Keeps the same text current: with row 3 current, an insertion at 2 makes it row 4. -1 stays,
  // because at is never negative.
  if (r->control.current >= at) ++r->control.current;
  ui_invalidate(window, nullptr, true);
  update_bar(window);
  return at;
}

void paint(WindowHandle window) {
  PaintInfo info;
  GfxDc dc = ui_begin_paint(window, &info);
  if (!dc) return;
  // Set before the parent is asked for its colours, so that this is the default and the parent's
  // handler can replace it in the context.
  gfx_set_text_colour(dc, ui_system_colour(ui_is_enabled(window) ? syscolour::window_text : syscolour::gray_text));
  GfxBrush brush = ui_control_colour(window, msg::ctl_colour_listbox, dc);
  // Looked up after the parent's message, which may have destroyed the window or moved the records
  // by growing the table. The paint begun above has to be ended either way.
  WindowRecord* r = ui_record(window);
  if (!r) {
    ui_end_paint(window, info);
    return;
  }
  GfxRect client = ui_get_client_rect(window);
  // Setting a dummy colour returns the one in force, the parent's or the default, which the rows
  // that are not current then use.
  GfxColour text_colour = gfx_set_text_colour(dc, 0);
  gfx_fill_rect(dc, client, brush ? gfx_brush_colour(brush) : ui_system_colour(syscolour::window));
  gfx_select_font(dc, ui_control_font(r));
  gfx_set_back_mode(dc, bk::transparent);
  std::int32_t h = row_height(r);
  bool focused = ui.focus == window;
  for (std::int32_t row = r->control.top; row < count(r); ++row) {
    std::int32_t y = (row - r->control.top) * h;
    // Stops at the first row starting below the client area, so a row cut by the bottom edge is
    // still drawn.
    if (y >= client.bottom) break;
    GfxRect band{0, y, client.right, y + h};
    const std::string& text = r->control.rows[static_cast<std::size_t>(row)];
    bool current = row == r->control.current;
    if (current) gfx_fill_rect(dc, band, ui_system_colour(syscolour::highlight));
    gfx_set_text_colour(dc, current ? ui_system_colour(syscolour::highlight_text) : text_colour);
    GfxRect box{band.left + 3, band.top, band.right - 2, band.bottom};
    gfx_draw_text(dc, text.data(), static_cast<std::int32_t>(text.size()), &box, dt::left | dt::vcenter | dt::single_line);
    // Drawn last, as the highlight fill would cover it.
    if (current && focused) gfx_focus_rect(dc, band);
  }
  ui_end_paint(window, info);
}

}  // namespace

LResult ui_listbox_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  WindowRecord* r = ui_record(window);
  if (!r) return 0;
  switch (message) {
    case msg::create:
      fit_whole_rows(window);
      update_bar(window);
      return 0;
    case msg::paint:
      paint(window);
      return 0;
    case msg::erase_background:
      // Reports the background as done, because paint fills the whole client area itself.
      return 1;
    case msg::size:
      fit_whole_rows(window);
      // A taller box can leave top too far down: with 20 rows, growing from 6 to 10 visible rows
      // moves top from 14 to 10.
      set_top(window, r->control.top);
      return 0;
    case msg::left_down: {
      ui_set_focus(window);
      // The focus change sends messages that may destroy this window, so the record is looked up
      // again.
      r = ui_record(window);
      if (!r) return 0;
      std::int32_t row = row_at(r, lparam);
      if (row >= 0) choose(window, row, true);
      return 0;
    }
    case msg::left_double: {
      std::int32_t row = row_at(r, lparam);
      if (row >= 0) {
        // The row becomes current before lbn::dbl_clk goes out, so a parent that asks for the
        // choice gets the row clicked.
        choose(window, row, true);
        ui_notify_parent(window, lbn::dbl_clk);
      }
      return 0;
    }
    case msg::key_down: {
      std::int32_t page = visible_rows(window, r), current = r->control.current, last = count(r) - 1;
      // An empty list has no row to move to, and the clamps below need last to be at least 0.
      if (last < 0) return 0;
      switch (wparam) {
        // With no current row (-1), both Up and Down start at row 0.
        case vk::up: choose(window, current <= 0 ? 0 : current - 1, true); break;
        case vk::down: choose(window, current < 0 ? 0 : std::min(last, current + 1), true); break;
        case vk::home: choose(window, 0, true); break;
        case vk::end: choose(window, last, true); break;
        // Paging keeps one row of overlap: with a page of 6 and row 10 current, it goes to 5 or,
        // downwards, to 15.
        case vk::prior: choose(window, std::max(0, current - page + 1), true); break;
        case vk::next: choose(window, std::min(last, std::max(0, current) + page - 1), true); break;
        default: break;
      }
      return 0;
    }
    case msg::mouse_wheel: {
      // Three rows a notch (120), away from the user scrolling up; the current row stays.
      std::int16_t delta = static_cast<std::int16_t>(high_word(wparam));
      // Multiplied before dividing, so that half a notch counts: 60 * 3 / 120 is 1, where 60 / 120
      // would already be 0.
      set_top(window, r->control.top - delta * 3 / 120);
      return 0;
    }
    case msg::vscroll: {
      std::int32_t page = visible_rows(window, r);
      switch (low_word(wparam)) {
        case sb::line_up: set_top(window, r->control.top - 1); break;
        case sb::line_down: set_top(window, r->control.top + 1); break;
        case sb::page_up: set_top(window, r->control.top - page); break;
        case sb::page_down: set_top(window, r->control.top + page); break;
        case sb::thumb_track:
        case sb::thumb_position: set_top(window, high_word(wparam)); break;
        case sb::top: set_top(window, 0); break;
        // One row past the end on purpose; set_top clamps it to the last full page.
        case sb::bottom: set_top(window, count(r)); break;
        default: break;
      }
      return 0;
    }
    case msg::set_focus:
    case msg::kill_focus:
    case msg::enable:
      // The focus rectangle and the text colour depend on these states.
      ui_invalidate(window, nullptr, true);
      return 0;
    case msg::set_font: {
      // The default procedure goes first, so that the row height measured below comes from the new
      // font, unless a fixed item height is set.
      LResult result = ui_default_procedure(window, message, wparam, lparam);
      ui_invalidate(window, nullptr, true);
      fit_whole_rows(window);
      update_bar(window);
      return result;
    }
    case lb::add_string:
      return insert_row(window, -1, reinterpret_cast<const char*>(lparam));
    case lb::insert_string:
      return insert_row(window, static_cast<std::int32_t>(static_cast<std::intptr_t>(wparam)), reinterpret_cast<const char*>(lparam));
    case lb::delete_string: {
      // Goes through a signed type so that a -1 passed as WParam is seen as negative and refused.
      std::int32_t row = static_cast<std::int32_t>(static_cast<std::intptr_t>(wparam));
      if (row < 0 || row >= count(r)) return lb::err;
      r->control.rows.erase(r->control.rows.begin() + row);
      // Deleting the current row leaves none, and the parent is not told. With row 5 current,
      // deleting row 2 makes it row 4, the same text.
      if (r->control.current == row) r->control.current = -1;
      else if (r->control.current > row) --r->control.current;
      // Pulls top back if the list has become too short for it, and updates the bar.
      set_top(window, r->control.top);
      ui_invalidate(window, nullptr, true);
      return count(r);
    }
    case lb::reset_content:
      r->control.rows.clear();
      r->control.current = -1;
      r->control.top = 0;
      ui_invalidate(window, nullptr, true);
      update_bar(window);
      return 0;
    case lb::set_cur_sel: {
      std::int32_t row = static_cast<std::int32_t>(static_cast<std::intptr_t>(wparam));
      // A row past the end fails and leaves the choice as it was. A negative row clears it, yet
      // also returns lb::err.
      if (row >= count(r)) return lb::err;
      choose(window, row, false);
      return row < 0 ? lb::err : row;
    }
    case lb::get_cur_sel:
      return r->control.current;
    case lb::get_text: {
      std::int32_t row = static_cast<std::int32_t>(wparam);
      char* out = reinterpret_cast<char*>(lparam);
      if (row < 0 || row >= count(r) || !out) return lb::err;
      const std::string& text = r->control.rows[static_cast<std::size_t>(row)];
      // The caller's buffer must hold the text and its final zero, one byte more than
      // lb::get_text_len reports.
      std::memcpy(out, text.data(), text.size());
      out[text.size()] = 0;
      return static_cast<LResult>(text.size());
    }
    case lb::get_text_len: {
      std::int32_t row = static_cast<std::int32_t>(wparam);
      if (row < 0 || row >= count(r)) return lb::err;
      return static_cast<LResult>(r->control.rows[static_cast<std::size_t>(row)].size());
    }
    case lb::get_count:
      return count(r);
    case lb::get_top_index:
      return r->control.top;
    case lb::set_top_index:
      set_top(window, static_cast<std::int32_t>(wparam));
      return 0;
    case lb::set_item_height:
      // The lower limit keeps row_height from falling back to the font: a request for 0 gives rows
      // of 1 pixel.
      r->control.item_height = std::clamp(static_cast<std::int32_t>(lparam), 1, 255);
      ui_invalidate(window, nullptr, true);
      fit_whole_rows(window);
      update_bar(window);
      return 0;
    case lb::get_item_height:
      return row_height(r);
    default:
      return ui_default_procedure(window, message, wparam, lparam);
  }
}
