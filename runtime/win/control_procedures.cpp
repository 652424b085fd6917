/*
 * Keys, focus changes and clicks on a subclassed control arrive here before the control's own
 * procedure sees them. Each key is classed, looked up in the key map and delivered as an action to
 * the form through window_form_dispatch, while messages not consumed go on to the procedure
 * remembered for the control's type. The Shift, Ctrl and capture bits live in input_capture and
 * are shared by all controls, so a key's meaning depends on the key messages before it.
 * subclass_control must have run for a type before its procedure can pass anything on.
 */
#include "runtime/win/control_procedures.h"

#include "platform/ui/ui.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/field_display.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/win/action_code.h"
#include "runtime/win/form_access.h"
#include "runtime/win/input_capture.h"
#include "runtime/win/window_text.h"

namespace {
constexpr std::uint16_t kNoSubclassing = 512;
// A form's answer to focus_received with this code keeps the focus message from the control's own
// procedure.
constexpr ResultCode kRefuseFocus = 126;

// Indexed by control_type, so slot 0 stays empty. One entry serves every control of its type,
// which relies on them having had the same procedure before.
WindowProcedure g_previous[4] = {};

LResult pass_on(std::uint16_t type, WindowHandle control, std::uint32_t message, WParam wparam, LParam lparam) {
  return ui_call_procedure(g_previous[type], control, message, wparam, lparam);
}

ResultCode deliver(WindowHandle control, ActionCode code) { return window_form_dispatch(control, code); }
}  // namespace

void subclass_control(WindowHandle control, std::uint16_t type) {
  if (state_word_test(sysvar::compat, kNoSubclassing)) return;
  WindowProcedure procedure = type == control_type::edit          ? edit_control_procedure
                              : type == control_type::push_button ? push_button_procedure
                              : type == control_type::check_box   ? check_box_procedure
                                                                  : nullptr;
  if (!procedure || !ui_is_window(control)) return;
  WindowProcedure previous = ui_set_procedure(control, procedure);
  // Subclassing a control twice hands back our own procedure; storing that would make pass_on call
  // itself without end.
  if (!g_previous[type] && previous != procedure) g_previous[type] = previous;
}

void reset_control_procedures() {
  for (WindowProcedure& p : g_previous) p = nullptr;
}

LResult edit_control_procedure(WindowHandle control, std::uint32_t message, WParam wparam, LParam lparam) {
  constexpr std::uint16_t type = control_type::edit;
  switch (message) {
    case msg::set_focus:
      if (deliver(control, action_code(action::focus_received, 0)) == kRefuseFocus) return 0;
      break;
    case msg::kill_focus:
      deliver(control, action_code(action::focus_lost, 0));
      break;
    case msg::key_down: {
      std::uint16_t key = static_cast<std::uint16_t>(wparam);
      // Handled before the capture test, so the Shift and Ctrl bits stay right while a sequence is
      // coming in.
      if (key == vk::shift || key == vk::control) {
        set_key_flags(key == vk::shift ? key_flag::shift : key_flag::ctrl, true);
        break;
      }
      // Inside a sequence a key press is neither classed nor turned into an action: an Enter that
      // ends a barcode must reach the character case below, not the form.
      if (key_flags() & key_flag::capturing) break;
      std::uint16_t key_kind = key_class_of(key);
      // The whole flags byte is compared, so Shift must be the only bit set: Ctrl+Shift+Tab still
      // counts as a plain Tab. Ctrl+End works the same way.
      if (key == vk::tab && key_flags() == key_flag::shift) key_kind = key_class::shift_tab;
      if (key == vk::end && key_flags() == key_flag::ctrl) key_kind = key_class::ctrl_end;
      state_word_set(sysvar::last_key, static_cast<std::int16_t>(key_kind));
      if (key_kind == key_class::ordinary) break;
      ActionCode code = action_for_key_class(key_kind);
      if (code != 0) {
        set_key_flags(key_flag::ctrl, false);
        deliver(control, code);
      }
      // A special key is consumed even when the key map has no action for it; only ordinary keys
      // reach the edit.
      return 0;
    }
    case msg::key_up:
      if (wparam == vk::shift) set_key_flags(key_flag::shift, false);
      if (wparam == vk::control) set_key_flags(key_flag::ctrl, false);
      break;
    case msg::character: {
      char character = static_cast<char>(wparam & 0xFF);
      // A typed character is an ordinary key, also when it arrives as text without its key press.
      if (static_cast<unsigned char>(character) >= 0x20) state_word_set(sysvar::last_key, key_class::ordinary);
      // The start character itself is not stored. After Ctrl+], A, B, Enter, the buffer holds "AB"
      // when Enter (13, below 32) ends the sequence. The edit also receives every one of these
      // characters.
      if (character == kCaptureStart) {
        set_key_flags(key_flag::capturing, true);
      } else if (key_flags() & key_flag::capturing) {
        if (capture_character(character)) {
          set_key_flags(key_flag::capturing, false);
          // The edit handles the ending character before the form hears of the capture. Returning
          // here keeps the message from being passed on a second time below.
          LResult passed = pass_on(type, control, message, wparam, lparam);
          deliver(control, action_code(action::captured, 0));
          return passed;
        }
      }
      break;
    }
    case kEditPrivateMessage:
      deliver(control, action_code(action::edit_private, 0));
      break;
    default:
      break;
  }
  return pass_on(type, control, message, wparam, lparam);
}

LResult push_button_procedure(WindowHandle control, std::uint32_t message, WParam wparam, LParam lparam) {
  if (message == msg::key_down) {
    std::uint16_t key_kind = key_class_of(static_cast<std::uint16_t>(wparam));
    // Enter acts as the OK button whichever push button has the focus. The command is sent, not
    // posted, so the parent has finished with it before the key goes on to the button.
    if (key_kind == key_class::enter)
      ui_send_message(ui_get_parent(control), msg::command, make_wparam(control_id::ok, 0), 0);
    else if (key_kind == key_class::escape)
      deliver(control, action_for_key_class(key_class::escape));
  }
  return pass_on(control_type::push_button, control, message, wparam, lparam);
}

LResult check_box_procedure(WindowHandle control, std::uint32_t message, WParam wparam, LParam lparam) {
  switch (message) {
    case msg::set_focus:
      // As an edit does: the form learns which field the user is on (a click or Tab onto the box).
      if (deliver(control, action_code(action::focus_received, 0)) == kRefuseFocus) return 0;
      break;
    case msg::kill_focus:
      deliver(control, action_code(action::focus_lost, 0));
      break;
    case msg::key_down: {
      std::uint16_t key = static_cast<std::uint16_t>(wparam);
      if (key == vk::shift || key == vk::control) {
        set_key_flags(key == vk::shift ? key_flag::shift : key_flag::ctrl, true);
        break;
      }
      if (key == vk::space) {
        // The space bar ticks and unticks; the box's own click on its release only notifies.
        state_word_set(sysvar::last_key, key_class::ordinary);
        toggle_check_box(control);
        break;
      }
      // Enter, Tab, Shift+Tab, the arrows, the page keys, Esc and the function keys do what they do in
      // an edit: each its own action of the key map, the key class kept for the form's ending.
      std::uint16_t key_kind = key_class_of(key);
      if (key == vk::tab && key_flags() == key_flag::shift) key_kind = key_class::shift_tab;
      // An ordinary key leaves last_key unchanged here, whereas the edit procedure records it.
      if (key_kind == key_class::ordinary) break;
      state_word_set(sysvar::last_key, static_cast<std::int16_t>(key_kind));
      ActionCode code = action_for_key_class(key_kind);
      if (code != 0) deliver(control, code);
      return 0;
    }
    case msg::key_up:
      if (wparam == vk::shift) set_key_flags(key_flag::shift, false);
      if (wparam == vk::control) set_key_flags(key_flag::ctrl, false);
      break;
    // create_input_control makes boxes with the plain check box style, which do not tick
    // themselves; with an automatic style each click would invert the mark twice.
    case msg::left_down:
      toggle_check_box(control);
      break;
    default:
      break;
  }
  return pass_on(control_type::check_box, control, message, wparam, lparam);
}

void toggle_check_box(WindowHandle control) {
  if (!ui_is_window(control)) return;
  bool checked = ui_send_message(control, bm::get_check, 0, 0) == static_cast<LResult>(bm::checked);
  ui_send_message(control, bm::set_check, checked ? 0 : 1, 0);
  // The display text may lie on the work stack, so the mark is released only after the window has
  // received it.
  StackMark mark = work_stack_mark();
  StringValue text = checked ? sv("") : display_value('L', sv("1"), 1);
  // A result that carries a code instead of a text is shown as an empty text; the check mark is
  // already set by then.
  set_window_text(control, string_value_code(text) ? sv("") : text);
  work_stack_release(mark);
}
