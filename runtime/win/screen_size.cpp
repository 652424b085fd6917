/*
 * Answers how much room windows have and how large a window must be around a given client area,
 * with one fixed size in g_fixed switching both answers away from the desktop.
 */
#include "runtime/win/screen_size.h"

#include "platform/ui/ui.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_kind.h"

namespace {
PixelSize g_fixed{0, 0};

// Clamps instead of wrapping: -5 gives 0, not 65531.
std::uint16_t u16(std::int32_t v) { return static_cast<std::uint16_t>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v)); }
}  // namespace

PixelSize get_screen_size(WindowHandle window) {
  if (window) {
    GfxRect r = ui_get_client_rect(window);
    return PixelSize{u16(r.right - r.left), u16(r.bottom - r.top)};
  }
  // The height alone tells whether a fixed size is set; a width with height 0 counts as none.
  if (g_fixed.height != 0) return g_fixed;
  GfxRect area = ui_work_area();
  return PixelSize{u16(area.right - area.left), u16(area.bottom - area.top)};
}

void set_fixed_screen_size(std::uint16_t width, std::uint16_t height) { g_fixed = PixelSize{width, height}; }

PixelSize fixed_screen_size() { return g_fixed; }

PixelSize window_size_for_client(PixelSize client_size, std::uint16_t kind, bool has_menu) {
  if (g_fixed.height != 0) {
    CellSize cell = get_cell_size();
    // With an 8 by 19 cell and a dialog frame metric of 3, a 640 by 400 client gives 648 by 422;
    // kind and has_menu play no part here.
    return PixelSize{u16(client_size.width + cell.width),
                     u16(client_size.height + cell.height + ui_system_metric(metric::cx_dlg_frame))};
  }
  std::uint32_t style = kind == 5 ? window_style::dialog : window_style::program;
  GfxRect client{0, 0, client_size.width, client_size.height};
  GfxRect outer = ui_window_rect_for_client(client, style, ws_ex::dlg_modal_frame, has_menu);
  return PixelSize{u16(outer.right - outer.left), u16(outer.bottom - outer.top)};
}
