/*
 * Reads and sets window texts through work-stack buffers and packs the cursor position into one
 * number.
 */
#include "runtime/win/window_text.h"

#include "platform/ui/ui.h"
#include "runtime/core/work_stack.h"
#include "runtime/win/window_stack.h"

StringValue get_window_text(WindowHandle window, std::int16_t max) {
  if (!window || !ui_is_window(window)) return string_value_error(rc::data_error);
  std::uint16_t limit = max < 0 ? 384 : static_cast<std::uint16_t>(max);
  StackMark mark = work_stack_mark();
  // One byte more than the limit leaves room for the closing zero.
  if (ResultCode code = work_stack_alloc(static_cast<std::uint16_t>(limit + 1), 0)) return string_value_error(code);
  StringValue room = work_stack_top();
  std::int32_t length = ui_get_text(window, const_cast<char*>(room.pointer), limit + 1);
  if (length < 0) length = 0;
  return work_stack_return(mark, string_value_make(room.pointer, static_cast<std::uint16_t>(length)));
}

ResultCode set_window_text(WindowHandle window, StringValue text) {
  if (!window || !ui_is_window(window)) return rc::data_error;
  if (ResultCode code = string_value_code(text)) return code;
  StackMark mark = work_stack_mark();
  // The value carries a length, while ui_set_text takes a zero-terminated string; that string
  // lives on the work stack, so the release must follow the call.
  const char* zero_terminated = work_stack_cstring(text);
  bool done = ui_set_text(window, zero_terminated);
  work_stack_release(mark);
  return done ? 0 : rc::control_error;
}

ResultCode set_item_text(std::uint16_t control_id, StringValue text) {
  return set_window_text(ui_get_item(top_window(), control_id), text);
}

std::uint32_t cursor_position() {
  GfxPoint p = ui_cursor_position();
  // The 16-bit casts stop a negative y from spreading its sign into x: x 3 and y -1 give
  // 0x0003FFFF.
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.x)) << 16) | static_cast<std::uint16_t>(p.y);
}
