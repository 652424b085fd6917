/*
 * Opens the scanner's serial port and brings scanned codes into the current form field.
 * scanner_start records the open port in the serial state word, which scanner_stop reads to close
 * it again. scanner_input fetches a code from the port or from the environment group kScanGroup
 * and gives it to apply_scanned_code, which stores it and lets the field's parameters decide what
 * happens next.
 */
#include "runtime/mant/scanner_input.h"

#include "platform/ui/ui.h"
#include "platform/ui/ui_messages.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/program_params.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/output/serial_port.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/form_table.h"
#include "runtime/screens/screen_action.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/message_box.h"
#include "runtime/win/action_code.h"
#include "runtime/win/window_stack.h"

namespace {

constexpr std::uint16_t kScanDefinition = 26;  // SCANDEF$
constexpr std::uint16_t kScanWindow = 27;      // SCANWIN$
constexpr std::uint16_t kScanSet = 28;         // SCANSET$
constexpr ResultCode kDeviceError = rc::device_io;  // "DEVICEIOERROR"

// A parameter holding only blanks counts as not given.
bool text_given(StringValue text) { return text.pointer && text_trim(text, trim::both).length; }

}  // namespace

ResultCode scanner_start() {
  StackMark mark = work_stack_mark();
  ResultCode enabled = expression_condition(sv("CHKSCAN"));
  StringValue definition = screen_parameter(kScanDefinition, 0);
  // Anything but 1 from the condition, an error code included, means no scanner here, and the
  // start ends quietly with 0.
  if (enabled != 1 || !text_given(definition)) {
    work_stack_release(mark);
    return 0;
  }
  // Closes a port left from an earlier start; the state word holds just one, so overwriting it
  // would lose track of the old port.
  scanner_stop();
  std::uint16_t port = open_serial_port(definition, false);
  if (port >= kSerialSlots) {
    ResultCode code = report_error(kDeviceError, definition, 0);
    show_code_message(code);
    work_stack_release(mark);
    return code;
  }
  // The open bit keeps the word non-zero for port 0, since scanner_stop takes 0 to mean that
  // nothing is open.
  state_word_set(sysvar::serial, static_cast<std::int16_t>(port | kSerialOpenBit));
  start_serial_notifications(top_window(), port);
  work_stack_release(mark);
  return 0;
}

void scanner_stop() {
  std::uint16_t serial = static_cast<std::uint16_t>(state_word_get(sysvar::serial));
  if (serial == 0) return;
  close_serial_port(static_cast<std::uint16_t>(serial & 0xFF));
  state_word_set(sysvar::serial, 0);
}

ResultCode scanner_input(std::int16_t port) {
  StackMark mark = work_stack_mark();
  StringValue code = sv("");
  // A negative port selects the group, where the last entry is taken first.
  if (port < 0) {
    std::uint16_t count = env_count(kScanGroup);
    if (count) {
      StringValue top = env_read(kScanGroup, static_cast<std::uint16_t>(count - 1));
      // Copied to the work stack before the entry is deleted, so the code outlives its place in
      // the store.
      if (work_stack_push(top) == 0) code = work_stack_top();
      env_delete(kScanGroup, static_cast<std::uint16_t>(count - 1));
    }
  } else {
    code = read_scanned_code(static_cast<std::uint16_t>(port));
  }
  ResultCode result = 0;
  // An empty or overlong code is dropped without an error.
  if (code.pointer && code.length >= 1 && code.length <= kMaxScanCode) result = apply_scanned_code(code);
  work_stack_release(mark);
  return result;
}

ResultCode apply_scanned_code(StringValue code) {
  StackMark mark = work_stack_mark();
  // Stored before the field's rules are evaluated, so their expressions can use _SCAN$. Without a
  // current field this is all that happens.
  ResultCode result = variable_store_text(sv("_SCAN$"), code, true);
  const FormInstance* form = form_get(current_form());
  const std::uint16_t n = form ? form->current_field : 0;
  StringValue rule = n ? screen_parameter(kScanSet, static_cast<std::int16_t>(n)) : sv("");
  if (result == 0 && text_given(rule)) {
    StringValue window_rule = screen_parameter(kScanWindow, static_cast<std::int16_t>(n));
    ResultCode open_window = text_given(window_rule) ? expression_condition(window_rule) : 0;
    if (result_is_error(open_window)) {
      result = open_window;
    } else if (open_window == 1) {
      // The field's selection window takes the code: the field is cleared and told through its control.
      WindowHandle control = ui_get_item(form->window, static_cast<std::uint16_t>(n + 1999));
      set_field_value(1, n, sv(""));
      if (control) ui_send_message(control, kEditPrivateMessage, 0, 0);
    } else {
      // An empty result leaves the field and the cursor as they are.
      StringValue value = expression_text(rule);
      result = string_value_code(value);
      if (result == 0 && value.length) {
        result = set_field_value(118, n, value);
        // Moves on only when the value was stored with a code below 128; a higher code skips the
        // move and stays the result.
        if (result < 128) result = dispatch_screen_action(form->window, action_code(action::next_field, 0));
        if (result == rc::nothing) result = 0;
      }
    }
  }
  // Codes up to 121 go back to the caller without a message.
  if (result > 121 && result != rc::nothing) show_code_message(result);
  work_stack_release(mark);
  return result;
}
