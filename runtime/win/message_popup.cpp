/*
 * A single topmost pop-up shows a text centred on grey, for use while an operation is running. The
 * first call creates a STATIC window and replaces its procedure; later calls only change the kept
 * text and repaint. Painting reads that shared text, so it must be set before the window is
 * invalidated.
 */
#include "runtime/win/message_popup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "runtime/core/last_error.h"
#include "runtime/startup/error_detail.h"
#include "runtime/win/text_grid.h"

namespace {
WindowHandle g_popup = 0;
std::string g_text;  // the text shown, kept for repainting
WindowProcedure g_static_procedure = nullptr;

struct LineSpan {
  std::size_t start, length;
};

// Splits at CR LF only. "a\r\n\r\nb" gives the spans (0,1), (3,0) and (5,1), so blank lines keep
// their place. An empty text gives one empty span; the result is never empty.
std::vector<LineSpan> split_lines(const std::string& text) {
  std::vector<LineSpan> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back({start, text.size() - start});
      return lines;
    }
    lines.push_back({start, end - start});
    start = end + 2;
  }
}

void paint_text(WindowHandle window, GfxDc dc) {
  GfxRect client = ui_get_client_rect(window);
  gfx_fill_rect_brush(dc, client, gfx_stock_brush(stock::gray_brush));
  gfx_set_back_mode(dc, bk::transparent);
  gfx_set_text_colour(dc, gfx_rgb(255, 255, 255));
  gfx_select_font(dc, ui_default_font());
  std::vector<LineSpan> lines = split_lines(g_text);
  std::int32_t cell_height = get_cell_size().height;
  // Centres the block of lines: a client height of 100 with two lines of 16 starts at 50 - 16 =
  // 34. A block too tall starts at 0, so its first lines stay visible.
  std::int32_t y = std::max<std::int32_t>(
      0, client.bottom / 2 - static_cast<std::int32_t>(lines.size()) * cell_height / 2);
  for (const LineSpan& line : lines) {
    const char* bytes = g_text.data() + line.start;
    std::int32_t length = static_cast<std::int32_t>(line.length);
    GfxSize extent = gfx_text_extent(dc, bytes, length);
    gfx_text_out(dc, (client.right - extent.width) / 2, y, bytes, length);
    y += cell_height;
  }
}

LResult popup_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  if (message == msg::paint) {
    PaintInfo info;
    GfxDc dc = ui_begin_paint(window, &info);
    if (dc) paint_text(window, dc);
    ui_end_paint(window, info);
    return 0;
  }
  // Claims the background is erased, since paint_text fills the whole client area; this avoids
  // flicker.
  if (message == msg::erase_background) return 1;
  // Clears the handle however the window came to be destroyed, so the next show creates a new one.
  if (message == msg::destroy && window == g_popup) g_popup = 0;
  return ui_call_procedure(g_static_procedure, window, message, wparam, lparam);
}
}  // namespace

ResultCode show_message_popup(StringValue text) {
  g_text.assign(text.pointer ? text.pointer : "", text.pointer ? text.length : 0);
  ResultCode result = rc::nothing;
  // An open pop-up keeps the size computed for its first text, and the call then answers
  // rc::nothing instead of 0.
  if (!g_popup || !ui_is_window(g_popup)) {
    std::vector<LineSpan> lines = split_lines(g_text);
    std::size_t longest = 0;
    for (const LineSpan& line : lines) longest = std::max(longest, line.length);
    CellSize cell = get_cell_size();
    std::int32_t full_width = ui_system_metric(metric::cx_full_screen);
    std::int32_t full_height = ui_system_metric(metric::cy_full_screen);
    // Three extra rows leave room for the frame and margins: two lines with a cell height of 16
    // make 80.
    std::int32_t height = cell.height * static_cast<std::int32_t>(lines.size() + 3);
    std::int32_t width = std::min<std::int32_t>(cell.width * static_cast<std::int32_t>(longest), full_width - 10);
    std::int32_t x = std::max(0, (full_width - width) / 2), y = std::max(0, (full_height - height) / 2);
    g_popup = ui_create_window(ws_ex::topmost, "STATIC", "", ws::popup | ws::dlg_frame, x, y, width, height, 0, 0,
                               nullptr);
    if (!g_popup) return rc::control_error;
    WindowProcedure previous = ui_set_procedure(g_popup, popup_procedure);
    // The guard keeps popup_procedure from becoming its own predecessor and calling itself
    // endlessly.
    if (previous != popup_procedure) g_static_procedure = previous;
    // Shown without taking the activation: the operation that shows it keeps the keyboard.
    ui_show_window(g_popup, show::no_activate);
    result = 0;
  }
  ui_invalidate(g_popup, nullptr, true);
  // Paints at once, without waiting for a message loop that the running operation may not reach
  // for a while.
  ui_update_window(g_popup);
  return result;
}

void close_message_popup() {
  if (g_popup && ui_is_window(g_popup)) ui_destroy_window(g_popup);
  // Also drops a handle whose window no longer exists.
  g_popup = 0;
}

WindowHandle message_popup_window() { return g_popup && ui_is_window(g_popup) ? g_popup : 0; }

void progress_step() {}

ResultCode progress_cancelled() {
  record_error(1, 0, rc::feature_removed, rc::feature_removed);
  return report_error(rc::feature_removed, sv("ProgressPopUpCancel"), 0);
}
