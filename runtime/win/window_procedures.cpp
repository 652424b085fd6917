/*
 * Translates window messages into form actions and scrolls window content. A first switch deals
 * with close, command and scroll messages, and a second handles destruction, focus, Esc and the
 * private message before the default procedure runs. Focus changes and destruction also update the
 * window stack, whose tags tell which form a window belongs to.
 */
#include "runtime/win/window_procedures.h"

#include "platform/ui/ui.h"
#include "runtime/win/action_code.h"
#include "runtime/win/form_access.h"
#include "runtime/win/message_loop.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_stack.h"

LResult standard_window_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  switch (message) {
    case msg::close:
      // A dispatch result of 0 keeps the window open, because the default procedure is then not
      // reached.
      if (window_form_dispatch(window, action_code(action::close_request, 0)) == 0) return 0;
      return ui_default_procedure(window, message, wparam, lparam);
    case msg::command:
      if (high_word(wparam) == 0) {
        ActionCode code = action_for_command(low_word(wparam));
        if (code != 0xFFFF) window_form_dispatch(window, code);
      }
      break;
    case msg::hscroll:
    case msg::vscroll:
      scroll_window(window, message, wparam);
      return 0;
    default:
      break;
  }
  switch (message) {
    case msg::destroy: {
      // Looked up first because unregistering clears the slot; unregister_window also returns true
      // on an empty stack, where an unknown window must not post a quit.
      bool registered = find_window_slot(window) < kWindowSlots;
      if (unregister_window(window) && registered) post_quit(window);
      break;
    }
    case msg::set_focus: {
      std::uint16_t tag = window_tag(window);
      // Registering again with the same tag moves the window to the top of the stack.
      if (tag != kNoFormTag && window_form_switch(static_cast<std::int16_t>(tag)) != kNoWindowForm)
        register_window(window, tag);
      std::uint16_t form = window_form_current();
      // Here tag still holds the value read on entry, so a registered window without a form is
      // bound to the current one.
      if (tag == kNoFormTag && form != kNoWindowForm && find_window_slot(window) < kWindowSlots) {
        register_window(window, form);
        window_form_dispatch(window, action_code(action::first_focus, 0));
      } else {
        window_form_dispatch(window, action_code(action::focus_received, 0));
      }
      break;
    }
    case msg::key_down:
      // Esc goes through msg::close so that the form can refuse it.
      if (wparam == vk::escape) ui_send_message(window, msg::close, 0, 0);
      break;
    case kWindowPrivateMessage:
      window_form_dispatch(window, action_code(action::window_private, static_cast<std::uint8_t>(wparam)));
      break;
    default:
      break;
  }
  return ui_default_procedure(window, message, wparam, lparam);
}

void scroll_window(WindowHandle window, std::uint32_t message, WParam request) {
  std::int32_t bar = message == msg::vscroll ? sb::vert : sb::horz;
  CellSize cell = get_cell_size();
  std::int32_t step = bar == sb::vert ? cell.height : cell.width;
  std::int32_t minimum = 0, maximum = 0;
  ui_get_scroll_range(window, bar, &minimum, &maximum);
  std::int32_t old_position = ui_get_scroll_pos(window, bar);
  std::int32_t position = old_position;
  switch (low_word(request)) {
    case sb::line_up: position -= 2; break;
    case sb::line_down: position += 2; break;
    case sb::page_up: position -= step; break;
    case sb::page_down: position += step; break;
    case sb::thumb_track: position = high_word(request); break;
    case sb::top: position = minimum; break;
    case sb::bottom: position = maximum; break;
    default: return;
  }
  // Clamping comes before the delta so that content and bar move alike: line_up from 1 gives -1,
  // then 0, and a delta of 1.
  if (position < minimum) position = minimum;
  if (position > maximum) position = maximum;
  std::int32_t delta = old_position - position;
  if (bar == sb::vert)
    ui_scroll_window(window, 0, delta);
  else
    ui_scroll_window(window, delta, 0);
  ui_set_scroll_pos(window, bar, position, true);
}
