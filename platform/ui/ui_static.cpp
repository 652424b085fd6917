// The "STATIC" control: a text label painted in the parent's control colour.
#include "platform/ui/ui_internal.h"

// Paints the label and repaints it when its text, font or enabled state changes. Painting sets
// default colours, lets the parent adjust them and supply a brush, fills the client area and then
// draws the wrapped text. Text and font are stored by ui_default_procedure. Clicks reach the
// parent only when the style has ss::notify.
LResult ui_static_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  WindowRecord* r = ui_record(window);
  if (!r) return 0;
  switch (message) {
    case msg::paint: {
      PaintInfo info;
      GfxDc dc = ui_begin_paint(window, &info);
      if (!dc) return 0;
      GfxRect client = ui_get_client_rect(window);
      gfx_set_text_colour(dc, ui_system_colour(ui_is_enabled(window) ? syscolour::window_text : syscolour::gray_text));
      gfx_set_back_colour(dc, ui_system_colour(syscolour::button_face));
      // Asked after the default colours are set, so colours the parent sets on the dc stay in
      // force for the text.
      GfxBrush brush = ui_control_colour(window, msg::ctl_colour_static, dc);
      if (brush) gfx_fill_rect_brush(dc, client, brush);
      else gfx_fill_rect(dc, client, ui_system_colour(syscolour::button_face));
      // The parent's handler may have destroyed the label, so the record is looked up again before
      // its font and text are used.
      r = ui_record(window);
      if (r) {
        gfx_select_font(dc, ui_control_font(r));
        gfx_set_back_mode(dc, bk::transparent);
        std::uint32_t align = (r->style & 3) == ss::center ? dt::center : (r->style & 3) == ss::right ? dt::right : dt::left;
        GfxRect box = client;
        gfx_draw_text(dc, r->text.data(), static_cast<std::int32_t>(r->text.size()), &box, align | dt::word_break);
      }
      ui_end_paint(window, info);
      return 0;
    }
    case msg::erase_background:
      // Reports the background as done, since painting fills the whole client area itself.
      return 1;
    case msg::set_text:
    case msg::set_font: {
      LResult result = ui_default_procedure(window, message, wparam, lparam);
      ui_invalidate(window, nullptr, true);
      return result;
    }
    case msg::enable:
      ui_invalidate(window, nullptr, true);
      return 0;
    case msg::left_down:
      if (r->style & ss::notify) ui_notify_parent(window, 0);
      return 0;
    case msg::left_double:
      if (r->style & ss::notify) ui_notify_parent(window, 1);
      return 0;
    default:
      return ui_default_procedure(window, message, wparam, lparam);
  }
}
