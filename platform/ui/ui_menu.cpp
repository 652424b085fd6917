// Pop-up menus: a list of captions shown at a position in a top-most window
// and tracked in a modal loop: the mouse highlights and a release on an item
// chooses it, a press outside or Esc dismisses, Up/Down/Home/End move the
// highlight and Enter chooses. The menu never takes the keyboard focus.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/ui_internal.h"

namespace {

// Keeps pop-up menus in a table indexed by handle and runs one at a time as a modal window.
// ui_track_popup_menu sizes and places the window, points the shared tracking pointer at a record
// on its own stack and enters ui_modal_loop. While the loop runs, the window procedure and the key
// filter end it through finish, which stores an item index and sets the flag the loop watches. The
// highlighted row lives in the window's own record, where mouse, keys and painting all find it. A
// menu needs at least one item before it can be tracked and cannot be destroyed while it is.
struct MenuItem {
  std::uint32_t id;
  std::string caption;
};

struct MenuRecord {
  bool used = false;
  std::vector<MenuItem> items;
};

struct Tracking {
  WindowHandle window = 0;
  MenuRecord* menu = nullptr;
  // An index into the menu's items, not an id; -1 means dismissed, and it stays so if the window
  // disappears during the loop.
  std::int32_t chosen = -1;
  bool done = false;
};

// Slot 0 is a placeholder, so that handle 0 can mean "no menu".
std::vector<MenuRecord> menus(1);
// Set only while a menu is tracked; it also blocks a second tracking run and the destruction of
// the tracked menu.
Tracking* tracking = nullptr;
constexpr std::int32_t pad = 3;

// Hit testing, painting, window sizing and ui_menu_item_rect all use this height, so a change here
// keeps them in step.
std::int32_t item_height() { return gfx_font_metrics(ui_default_font()).height + 8; }

MenuRecord* menu_of(MenuHandle menu) {
  return menu && menu < menus.size() && menus[menu].used ? &menus[menu] : nullptr;
}

std::int32_t item_at(LParam lparam) {
  if (!tracking) return -1;
  std::int32_t x = lparam_x(lparam), y = lparam_y(lparam) - pad;
  GfxRect client = ui_get_client_rect(tracking->window);
  // Negative y has to be refused before the division, which truncates towards zero and would turn
  // the top padding into item 0. With 24-pixel items, a client y of 30 gives (30 - 3) / 24 = 1.
  if (x < 0 || x >= client.right || y < 0) return -1;
  std::int32_t index = y / item_height();
  return index < static_cast<std::int32_t>(tracking->menu->items.size()) ? index : -1;
}

void highlight(std::int32_t index) {
  WindowRecord* r = ui_record(tracking ? tracking->window : 0);
  // Moving the mouse within one row causes no repaint; an index of -1 removes the highlight.
  if (!r || r->control.highlight == index) return;
  r->control.highlight = index;
  ui_invalidate(tracking->window, nullptr, true);
}

void finish(std::int32_t index) {
  tracking->chosen = index;
  tracking->done = true;
}

// Menu keys while tracking; every key is taken by the menu.
void menu_key(std::uint16_t key) {
  WindowRecord* r = ui_record(tracking->window);
  std::int32_t n = static_cast<std::int32_t>(tracking->menu->items.size());
  std::int32_t h = r ? r->control.highlight : -1;
  switch (key) {
    case vk::escape: finish(-1); break;
    case vk::enter:
      // With nothing highlighted Enter is swallowed and the menu stays open.
      if (h >= 0) finish(h);
      break;
    // Wraps at the ends: with three items, Up from 0 or from no highlight goes to 2, and Down from
    // 2 or from no highlight goes to 0.
    case vk::up: highlight(h <= 0 ? n - 1 : h - 1); break;
    case vk::down: highlight(h < 0 || h >= n - 1 ? 0 : h + 1); break;
    case vk::home: highlight(0); break;
    case vk::end: highlight(n - 1); break;
    default: break;
  }
}

// Every key goes to the menu: key downs move or choose, the rest of the keyboard is swallowed.
bool menu_filter(const Message& m, void*) {
  if (m.message == msg::key_down) {
    menu_key(static_cast<std::uint16_t>(m.wparam));
    return true;
  }
  // The focus stays with another window, so these must be stopped here or they would be dispatched
  // to it. Mouse and paint messages pass on to normal dispatch.
  return m.message == msg::key_up || m.message == msg::character;
}

}  // namespace

LResult ui_menu_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  WindowRecord* r = ui_record(window);
  if (!r) return 0;
  // False during creation and destruction of the window, because tracking is set after the one and
  // cleared before the other.
  bool mine = tracking && tracking->window == window;
  switch (message) {
    case msg::paint: {
      PaintInfo info;
      GfxDc dc = ui_begin_paint(window, &info);
      if (dc && mine) {
        GfxRect client = ui_get_client_rect(window);
        gfx_fill_rect(dc, client, gfx_rgb(242, 242, 242));
        gfx_select_font(dc, ui_default_font());
        gfx_set_back_mode(dc, bk::transparent);
        std::int32_t h = item_height();
        for (std::size_t i = 0; i < tracking->menu->items.size(); ++i) {
          // Must match item_at: with 24-pixel items row 1 spans y 27 to 51.
          GfxRect row{pad, pad + static_cast<std::int32_t>(i) * h, client.right - pad, pad + static_cast<std::int32_t>(i + 1) * h};
          bool lit = static_cast<std::int32_t>(i) == r->control.highlight;
          if (lit) gfx_fill_rect(dc, row, ui_system_colour(syscolour::highlight));
          gfx_set_text_colour(dc, ui_system_colour(lit ? syscolour::highlight_text : syscolour::window_text));
          GfxRect text{row.left + 20, row.top, row.right - 8, row.bottom};
          const std::string& caption = tracking->menu->items[i].caption;
          gfx_draw_text(dc, caption.data(), static_cast<std::int32_t>(caption.size()), &text, dt::left | dt::vcenter | dt::single_line);
        }
      }
      ui_end_paint(window, info);
      return 0;
    }
    case msg::mouse_move:
      if (mine) highlight(item_at(lparam));
      return 0;
    case msg::left_down:
    case msg::right_down:
      if (mine && item_at(lparam) < 0) {
        GfxRect client = ui_get_client_rect(window);
        // A press on the padding hits no item but lies inside the client area, so it does not
        // dismiss. Presses outside arrive here because the menu holds the capture.
        if (!gfx_rect_contains(client, lparam_x(lparam), lparam_y(lparam))) finish(-1);
      }
      return 0;
    case msg::left_up:
    case msg::right_up:
      if (mine) {
        std::int32_t index = item_at(lparam);
        // A release away from the items is ignored and leaves the menu open.
        if (index >= 0) finish(index);
      }
      return 0;
    case msg::capture_changed:
      // Another window taking the capture dismisses the menu, since presses outside would no
      // longer reach it.
      if (mine && static_cast<WindowHandle>(lparam) != window) finish(-1);
      return 0;
    default:
      return ui_default_procedure(window, message, wparam, lparam);
  }
}

MenuHandle ui_create_popup_menu() {
  // Reuses the lowest free slot before growing the table, so a destroyed menu's handle can later
  // name a different menu.
  for (std::size_t i = 1; i < menus.size(); ++i)
    if (!menus[i].used) {
      menus[i] = MenuRecord{};
      menus[i].used = true;
      return static_cast<MenuHandle>(i);
    }
  // The highest handle given out is 0xFFFE; beyond that creation fails with 0.
  if (menus.size() >= 0xFFFF) return 0;
  menus.emplace_back();
  menus.back().used = true;
  return static_cast<MenuHandle>(menus.size() - 1);
}

bool ui_append_menu(MenuHandle menu, std::uint32_t id, const char* caption) {
  MenuRecord* m = menu_of(menu);
  if (!m) return false;
  m->items.push_back(MenuItem{id, caption ? caption : ""});
  return true;
}

std::int32_t ui_menu_item_count(MenuHandle menu) {
  MenuRecord* m = menu_of(menu);
  return m ? static_cast<std::int32_t>(m->items.size()) : 0;
}

bool ui_destroy_menu(MenuHandle menu) {
  MenuRecord* m = menu_of(menu);
  // The tracking loop still uses the record, so a tracked menu is refused.
  if (!m || (tracking && tracking->menu == m)) return false;
  *m = MenuRecord{};
  return true;
}

std::int32_t ui_track_popup_menu(MenuHandle menu, std::uint32_t flags, std::int32_t x, std::int32_t y,
                                 WindowHandle owner) {
  MenuRecord* m = menu_of(menu);
  // Returns 0 on refusal, dismissal or quit. Otherwise it returns the id with return_cmd, so ids
  // used that way should not be 0, or 1 after posting the command.
  if (!ui.initialised || !m || m->items.empty() || tracking) return 0;
  GfxDc probe = gfx_create_memory_dc(1, 1);
  gfx_select_font(probe, ui_default_font());
  std::int32_t width = 120;
  for (const MenuItem& item : m->items)
    width = std::max(width, gfx_text_extent(probe, item.caption.data(), static_cast<std::int32_t>(item.caption.size())).width + 48);
  gfx_delete_dc(probe);
  // Three 24-pixel items give 72 + 6 = 78, and 80 with the border.
  std::int32_t height = static_cast<std::int32_t>(m->items.size()) * item_height() + 2 * pad;
  width += 2;
  height += 2;  // the border
  if (flags & tpm::right_align) x -= width;
  else if (flags & tpm::center_align) x -= width / 2;
  if (flags & tpm::bottom_align) y -= height;
  else if (flags & tpm::vcenter_align) y -= height / 2;
  GfxRect work = ui_work_area();
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires; a menu wider than the work area starts at its left edge.
  x = std::clamp(x, work.left, std::max(work.left, work.right - width));
  y = std::clamp(y, work.top, std::max(work.top, work.bottom - height));
  WindowHandle window = ui_create_window(ws_ex::topmost, "#menu", "", ws::popup | ws::border, x, y, width, height,
                                         ui_get_top_level(owner), 0, nullptr);
  if (!window) return 0;
  Tracking state;
  state.window = window;
  state.menu = m;
  tracking = &state;
  ui_record(window)->control.menu = menu;
  ui_show_window(window, show::no_activate);
  ui_bring_to_top(window);
  ui_set_capture(window);
  bool quit = !ui_modal_loop(&state.done, window, menu_filter, nullptr);
  // Cleared before the window is destroyed, so that messages sent by the teardown no longer count
  // as menu input.
  tracking = nullptr;
  if (ui_get_capture() == window) {
    ui.capture = 0;
  }
  if (ui_is_window(window)) ui_destroy_window(window);
  if (quit || state.chosen < 0) return 0;
  std::uint32_t id = m->items[static_cast<std::size_t>(state.chosen)].id;
  if (flags & tpm::return_cmd) return static_cast<std::int32_t>(id);
  // Only the low 16 bits of the id travel: 0x12345 arrives as 0x2345. The message is posted, so
  // the owner handles it after this call returns.
  if (ui_is_window(owner)) ui_post_message(owner, msg::command, make_wparam(static_cast<std::uint16_t>(id), 0), 0);
  return 1;
}

WindowHandle ui_tracked_menu_window() { return tracking ? tracking->window : 0; }

// Screen rectangle of the tracked menu's item with that caption; false when there is none.
bool ui_menu_item_rect(const char* caption, GfxRect* rect) {
  if (!tracking || !caption) return false;
  GfxPoint origin = ui_client_origin_on_screen(tracking->window);
  GfxRect client = ui_get_client_rect(tracking->window);
  for (std::size_t i = 0; i < tracking->menu->items.size(); ++i) {
    // With duplicate captions the first one wins; rect is left untouched when nothing matches.
    if (tracking->menu->items[i].caption != caption) continue;
    std::int32_t top = origin.y + pad + static_cast<std::int32_t>(i) * item_height();
    *rect = GfxRect{origin.x, top, origin.x + client.right, top + item_height()};
    return true;
  }
  return false;
}

void ui_menus_reset() {
  menus.clear();
  menus.resize(1);
  tracking = nullptr;
}
