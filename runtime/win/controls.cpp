/*
 * Child controls are created here through one helper that adds the child and visible styles and
 * turns the caption into a C string. The public functions choose the class, style and size, then
 * attach the font, picture or colour, and they report failure as a 0 handle. Colours go through
 * the form access layer, so a window without a form gets plain buttons. The text functions at the
 * end find a control by its id and leave the transfer to window_text.
 */
#include "runtime/win/controls.h"

#include <algorithm>
#include <string>

#include "platform/fs/file_system.h"
#include "platform/ui/ui.h"
#include "runtime/core/work_stack.h"
#include "runtime/win/action_code.h"
#include "runtime/win/form_access.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_text.h"

namespace {
WindowHandle child(const char* class_name, StringValue text, std::uint32_t style, std::uint32_t ex_style,
                   WindowHandle parent, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                   std::uint16_t id) {
  // The C string lives on the work stack only while the window is being created; the mark gives
  // the space back on success and failure alike.
  StackMark mark = work_stack_mark();
  const char* caption = work_stack_cstring(text);
  WindowHandle control = ui_create_window(ex_style, class_name, caption, ws::child | ws::visible | style, x, y, width,
                                          height, parent, id, nullptr);
  work_stack_release(mark);
  return control;
}

// The bitmap of a picture file named in the runtime's form; 0 when it cannot be read.
GfxBitmap load_picture(StringValue name) {
  std::string os_path;
  if (fs_map_path(sv_view(name), &os_path) != fs_code::ok) return 0;
  return gfx_load_bitmap(os_path.c_str());
}
}  // namespace

WindowHandle create_input_control(WindowHandle window, std::int16_t x, std::int16_t y, std::int16_t width,
                                  std::int16_t height, std::uint16_t control_id, std::uint16_t flags) {
  std::uint32_t style = ws::tab_stop;
  const char* class_name = "EDIT";
  // The check box flag wins: multi_line and digits_right are ignored with it, while disabled and
  // no_font apply to both kinds.
  if (flags & input_flag::check_box) {
    class_name = "BUTTON";
    style |= bs::check_box;
  } else {
    if (flags & input_flag::multi_line)
      style |= es::multiline | es::auto_vscroll | es::auto_hscroll | es::want_return | ws::hscroll | ws::vscroll;
    if (flags & input_flag::digits_right) style |= es::right | es::number;
  }
  if (flags & input_flag::disabled) style |= ws::disabled;
  WindowHandle control =
      child(class_name, sv(""), style, ws_ex::client_edge, window, x, y, width, height, control_id);
  if (control && !(flags & input_flag::no_font)) apply_control_font(control, 2);
  return control;
}

WindowHandle create_plain_button(WindowHandle window, std::int16_t x, std::int16_t y, std::int16_t width,
                                 std::int16_t height, StringValue caption, std::uint16_t control_id) {
  return child("BUTTON", caption, ws::tab_stop | bs::push_button, 0, window, x, y, width, height, control_id);
}

WindowHandle create_caption_button(WindowHandle window, std::int16_t x, std::int16_t y, std::int16_t width,
                                   std::int16_t height, StringValue caption, std::uint16_t control_id,
                                   std::int16_t colour, bool picture) {
  if (picture) {
    // An unreadable picture is no error: control falls through to the colour test below, and the
    // button shows the file name as its caption.
    GfxBitmap bitmap = load_picture(caption);
    if (bitmap) {
      WindowHandle button = child("BUTTON", caption, ws::tab_stop | bs::push_button | bs::bitmap, 0, window, x, y,
                                  width, height, control_id);
      // Until a button exists to hold it, the bitmap belongs to this function and must be deleted
      // here, or it would leak.
      if (!button) {
        gfx_delete_bitmap(bitmap);
        return 0;
      }
      // Setting the image does not hand the bitmap over to the button, so it is also registered
      // with hold_control_bitmap.
      ui_send_message(button, bm::set_image, 0, static_cast<LParam>(bitmap));
      hold_control_bitmap(button, bitmap);
      return button;
    }
  }
  // The colour is registered by window and id before the button exists, so it is known at the
  // first drawing. Colour -1 is tested first because passing it on would read the table instead of
  // setting an entry.
  if (colour == -1 || window_form_control_colour(window, control_id, colour) == -1)
    return create_plain_button(window, x, y, width, height, caption, control_id);
  return child("BUTTON", caption, ws::tab_stop | bs::owner_draw, 0, window, x, y, width, height, control_id);
}

std::int16_t touch_button_height(std::int32_t height) {
  // With a touch height of 44, a height of 20 becomes 44 and 60 stays 60. The limit of 0x7FFF
  // keeps the narrowing to 16 bits from turning a large height negative.
  return static_cast<std::int16_t>(std::clamp(std::max(height, ui_system_metric(metric::cy_touch_button)), 0, 0x7FFF));
}

WindowHandle ensure_ok_button(WindowHandle window) {
  if (WindowHandle existing = ui_get_item(window, control_id::ok)) return existing;
  CellSize cell = get_cell_size();
  // One cell high, or the touch height when that is more: a taller button grows upwards, so that its
  // bottom edge stays where a one-cell button's is (inside the window).
  std::int16_t height = touch_button_height(cell.height);
  std::int16_t x = static_cast<std::int16_t>(column_from_right_to_x(14));
  // With a cell height of 16 and a button height of 44, y is the row position - 8 + 16 - 44, or
  // row - 36. The bottom edge is then row + 8, just as for a button 16 high.
  std::int16_t y = static_cast<std::int16_t>(row_from_bottom_to_y(0) - cell.height / 2 + cell.height - height);
  WindowHandle button = create_plain_button(window, x, y, static_cast<std::int16_t>(12 * cell.width), height,
                                            sv("Ok"), control_id::ok);
  if (button) apply_control_font(button, 2);
  return button;
}

StringValue get_control_text(WindowHandle window, std::uint16_t control_id, std::int16_t max) {
  return get_window_text(ui_get_item(window, control_id), max);
}

ResultCode set_control_text(WindowHandle window, std::uint16_t control_id, StringValue text) {
  WindowHandle control = ui_get_item(window, control_id);
  if (!control) return rc::control_error;
  // Whatever code set_window_text fails with, the caller sees only control_error.
  return set_window_text(control, text) == 0 ? 0 : rc::control_error;
}
