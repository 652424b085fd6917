// The fields of the current form. A field's stored text lives in the form's current values at its
// value offset (display width bytes, blank-padded); the input control shows the display text. A value
// that cannot be formatted is reported (message 0017) and nothing is stored.
#include "runtime/screens/form_fields.h"

#include <cstring>

#include "platform/ui/ui.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/field_display.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/field_definition.h"
#include "runtime/screens/form_table.h"
#include "runtime/screens/screen_action.h"
#include "runtime/screens/screen_build.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/win/action_code.h"
#include "runtime/win/controls.h"

namespace {

constexpr std::uint16_t kAuxCheckBoxes = 16;  // _AUXSTAT: logical fields are check boxes
constexpr std::uint16_t kScrWrapped = 16;   // _SCRSTAT: navigation wrapped inside BOUNDS$

FormInstance* current_instance() { return form_get(current_form()); }

// Type P is normalised and displayed by the rules of type A. The record keeps its own letter, so
// code that tests f->type directly still sees P.
char effective_type(const FieldRecord* f) { return f->type == 'P' ? 'A' : f->type; }

// Replaces the first two "%s" of a catalogue text by a and b (the text itself is never a format).
StringValue fill_two(StringValue text, StringValue a, StringValue b) {
  // Only the template is scanned, so a "%s" inside an inserted text stays as it is. "Bad%s:%s"
  // with " 3" and "x" becomes "Bad 3:x": the first match at 3 copies "Bad" and " 3" and moves
  // start to 5, the second at 6 copies ":" and "x" and moves it to 8, leaving an empty tail.
  StringValue parts[2] = {a, b};
  std::uint16_t used = 0;
  StringValue out = work_stack_fill(0, ' ');
  std::uint16_t start = 0;
  for (std::uint16_t i = 0; i + 1 < text.length && used < 2; ++i) {
    if (text.pointer[i] == '%' && text.pointer[i + 1] == 's') {
      out = work_stack_concat(out, StringValue{text.pointer + start, static_cast<std::uint16_t>(i - start)}) == 0 ? work_stack_top() : out;
      out = work_stack_concat(out, parts[used++]) == 0 ? work_stack_top() : out;
      start = static_cast<std::uint16_t>(i + 2);
      // Steps over the "s"; the loop's own increment steps over the "%".
      ++i;
    }
  }
  // The tail after the last placeholder, or the whole text if there was none. Arguments without a
  // placeholder are dropped.
  if (work_stack_concat(out, StringValue{text.pointer + start, static_cast<std::uint16_t>(text.length - start)}) == 0) out = work_stack_top();
  return out;
}

// Message 0017 with the field number and the offending text, shown; returns code.
ResultCode report_bad_value(ResultCode code, std::uint16_t n, StringValue text) {
  StackMark mark = work_stack_mark();
  StringValue number = string_value_format(8, " %u", static_cast<unsigned>(n));
  // A text that is itself an error value has no characters to show, so the message gets an empty
  // one.
  StringValue shown = string_value_code(text) ? sv("") : text;
  StringValue message = fill_two(message_text(sv("0017")), number, shown);
  report_error(code, message, 0);
  show_code_message(code);
  work_stack_release(mark);
  return code;
}

WindowHandle form_window() {
  FormInstance* form = current_instance();
  return form ? form->window : 0;
}

// The text of a field's list item n in its own trimmed form.
StringValue list_text(std::uint16_t n, std::uint16_t which) { return text_trim(screen_field_list_item(n, which), trim::both); }

// Adds the fields of a list (screen variables or numbers) and, transitively, their own lists.
void expand_update_list(StringValue list, bool* seen, std::uint16_t count, std::uint16_t* order, std::uint16_t* length) {
  // Walks the lists depth first and writes each field to order once. If field 5 lists "6,7" and
  // field 6 lists "7,5", with 5 already marked by the caller, the result is 6, 7: the second 7 and
  // the return to 5 are both skipped.
  std::uint32_t cursor = 0;
  StringValue item;
  // One semicolon anywhere makes the semicolon the separator of the whole list; otherwise it is
  // the comma.
  while (list.length && list_item_next(list, list.length && std::memchr(list.pointer, ';', list.length) ? ';' : ',', &cursor, &item)) {
    item = text_trim(item, trim::both);
    if (!item.length) continue;
    // A leading digit means a field number, anything else a screen variable.
    std::uint16_t n = item.pointer[0] >= '0' && item.pointer[0] <= '9' ? static_cast<std::uint16_t>(text_to_int(item))
                                                                       : field_by_variable(item);
    if (n == 0 || n > count || seen[n]) continue;
    // Marked before the recursion below, which is what ends lists that refer to each other and
    // keeps order within the number of fields.
    seen[n] = true;
    order[(*length)++] = n;
    FieldRecord* f = field_record(n);
    if (f && (f->flags & field_flag::update)) expand_update_list(list_text(n, field_list::update), seen, count, order, length);
  }
}

// PERFORM$ of field n, then its UPDFIELDS$ list refreshed from the display values.
ResultCode perform_and_update(std::uint16_t n, std::uint16_t flags) {
  FieldRecord* f = field_record(n);
  if (!f) return 0;
  // The update flag alone is enough to run PERFORM$, so the list below is refreshed after the
  // field's own action.
  if ((flags & (field_op::perform | field_op::update)) && (f->flags & field_flag::perform)) {
    ResultCode code = expression_execute(list_text(n, field_list::perform));
    // Only codes from 128 up stop here; with a lower one the update list is still refreshed.
    if (code >= 128) return code;
  }
  if ((flags & field_op::update) && (f->flags & field_flag::update)) {
    std::uint16_t count = screen_field_count();
    // One element more than the maximum, because fields are numbered from 1 and the number is the
    // index.
    bool seen[kMaxFormFields + 1] = {};
    std::uint16_t order[kMaxFormFields];
    std::uint16_t length = 0;
    // The changed field counts as seen, so a list that leads back to it does not set it again.
    seen[n] = true;
    expand_update_list(list_text(n, field_list::update), seen, count, order, &length);
    for (std::uint16_t i = 0; i < length; ++i) {
      StackMark mark = work_stack_mark();
      // Asks for the computed value, so a field with an ASSIGN$ expression is evaluated anew while
      // others take their record or stored text.
      StringValue value = field_display_value(field_op::computed, order[i]);
      ResultCode code = string_value_code(value);
      // Refreshed fields only show their new values; their own lists were expanded already.
      if (!code) code = set_field_value(static_cast<std::uint16_t>(flags & ~(field_op::perform | field_op::update)), order[i], value);
      // The value lies on the work stack, so the mark may be released only after set_field_value
      // has used it.
      work_stack_release(mark);
      if (code >= 128) return code;
    }
  }
  return 0;
}

}  // namespace

std::uint16_t field_control_id(std::uint16_t n) { return n ? static_cast<std::uint16_t>(control_id::first_field + n - 1) : 0; }

// Returns a view into the form's value block, padding included, not a copy. It changes with the
// next store to the field and is invalid once the form is closed or its values are allocated
// again. Without a form, a field or enough room in the block the result is empty.
StringValue field_value(std::uint16_t n) {
  FormInstance* form = current_instance();
  FieldRecord* f = field_record(n);
  char* values = form_buffer(form, 0);
  if (!f || !values || f->value_offset + f->display_width > form->values_length) return sv("");
  return StringValue{values + f->value_offset, f->display_width};
}

StringValue field_text(std::uint16_t n) {
  FieldRecord* f = field_record(n);
  StringValue value = field_value(n);
  // Numeric fields lose blanks on both sides, others only on the right, and type F keeps its full
  // width.
  if (f && f->type != 'F') value = text_trim(value, field_type_numeric(f->type) ? trim::both : trim::right);
  return work_stack_push(value) == 0 ? work_stack_top() : string_value_error(rc::out_of_memory);
}

// Works in a fixed order: normalise, show, store, write the record, then run the follow-up
// actions, which therefore find the new value in place. A text that cannot be formatted returns
// before the control or the buffer is touched.
ResultCode set_field_value(std::uint16_t flags, std::uint16_t n, StringValue text) {
  FieldRecord* f = field_record(n);
  FormInstance* form = current_instance();
  if (!f || !form) return rc::data_error;
  if (f->status) return f->status;
  if (string_value_code(text)) return string_value_code(text);
  StackMark mark = work_stack_mark();
  char type = effective_type(f);
  StringValue stored = text;
  StringValue shown = text;
  // When clearing a no-clear field the text skips normalising and masking and is used as it is for
  // both the buffer and the control.
  if (!((flags & field_op::clear) && (f->flags & field_flag::no_clear))) {
    stored = normalise_entry(type, text, f->display_width);
    if (string_value_code(stored)) {
      // The code is copied out before the release, as stored lies above the mark. The message uses
      // the caller's text, not the failed result.
      ResultCode code = string_value_code(stored);
      work_stack_release(mark);
      return report_bad_value(code, n, text);
    }
    // The display text is made from the normalised value, not from the input, so the control shows
    // what is being kept.
    shown = display_value(type, stored, f->display_width);
    if (string_value_code(shown)) {
      ResultCode code = string_value_code(shown);
      work_stack_release(mark);
      return report_bad_value(code, n, text);
    }
  }
  // The control shows the display text, trimmed on the right except for type "F".
  WindowHandle window = form->window;
  // Hidden fields have no control to update but still go through the storing below.
  if (f->edit_order != kHiddenField && window) {
    WindowHandle control = ui_get_item(window, field_control_id(n));
    if (control) {
      if (type == 'L' && state_word_test(sysvar::aux_stat, kAuxCheckBoxes)) {
        bool yes = stored.length && stored.pointer[0] == '1';
        ui_send_message(control, bm::set_check, yes ? 1 : 0, 0);
      }
      set_control_text(window, field_control_id(n), type == 'F' ? shown : text_trim(shown, field_type_numeric(type) ? trim::both : trim::right));
    }
  }
  // Stored at the field's offset, blank-padded to its display width.
  char* values = form_buffer(form, 0);
  bool changed = false;
  if (values && f->value_offset + f->display_width <= form->values_length) {
    char padded[1024];
    std::uint16_t width = f->display_width < sizeof padded ? f->display_width : sizeof padded;
    // Blank-filling first also clears the rest of a longer old value: "ab" in a field of width 5
    // is stored as "ab" and three blanks.
    std::memset(padded, ' ', width);
    std::memcpy(padded, stored.pointer, stored.length < width ? stored.length : width);
    // Both sides are padded, so a difference in trailing blanks is no change. The result decides
    // below whether PERFORM$ and the update list may run.
    changed = std::memcmp(values + f->value_offset, padded, width) != 0;
    if (changed || (flags & field_op::force)) std::memcpy(values + f->value_offset, padded, width);
  }
  ResultCode code = 0;
  // The record write does not depend on changed. Flags 118 (64+32+16+4+2) contain write_record but
  // not force, so leaving a field unaltered writes its record field again yet does not repeat
  // PERFORM$.
  if ((f->flags & field_flag::main_file) && (flags & field_op::write_record))
    code = write_field(f->file, f->file_field, text_trim(stored, trim::right));
  // The fields refreshed from here come back to this function without the perform and update
  // flags, so the chain stops after one level.
  if (code < 128 && (changed || (flags & field_op::force))) code = perform_and_update(n, flags);
  work_stack_release(mark);
  return code;
}

// The first source that applies wins: the saved buffer, the ASSIGN$ expression, the bound record
// field, the empty text for clear, and last the stored value.
StringValue field_display_value(std::uint16_t flags, std::uint16_t n) {
  FieldRecord* f = field_record(n);
  FormInstance* form = current_instance();
  if (!f || !form) return string_value_error(rc::data_error);
  StackMark mark = work_stack_mark();
  StringValue value;
  bool bound = f->flags & field_flag::bound;
  std::uint16_t current_file = static_cast<std::uint16_t>(state_word_get(sysvar::cur_fil));
  if (flags & field_op::saved) {
    char* saved = form_buffer(form, 1);
    value = saved ? StringValue{saved + f->value_offset, f->display_width} : sv("");
  } else if ((flags & field_op::computed) && (f->flags & field_flag::assigned)) {
    value = expression_text(list_text(n, field_list::assign));
  } else if (bound && (((flags & field_op::record) && f->file == current_file) || (!(flags & field_op::clear) && f->file != current_file))) {
    value = read_field(f->file, f->file_field, record_half::working);
  } else if (flags & field_op::clear) {
    value = sv("");
  } else {
    value = field_value(n);
  }
  if (string_value_code(value)) {
    // The code is taken before the release, since the failed value may lie above the mark. The
    // message then carries no text.
    ResultCode code = string_value_code(value);
    work_stack_release(mark);
    report_bad_value(code, n, sv(""));
    return string_value_error(code);
  }
  if (f->type != 'F') value = text_trim(value, trim::right);
  return work_stack_return(mark, value);
}

ResultCode refresh_fields(std::uint16_t flags, StringValue field_list_text) {
  char separator = field_list_text.length && std::memchr(field_list_text.pointer, ';', field_list_text.length) ? ';' : ',';
  std::uint32_t cursor = 0;
  StringValue item;
  while (field_list_text.length && list_item_next(field_list_text, separator, &cursor, &item)) {
    item = text_trim(item, trim::both);
    if (!item.length) continue;
    std::uint16_t n = item.pointer[0] >= '0' && item.pointer[0] <= '9' ? static_cast<std::uint16_t>(text_to_int(item))
                                                                       : field_by_variable(item);
    // Entries that name no field of the form are passed over without an error.
    if (!field_record(n)) continue;
    StackMark mark = work_stack_mark();
    StringValue value = field_display_value(flags, n);
    ResultCode code = string_value_code(value);
    // A value with an error code is not set. Below 128 the loop goes on with the next field; from
    // 128 it ends.
    if (!code) code = set_field_value(flags, n, value);
    work_stack_release(mark);
    if (code >= 128) return code;
  }
  return 0;
}

ResultCode refresh_all_fields(std::uint16_t flags, std::uint16_t first, std::int16_t last) {
  std::uint16_t count = screen_field_count();
  // A negative last, or one past the end, means the last field; a last of 0 refreshes nothing. A
  // first of 0 is taken as 1.
  std::uint16_t end = last < 0 || last > count ? count : static_cast<std::uint16_t>(last);
  for (std::uint16_t n = first ? first : 1; n <= end; ++n) {
    StackMark mark = work_stack_mark();
    StringValue value = field_display_value(flags, n);
    ResultCode code = string_value_code(value);
    if (!code) code = set_field_value(flags, n, value);
    work_stack_release(mark);
    if (code >= 128) return code;
  }
  return 0;
}

ResultCode field_alarm(std::uint16_t n) {
  FieldRecord* f = field_record(n);
  if (!f || !(f->flags & field_flag::alarm)) return 0;
  StringValue item = list_text(n, field_list::alarm);
  if (!item.length) return 0;
  StackMark mark = work_stack_mark();
  // A quoted text at the start of the item is the message; the rest is the condition.
  StringValue message = sv("");
  StringValue condition = item;
  char q = item.pointer[0];
  if (q == '\'' || q == '"') {
    // Without a closing quote the whole item stays the condition. For 'Too big' x<100 the closing
    // quote is at index 8, so the message is the 7 characters "Too big" and the condition is
    // "x<100".
    const void* end = std::memchr(item.pointer + 1, q, item.length - 1);
    if (end) {
      std::uint16_t close = static_cast<std::uint16_t>(static_cast<const char*>(end) - item.pointer);
      message = StringValue{item.pointer + 1, static_cast<std::uint16_t>(close - 1)};
      condition = text_trim(StringValue{item.pointer + close + 1, static_cast<std::uint16_t>(item.length - close - 1)}, trim::both);
    }
  }
  ResultCode result = expression_condition(condition);
  ResultCode code = 0;
  // Results from 122 up are evaluation failures, except an empty expression, which passes. 0 means
  // the condition is false, and the values in between pass.
  if (result >= 122 && result != rc::empty_expression) {
    code = result;
    show_code_message(code);
  } else if (result == 0) {
    // Shown by action 30, which the refused move delivers.
    code = rc::bad_data;
    report_error(code, message, 0);
  }
  work_stack_release(mark);
  return code;
}

std::uint16_t next_field(std::uint16_t current, std::int16_t direction) {
  ScreenRecord* screen = screen_record_get(current_screen());
  if (!screen) return 0;
  std::uint16_t first = 1, last = screen->field_count;
  // The bounds apply only while the current field lies inside them; from outside, the whole screen
  // is the range.
  bool in_bounds = screen->first_bound && current >= screen->first_bound && current <= screen->last_bound;
  if (in_bounds) {
    first = screen->first_bound;
    last = screen->last_bound;
  }
  // The editable fields of the range in edit order.
  std::uint16_t order[kMaxFormFields];
  std::uint16_t count = 0;
  for (std::uint16_t n = first; n <= last; ++n) {
    FieldRecord* f = field_record(n);
    if (f && (f->flags & field_flag::editable)) order[count++] = n;
  }
  // An insertion sort with a strict comparison, so fields of equal edit order stay in field number
  // order.
  for (std::uint16_t i = 1; i < count; ++i)
    for (std::uint16_t j = i; j > 0 && field_record(order[j - 1])->edit_order > field_record(order[j])->edit_order; --j)
      std::swap(order[j - 1], order[j]);
  if (!count) return 0;
  std::int32_t at = -1;
  for (std::uint16_t i = 0; i < count; ++i)
    if (order[i] == current) at = i;
  // The current field is not among the editable ones, for example 0: moving forward starts at the
  // first, backward at the last.
  if (at < 0) return direction > 0 ? order[0] : order[count - 1];
  std::int32_t next = at + (direction > 0 ? 1 : -1);
  // With bounds 4 to 6 in edit order 4, 6, 5, moving forward from 5 gives position 3, which is
  // outside, so the wrap below returns 4. Without bounds the same step returns 0.
  if (next >= 0 && next < count) return order[next];
  if (!in_bounds) return 0;
  state_word_flag(sysvar::scr_stat, kScrWrapped, true);
  return next < 0 ? order[count - 1] : order[0];
}

ResultCode go_to_field(std::uint16_t n) {
  FormInstance* form = current_instance();
  if (!form || !field_record(n)) return rc::data_error;
  // Forward is judged by field number, not by edit order. A current field of 0 means none has been
  // entered yet, so there is nothing to check.
  if (form->current_field && n > form->current_field) {
    ResultCode code = field_alarm(form->current_field);
    // Any non-zero code refuses the move, and the current field stays as it was.
    if (code) return code;
  }
  form->current_field = n;
  state_word_set(sysvar::cur_ed_fld, static_cast<std::int16_t>(n));
  return 0;
}

void focus_field(std::uint16_t n) {
  WindowHandle window = form_window();
  WindowHandle control = window ? ui_get_item(window, field_control_id(n)) : 0;
  if (!control) return;
  // The focus is set only when it is elsewhere, which avoids needless focus messages; the text is
  // selected in both cases.
  if (ui_get_focus() != control) ui_set_focus(control);
  ui_send_message(control, em::set_sel, 0, static_cast<LParam>(-1));
}

ResultCode check_field_on_leave(std::uint16_t n) {
  // Esc leaves the field without reading the control, so the typed text is neither checked nor
  // stored.
  if (state_word_get(sysvar::last_key) == key_class::escape) return 0;
  FieldRecord* f = field_record(n);
  WindowHandle window = form_window();
  if (!f || !window || f->edit_order == kHiddenField || !(f->flags & field_flag::editable)) return 0;
  if (!ui_get_item(window, field_control_id(n))) return 0;
  StackMark mark = work_stack_mark();
  ResultCode code = 0;
  StringValue typed = get_control_text(window, field_control_id(n), static_cast<std::int16_t>(f->input_length + 2));
  if (string_value_code(typed)) {
    code = string_value_code(typed);
  } else {
    // The state of a check box is turned into the text a user would have typed, so it takes the
    // same path as other entries: checked becomes the display form of "1", unchecked the empty
    // text.
    if (effective_type(f) == 'L' && state_word_test(sysvar::aux_stat, kAuxCheckBoxes)) {
      bool checked = ui_send_message(ui_get_item(window, field_control_id(n)), bm::get_check, 0, 0) == static_cast<LResult>(bm::checked);
      typed = checked ? display_value('L', sv("1"), 0xFFFF) : sv("");
    }
    // Tested before storing, so a refused search value never reaches the form's buffer or the
    // record.
    code = search_value_check(n, typed);
    if (code) {
      report_error(code, field_variable(n), 0);
      show_code_message(code);
      // The original code has been shown; bad_data replaces it so that the result lies above 121
      // and keeps the user in the field.
      code = rc::bad_data;
    } else {
      code = set_field_value(field_op::typed, n, typed);
    }
  }
  work_stack_release(mark);
  // The form is looked up again because set_field_value may have run PERFORM$ expressions in the
  // meantime.
  if (FormInstance* form = current_instance()) {
    // Remembers the refusing field until that same field passes; success in another one leaves the
    // mark alone.
    if (code > 121) form->refused_field = n;
    else if (form->refused_field == n) form->refused_field = 0;
  }
  return code > 121 ? code : 0;
}

// Copies the block to the work stack, so the text survives later changes to the fields. Without a
// value block it is empty.
StringValue form_values_text() {
  FormInstance* form = current_instance();
  char* values = form_buffer(form, 0);
  if (!values) return work_stack_fill(0, ' ');
  return work_stack_push(StringValue{values, form->values_length}) == 0 ? work_stack_top() : string_value_error(rc::out_of_memory);
}

void save_form_values() {
  FormInstance* form = current_instance();
  char* values = form_buffer(form, 0);
  char* saved = form_buffer(form, 1);
  // Both halves have the same length and field offsets, so one copy is enough and
  // field_display_value can read either with the same offset.
  if (values && saved) std::memcpy(saved, values, form->values_length);
}

