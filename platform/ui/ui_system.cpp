// Start and end of the window system, metrics, system colours, the work
// area, the controls' default font and the clipboard.
#include <time.h>

#include <algorithm>
#include <cstring>

#include "platform/ui/ui_internal.h"

// Brings the window system up and down and answers queries about metrics, colours, fonts and the
// clipboard. ui_init opens gfx and the display, then fills the shared ui state with brushes,
// fonts, the window table and the standard classes; ui_shutdown releases these, with gfx last. The
// helpers at the end let controls fall back to the default font and talk to their parent by sent
// messages.
void ui_menus_reset();

namespace {

// The row number is the syscolour index, so rows must keep their order; ui_init makes one brush
// from each.
const GfxColour system_colours[syscolour::count] = {
    gfx_rgb(200, 200, 200),  // 0 scroll bar
    gfx_rgb(58, 110, 165),   // 1 desktop
    gfx_rgb(0, 120, 215),    // 2 active caption
    gfx_rgb(191, 205, 219),  // 3 inactive caption
    gfx_rgb(240, 240, 240),  // 4 menu
    gfx_rgb(255, 255, 255),  // 5 window
    gfx_rgb(100, 100, 100),  // 6 window frame
    gfx_rgb(0, 0, 0),        // 7 menu text
    gfx_rgb(0, 0, 0),        // 8 window text
    gfx_rgb(255, 255, 255),  // 9 caption text
    gfx_rgb(180, 180, 180),  // 10 active border
    gfx_rgb(244, 247, 252),  // 11 inactive border
    gfx_rgb(171, 171, 171),  // 12 app workspace
    gfx_rgb(0, 120, 215),    // 13 highlight
    gfx_rgb(255, 255, 255),  // 14 highlight text
    gfx_rgb(240, 240, 240),  // 15 button face
    gfx_rgb(160, 160, 160),  // 16 button shadow
    gfx_rgb(109, 109, 109),  // 17 gray text
    gfx_rgb(0, 0, 0),        // 18 button text
    gfx_rgb(67, 78, 84),     // 19 inactive caption text
    gfx_rgb(255, 255, 255),  // 20 button highlight
    gfx_rgb(105, 105, 105),  // 21 dark shadow
};

// Needs the system brushes to exist already. Only the two dialog classes get a background brush;
// for the others the default erase handling paints nothing.
void register_standard_classes() {
  GfxBrush face = ui.system_brushes[syscolour::button_face];
  ui_register_class(WindowClass{"STATIC", 0, ui_static_procedure, 0});
  ui_register_class(WindowClass{"BUTTON", cs::dbl_clks, ui_button_procedure, 0});
  ui_register_class(WindowClass{"EDIT", 0, ui_edit_procedure, 0});
  ui_register_class(WindowClass{"LISTBOX", cs::dbl_clks, ui_listbox_procedure, 0});
  ui_register_class(WindowClass{"#menu", 0, ui_menu_procedure, 0});
  ui_register_class(WindowClass{"#msgbox", 0, ui_message_box_procedure, face});
  ui_register_class(WindowClass{"#listdlg", 0, ui_list_dialog_procedure, face});
}

}  // namespace

// Fails when already running. The display opens after gfx, so a display failure has to close gfx
// again.
bool ui_init(const UiConfig& config) {
  if (ui.initialised) return false;
  if (!gfx_init(config.font_config)) return false;
  DisplayConfig display{config.display, config.width, config.height, config.title};
  if (!display_open(display)) {
    gfx_shutdown();
    return false;
  }
  // Wipes the state before anything is stored in it; a reset further down would lose the handles
  // created here.
  ui = UiState{};
  ui_driver_reset();
  ui_menus_reset();
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Monotonic time in milliseconds: 12 s and 345678901 ns give 12345.
  ui.start_ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec / 1000000);
  ui.desktop = gfx_create_pixels_dc(display_pixels(), display_width(), display_height(), display_stride());
  for (std::int32_t i = 0; i < syscolour::count; ++i) ui.system_brushes[i] = gfx_create_brush(system_colours[i]);
  ui.default_font = gfx_create_font(gfx_font_spec(16, 0, 400, "Liberation Sans"));
  ui.caption_font = gfx_create_font(gfx_font_spec(16, 0, 700, "Liberation Sans"));
  ui.initialised = true;
  ui.windows.reserve(8192);  // records stay in place while procedures hold them
  // Slot 0 is filled at once so that no window gets handle 0, which means no window.
  ui.windows.resize(1);
  register_standard_classes();
  // Marks the whole screen so that the first update covers all of it.
  ui_mark_screen_dirty(GfxRect{0, 0, display_width(), display_height()});
  return true;
}

// Windows go first, while brushes, fonts and the desktop dc still exist for their procedures. The
// state is wiped only after the handles in it have been deleted.
void ui_shutdown() {
  if (!ui.initialised) return;
  // Top-level windows from the top down; each takes its owned windows and children with it.
  for (int guard = 0; guard < 100000 && !ui.zorder.empty(); ++guard) ui_destroy_window(ui.zorder.back());
  ui.initialised = false;
  gfx_delete_dc(ui.desktop);
  for (GfxBrush b : ui.system_brushes) gfx_delete_brush(b);
  gfx_delete_font(ui.default_font);
  gfx_delete_font(ui.caption_font);
  ui = UiState{};
  ui_menus_reset();
  display_close();
  gfx_shutdown();
}

bool ui_is_initialised() { return ui.initialised; }

GfxRect ui_work_area() { return GfxRect{0, 0, display_width(), display_height()}; }

std::int32_t ui_system_metric(std::int32_t index) {
  GfxRect work = ui_work_area();
  switch (index) {
    case metric::cx_screen: return display_width();
    case metric::cy_screen: return display_height();
    case metric::cx_vscroll:
    case metric::cy_hscroll: return 17;
    case metric::cy_caption: return 24;
    case metric::cx_border:
    case metric::cy_border: return 1;
    case metric::cx_dlg_frame:
    case metric::cy_dlg_frame: return 3;
    case metric::cx_icon:
    case metric::cy_icon: return 32;
    case metric::cy_menu: return 20;
    case metric::cx_full_screen: return work.right - work.left;
    // The height left under a caption of 24: 768 gives 744.
    case metric::cy_full_screen: return work.bottom - work.top - 24;
    case metric::cx_frame:
    case metric::cy_frame: return 4;
    case metric::cx_double_click:
    case metric::cy_double_click: return 4;
    case metric::cx_edge:
    case metric::cy_edge: return 2;
    case metric::cx_maximised: return work.right - work.left;
    case metric::cy_maximised: return work.bottom - work.top;
    case metric::cy_touch_button: {
      std::int32_t screen = work.bottom - work.top;
      // Full size from 600 pixels of height, scaled below that and never under 24: 480 gives 35,
      // while 300 would give 22 and so becomes 24.
      return screen >= 600 ? 44 : std::max(24, screen * 44 / 600);
    }
    default: return 0;
  }
}

// An index outside the table gives black.
GfxColour ui_system_colour(std::int32_t index) {
  return index >= 0 && index < syscolour::count ? system_colours[index] : gfx_rgb(0, 0, 0);
}

GfxBrush ui_system_brush(std::int32_t index) {
  return index >= 0 && index < syscolour::count ? ui.system_brushes[index] : 0;
}

GfxFont ui_default_font() { return ui.default_font; }

// A null text or a length of zero or less empties the clipboard.
void ui_clipboard_set(const char* text, std::int32_t length) {
  ui.clipboard.assign(text ? text : "", text && length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::int32_t ui_clipboard_get(char* buffer, std::int32_t capacity) {
  if (!buffer || capacity <= 0) return 0;
  std::int32_t n = static_cast<std::int32_t>(ui.clipboard.size());
  // One byte is kept for the closing zero: 10 bytes of text in a buffer of 6 copy 5.
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(buffer, ui.clipboard.data(), static_cast<std::size_t>(n));
  buffer[n] = 0;
  return n;
}

// Accepts a null record, which gets the default font too.
GfxFont ui_control_font(const WindowRecord* record) {
  return record && record->font ? record->font : ui.default_font;
}

// The message is sent, not posted, so the parent's handler runs before this returns and may
// destroy the control. Callers should look up their record again before using it afterwards.
void ui_notify_parent(WindowHandle control, std::uint16_t code) {
  WindowRecord* r = ui_record(control);
  if (!r || !r->parent) return;
  ui_send_message(r->parent, msg::command, make_wparam(r->id, code), control);
}

// Returns 0 when there is no parent or the parent supplies no brush; the control then picks its
// own fill.
GfxBrush ui_control_colour(WindowHandle control, std::uint32_t message, GfxDc dc) {
  WindowRecord* r = ui_record(control);
  if (!r || !r->parent) return 0;
  return static_cast<GfxBrush>(ui_send_message(r->parent, message, dc, control));
}
