// The list choice dialog: a modal window with a list box and the OK and Cancel
// buttons (captioned as the message boxes' are, ui_set_answer_caption), owned by the caller's window, which stays disabled while it is open.
#include <algorithm>
#include <cstring>

#include "platform/ui/ui_internal.h"

namespace {

// Lives on the stack of ui_choose_from_list and is reached through the dialog's user data. done
// ends the modal loop; chosen tells a choice from a cancel.
struct ListState {
  bool done = false;
  bool chosen = false;
};

ListState* state_of(WindowHandle window) { return reinterpret_cast<ListState*>(ui_get_user_data(window)); }

// Records the answer but leaves the window standing, because the row is still read from the list
// box once the loop has ended. Without a state pointer it does nothing.
void finish(WindowHandle window, bool chosen) {
  ListState* s = state_of(window);
  if (!s) return;
  s->chosen = chosen;
  s->done = true;
}

// Enter chooses the current row and Esc cancels, wherever the focus is in the dialog.
bool list_filter(const Message& m, void* context) {
  WindowHandle dialog = *static_cast<WindowHandle*>(context);
  // Key messages name the focused window, so the test covers the dialog's children as well. Taking
  // the key here means Enter chooses the row even with the focus on the Cancel button.
  if (m.message != msg::key_down || !ui_is_within(m.window, dialog) || (m.wparam != vk::enter && m.wparam != vk::escape))
    return false;
  finish(dialog, m.wparam == vk::enter);
  return true;
}

}  // namespace

LResult ui_list_dialog_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  switch (message) {
    case msg::command: {
      std::uint16_t id = low_word(wparam), code = high_word(wparam);
      // The low word names the control and the high word its notification. A mere change of row
      // falls through without ending the dialog.
      if (id == list_dialog_list_id && code == lbn::dbl_clk) finish(window, true);
      else if (id == answer::ok && code == bn::clicked) finish(window, true);
      else if (id == answer::cancel && code == bn::clicked) finish(window, false);
      return 0;
    }
    case msg::close:
      // Ends as a cancel without reaching the default procedure; ui_choose_from_list destroys the
      // window itself.
      finish(window, false);
      return 0;
    default:
      return ui_default_procedure(window, message, wparam, lparam);
  }
}

std::int32_t ui_choose_from_list(WindowHandle owner, const char* title, const char* const* items, std::int32_t count,
                                 std::int32_t initial) {
  // -1 stands for no choice: bad arguments, a failed window, cancel or quit. A positive count also
  // keeps the later clamp to count - 1 valid.
  if (!ui.initialised || !items || count <= 0) return -1;
  owner = ui_get_top_level(owner);
  GfxFont font = ui_default_font();
  std::int32_t row = gfx_font_metrics(font).height + 4;
  std::int32_t widest = 200;
  for (std::int32_t i = 0; i < count; ++i) {
    const char* item = items[i] ? items[i] : "";
    widest = std::max(widest, gfx_font_text_extent(font, item, static_cast<std::int32_t>(std::strlen(item))).width + 40);
  }
  GfxRect work = ui_work_area();
  std::int32_t list_w = std::min(widest, (work.right - work.left) * 8 / 10);
  // Five items give five rows, one item still gives three, and forty give twelve with the rest
  // reached by scrolling.
  std::int32_t rows = std::clamp(count, 3, 12);
  std::int32_t list_h = rows * row + 4;
  std::int32_t button_h = std::max(28, ui_system_metric(metric::cy_touch_button));
  // Margins and the gap above the buttons are 12 pixels: a list 104 high with buttons 28 high
  // gives 104 + 12 + 28 + 24 = 168.
  std::int32_t client_w = list_w + 24, client_h = list_h + 12 + button_h + 24;
  std::uint32_t style = ws::popup | ws::caption | ws::sys_menu | ws::modal_frame;
  GfxRect outer = ui_window_rect_for_client(GfxRect{0, 0, client_w, client_h}, style, ws_ex::dlg_modal_frame, false);
  std::int32_t w = outer.right - outer.left, h = outer.bottom - outer.top;
  // Centred in the work area; a dialog larger than that starts at its top-left corner instead of
  // outside it.
  WindowHandle dialog = ui_create_window(ws_ex::dlg_modal_frame, "#listdlg", title ? title : "", style,
                                         work.left + std::max(0, (work.right - work.left - w) / 2),
                                         work.top + std::max(0, (work.bottom - work.top - h) / 2), w, h, owner, 0, nullptr);
  if (!dialog) return -1;
  ListState state;
  ui_set_user_data(dialog, reinterpret_cast<std::intptr_t>(&state));
  WindowHandle list = ui_create_window(ws_ex::client_edge, "LISTBOX", "", ws::child | ws::visible | ws::vscroll | lbs::notify,
                                       12, 12, list_w, list_h, dialog, list_dialog_list_id, nullptr);
  // A null item becomes an empty row and the list is unsorted, so row numbers stay equal to
  // indexes into items.
  for (std::int32_t i = 0; i < count; ++i)
    ui_send_message(list, lb::add_string, 0, reinterpret_cast<LParam>(items[i] ? items[i] : ""));
  // Set before the row is chosen, so that scrolling it into view counts with the final row height.
  ui_send_message(list, lb::set_item_height, 0, row);
  ui_send_message(list, lb::set_cur_sel, static_cast<WParam>(std::clamp(initial, 0, count - 1)), 0);
  // The buttons carry the message boxes' captions (the application gives them in its language), each
  // wide enough for the longer one.
  const char* ok_caption = ui_answer_caption(answer::ok);
  const char* cancel_caption = ui_answer_caption(answer::cancel);
  std::int32_t bw = 88;
  for (const char* caption : {ok_caption, cancel_caption})
    bw = std::max(bw, gfx_font_text_extent(font, caption, static_cast<std::int32_t>(std::strlen(caption))).width + 24);
  // The 32 pixels are 12 at each side and 8 between the buttons. With client_w 224 the limit is
  // 96; at 88 wide the buttons start at 28 and 124.
  bw = std::min(bw, (client_w - 32) / 2);
  std::int32_t by = 12 + list_h + 12;
  ui_create_window(0, "BUTTON", ok_caption, ws::child | ws::visible | bs::def_push_button, client_w - 2 * bw - 20, by, bw, button_h, dialog, answer::ok, nullptr);
  ui_create_window(0, "BUTTON", cancel_caption, ws::child | ws::visible, client_w - bw - 12, by, bw, button_h, dialog, answer::cancel, nullptr);
  // An owner that was already disabled is left so afterwards.
  bool owner_was_enabled = owner && ui_is_enabled(owner);
  if (owner_was_enabled) ui_enable_window(owner, false);
  ui_show_window(dialog, show::show);
  ui_set_focus(list);
  bool quit = !ui_modal_loop(&state.done, dialog, list_filter, &dialog);
  std::int32_t result = -1;
  // The row must be read before the dialog is destroyed, and the list may already be gone if the
  // loop ended that way.
  if (!quit && state.chosen && ui_is_window(list)) result = static_cast<std::int32_t>(ui_send_message(list, lb::get_cur_sel, 0, 0));
  // Enabled before the dialog goes, so that the owner can take the activation back.
  if (owner_was_enabled && ui_is_window(owner)) ui_enable_window(owner, true);
  if (ui_is_window(dialog)) {
    // state is a local variable, so the pointer is cleared before destruction can send further
    // messages to the dialog.
    ui_set_user_data(dialog, 0);
    ui_destroy_window(dialog);
  }
  if (owner_was_enabled && ui_is_window(owner) && ui_is_visible(owner)) ui_set_active(owner);
  return result;
}
