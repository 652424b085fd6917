// The "BUTTON" control: push and default push buttons, check boxes,
// owner-drawn buttons (msg::draw_item to the parent after its control colour)
// and buttons showing a bitmap. A press and release inside is a click
// (bn::clicked to the parent); the space bar clicks too.
#include <algorithm>

#include "platform/ui/ui_internal.h"

namespace {

// Only the low four bits tell the kind, so style 0x81 is still a default push button, with the
// bitmap bit tested separately.
std::uint32_t kind_of(const WindowRecord* r) { return r->style & bs::type_mask; }
bool is_check(const WindowRecord* r) { return kind_of(r) == bs::check_box || kind_of(r) == bs::auto_check_box; }

void paint_owner_drawn(WindowHandle window, GfxDc dc, GfxRect client) {
  GfxBrush brush = ui_control_colour(window, msg::ctl_colour_button, dc);
  if (!brush) brush = ui_system_brush(syscolour::button_face);
  // The record is looked up after the colour request, because the parent's handler may have
  // destroyed the window.
  WindowRecord* r = ui_record(window);
  if (!r) return;
  // An owner that paints the whole face would paint over the fill again.
  if (!r->control.owner_paints_face) gfx_fill_rect_brush(dc, client, brush);
  DrawItem item{};
  item.control_type = odt::button;
  item.control_id = r->id;
  item.item_id = -1;
  item.action = oda::draw_entire;
  item.state = (r->control.pushed ? ods::selected : 0) | (ui.focus == window ? ods::focus : 0) |
               (ui_is_enabled(window) ? 0 : ods::disabled) | (kind_of(r) == bs::def_push_button ? ods::default_ : 0);
  item.item_window = window;
  item.dc = dc;
  item.item_rect = client;
  item.background = brush;
  // Copied out of the record before sending: the owner's handler may destroy the button, so r is
  // not used from here on, and the second message takes its id from item.
  WindowHandle parent = r->parent;
  ui_send_message(parent, msg::draw_item, r->id, reinterpret_cast<LParam>(&item));
  // A focused button that survived the first message gets a second one for the focus mark. Its
  // state is ods::focus alone, without the pressed, disabled or default bits.
  if (ui.focus == window && ui_record(window)) {
    item.action = oda::focus;
    item.state = ods::focus;
    ui_send_message(parent, msg::draw_item, item.control_id, reinterpret_cast<LParam>(&item));
  }
}

void paint_push(WindowHandle window, WindowRecord* r, GfxDc dc, GfxRect client) {
  GfxBrush brush = ui_control_colour(window, msg::ctl_colour_button, dc);
  // Replaces the record passed in, which may be gone after the colour request.
  r = ui_record(window);
  if (!r) return;
  gfx_fill_rect_brush(dc, client, brush ? brush : ui_system_brush(syscolour::button_face));
  GfxRect inner = client;
  // The black frame takes one pixel on each side, so the edge, the content and the focus rectangle
  // all move inward with it.
  if (kind_of(r) == bs::def_push_button || ui.focus == window) {
    gfx_frame_rect(dc, inner, gfx_rgb(0, 0, 0));
    inner = GfxRect{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
  }
  gfx_edge(dc, inner, !r->control.pushed, 2);
  GfxRect content{inner.left + 3, inner.top + 3, inner.right - 3, inner.bottom - 3};
  // Moves the content one pixel right and down without resizing it, so that it follows the pressed
  // edge.
  if (r->control.pushed) content = GfxRect{content.left + 1, content.top + 1, content.right + 1, content.bottom + 1};
  // A button with the bitmap style but no image yet falls through to drawing its text.
  if ((r->style & bs::bitmap) && r->control.image) {
    GfxSize size = gfx_bitmap_size(r->control.image);
    std::int32_t cw = content.right - content.left, ch = content.bottom - content.top;
    if (size.width > 0 && size.height > 0 && cw > 0 && ch > 0) {
      // Scaled to fit, keeping its proportions, centred.
      std::int64_t w = cw, h = static_cast<std::int64_t>(size.height) * cw / size.width;
      // The width is fitted first, then the height if that came out too tall. A 100 x 50 bitmap in
      // a 40 x 10 space starts as 40 x 20, ends as 20 x 10 and is placed 10 pixels from the left.
      // The products are made in 64 bits so that large sizes do not overflow.
      if (h > ch) {
        h = ch;
        w = static_cast<std::int64_t>(size.width) * ch / size.height;
      }
      std::int32_t x = content.left + (cw - static_cast<std::int32_t>(w)) / 2;
      std::int32_t y = content.top + (ch - static_cast<std::int32_t>(h)) / 2;
      gfx_draw_bitmap(dc, r->control.image, GfxRect{x, y, x + static_cast<std::int32_t>(w), y + static_cast<std::int32_t>(h)});
    }
  } else {
    gfx_select_font(dc, ui_control_font(r));
    gfx_set_back_mode(dc, bk::transparent);
    gfx_set_text_colour(dc, ui_system_colour(ui_is_enabled(window) ? syscolour::button_text : syscolour::gray_text));
    GfxRect box = content;
    gfx_draw_text(dc, r->text.data(), static_cast<std::int32_t>(r->text.size()), &box,
                  dt::center | dt::vcenter | dt::single_line);
  }
  if (ui.focus == window) gfx_focus_rect(dc, GfxRect{inner.left + 3, inner.top + 3, inner.right - 3, inner.bottom - 3});
}

void paint_check(WindowHandle window, WindowRecord* r, GfxDc dc, GfxRect client) {
  GfxBrush brush = ui_control_colour(window, msg::ctl_colour_static, dc);
  r = ui_record(window);
  if (!r) return;
  gfx_fill_rect_brush(dc, client, brush ? brush : ui_system_brush(syscolour::button_face));
  std::int32_t side = 13;
  // Centres the box vertically: a client height of 21 gives (21 - 13) / 2 = 4.
  std::int32_t top = (client.bottom - client.top - side) / 2;
  GfxRect box{client.left + 1, top, client.left + 1 + side, top + side};
  gfx_fill_rect(dc, box, ui_system_colour(ui_is_enabled(window) ? syscolour::window : syscolour::button_face));
  gfx_edge(dc, box, false, 2);
  if (r->control.checked) {
    gfx_set_pen(dc, ui_system_colour(syscolour::window_text), 2);
    gfx_line(dc, box.left + 3, box.top + 6, box.left + 5, box.top + 9);
    gfx_line(dc, box.left + 5, box.top + 9, box.left + 10, box.top + 3);
  }
  gfx_select_font(dc, ui_control_font(r));
  gfx_set_back_mode(dc, bk::transparent);
  gfx_set_text_colour(dc, ui_system_colour(ui_is_enabled(window) ? syscolour::window_text : syscolour::gray_text));
  GfxRect text{box.right + 5, client.top, client.right, client.bottom};
  GfxRect needed = text;
  // This call only measures, into a copy, so that the focus rectangle can fit the text while the
  // drawing below still uses the full height to centre it.
  gfx_draw_text(dc, r->text.data(), static_cast<std::int32_t>(r->text.size()), &needed, dt::calc_rect | dt::single_line);
  gfx_draw_text(dc, r->text.data(), static_cast<std::int32_t>(r->text.size()), &text, dt::left | dt::vcenter | dt::single_line);
  if (ui.focus == window) {
    std::int32_t h = needed.bottom - needed.top;
    std::int32_t y = (client.top + client.bottom - h) / 2;
    // The right side is held at the client edge when the text is wider than the control.
    gfx_focus_rect(dc, GfxRect{text.left - 2, y - 1, std::min(needed.right + 2, client.right), y + h + 1});
  }
}

// Repaints only on a real change, so a stream of mouse moves inside the button causes no
// redrawing.
void set_pushed(WindowHandle window, bool pushed) {
  WindowRecord* r = ui_record(window);
  if (!r || r->control.pushed == pushed) return;
  r->control.pushed = pushed;
  ui_invalidate(window, nullptr, true);
}

// A click: an automatic check box toggles first; then the parent hears of it.
void click(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  if (!r) return;
  if (kind_of(r) == bs::auto_check_box) {
    r->control.checked = !r->control.checked;
    ui_invalidate(window, nullptr, true);
  }
  // Comes last, after the toggle, so the parent reads the new check state. Its handler may destroy
  // the button, so r must not be used after this call.
  ui_notify_parent(window, bn::clicked);
}

}  // namespace

// Only stores the flag, without a repaint; it counts from the next owner-drawn paint. An unknown
// handle is ignored.
void ui_set_owner_paints_face(WindowHandle button, bool whole_face) {
  if (WindowRecord* r = ui_record(button)) r->control.owner_paints_face = whole_face;
}

// Two flags in the record carry a press across messages: tracking is set while a mouse press is
// being followed, and pushed is the pressed look, which the space bar also sets. A click by mouse
// depends on tracking, a click by key on pushed without tracking.
LResult ui_button_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  WindowRecord* r = ui_record(window);
  if (!r) return 0;
  switch (message) {
    case msg::paint: {
      PaintInfo info;
      GfxDc dc = ui_begin_paint(window, &info);
      if (!dc) return 0;
      GfxRect client = ui_get_client_rect(window);
      if (kind_of(r) == bs::owner_draw) paint_owner_drawn(window, dc, client);
      else if (is_check(r)) paint_check(window, r, dc, client);
      else paint_push(window, r, dc, client);
      // Uses the handle and not r, which may no longer be valid after the paint functions have
      // called the parent.
      ui_end_paint(window, info);
      return 0;
    }
    case msg::erase_background:
      // Claims the background as erased, because painting covers the whole client area itself or
      // leaves that to the owner.
      return 1;
    case msg::left_down:
    // The second press of a fast pair arrives as a double click; treating it as a normal press
    // makes two quick clicks count as two.
    case msg::left_double:
      ui_set_focus(window);
      // Moving the focus runs other handlers, which may destroy this window, so the record is
      // checked again here and once more after the capture.
      if (!ui_record(window)) return 0;
      ui_set_capture(window);
      r = ui_record(window);
      if (!r) return 0;
      r->control.tracking = true;
      set_pushed(window, true);
      return 0;
    case msg::mouse_move:
      if (r->control.tracking) {
        GfxRect client = ui_get_client_rect(window);
        // Dragging outside lifts the button and dragging back presses it again; tracking stays on
        // meanwhile.
        set_pushed(window, gfx_rect_contains(client, lparam_x(lparam), lparam_y(lparam)));
      }
      return 0;
    case msg::left_up:
      if (r->control.tracking) {
        GfxRect client = ui_get_client_rect(window);
        bool inside = gfx_rect_contains(client, lparam_x(lparam), lparam_y(lparam));
        // Cleared before the capture is released, so a capture_changed message caused by the
        // release finds no press to cancel.
        r->control.tracking = false;
        ui_release_capture();
        set_pushed(window, false);
        // The click comes after all state is reset, since the parent's handler may open a modal
        // loop or destroy the button.
        if (inside) click(window);
      }
      return 0;
    case msg::capture_changed:
      // Another window took the capture in the middle of a press: the press is dropped without a
      // click.
      if (r->control.tracking && static_cast<WindowHandle>(lparam) != window) {
        r->control.tracking = false;
        set_pushed(window, false);
      }
      return 0;
    case msg::key_down:
      // Bit 30 marks auto-repeat, so holding the space bar presses only once.
      if (wparam == vk::space && !(lparam & (1 << 30))) set_pushed(window, true);
      return 0;
    case msg::key_up:
      // Without pushed, a space bar pressed elsewhere and released here would click; without the
      // tracking test, it would end a mouse press still in progress.
      if (wparam == vk::space && r->control.pushed && !r->control.tracking) {
        set_pushed(window, false);
        click(window);
      }
      return 0;
    case msg::set_focus:
    case msg::kill_focus:
      // Losing the focus cancels a space bar press, so a later key_up does not click. A mouse
      // press is kept, as the capture still follows it. The flag is set directly because the
      // repaint below is asked for anyway.
      if (message == msg::kill_focus && !r->control.tracking) r->control.pushed = false;
      ui_invalidate(window, nullptr, true);
      return 0;
    case msg::enable:
      ui_invalidate(window, nullptr, true);
      return 0;
    case msg::set_text:
    case msg::set_font: {
      // Default handling runs first, so the repaint is requested after the new text or font has
      // been passed on.
      LResult result = ui_default_procedure(window, message, wparam, lparam);
      ui_invalidate(window, nullptr, true);
      return result;
    }
    case bm::get_check:
      return r->control.checked ? 1 : 0;
    case bm::set_check:
      // Any non-zero wparam checks the box. The parent is not notified, unlike with a click.
      if (r->control.checked != (wparam != 0)) {
        r->control.checked = wparam != 0;
        ui_invalidate(window, nullptr, true);
      }
      return 0;
    case bm::get_state:
      // A checked, focused button that is not pressed gives 1 | 8 = 9.
      return (r->control.checked ? 1 : 0) | (r->control.pushed ? bm::state_pushed : 0) |
             (ui.focus == window ? bm::state_focus : 0);
    case bm::set_state:
      // Changes the look only; no click follows from this message itself.
      set_pushed(window, wparam != 0);
      return 0;
    case bm::set_style:
      // Replaces the low 16 bits and keeps the window style bits above them: 0x50010000 with
      // wparam 1 becomes 0x50010001.
      r->style = (r->style & ~0xFFFFu) | (static_cast<std::uint32_t>(wparam) & 0xFFFFu);
      ui_invalidate(window, nullptr, true);
      return 0;
    case bm::click:
      click(window);
      return 0;
    case bm::get_image:
      return r->control.image;
    case bm::set_image: {
      GfxBitmap previous = r->control.image;
      r->control.image = static_cast<GfxBitmap>(lparam);
      ui_invalidate(window, nullptr, true);
      // Hands back the replaced image, which the button does not free.
      return previous;
    }
    default:
      return ui_default_procedure(window, message, wparam, lparam);
  }
}
