// The maintenance actions of a maintenance screen: the file operations of the
// action buttons and keys, the search by key, field navigation by mode, the
// data-loss check of Esc and the switch of index.
#include <cstring>

#include "platform/ui/ui.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/file_set.h"
#include "runtime/data/line_grid.h"
#include "runtime/data/program_params.h"
#include "runtime/data/record_buffer.h"
#include "runtime/data/update_relations.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/mant/field_help.h"
#include "runtime/mant/maintenance_document.h"
#include "runtime/mant/maintenance_modes.h"
#include "runtime/mant/maintenance_screen.h"
#include "runtime/mant/maintenance_state.h"
#include "runtime/mant/module_texts.h"
#include "runtime/mant/scanner_input.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/form_table.h"
#include "runtime/screens/screen_action.h"
#include "runtime/screens/screen_build.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/message_box.h"
#include "runtime/startup/message_catalogue.h"

namespace {

// These action numbers share one switch in maintenance_action with the action:: values, so none of
// them may equal a case already listed there.
constexpr std::uint8_t kSearchByKey = 41;
constexpr std::uint8_t kSave = 42;
constexpr std::uint8_t kNextIndex = 27;
constexpr std::uint8_t kFieldRefused = 30;
constexpr std::uint16_t kUndefinedFlags = 0x00FF;  // maintenance_move_code: no operation
constexpr int kDuplicateSkips = 1000;              // moves repeated while the key is a duplicate to skip

// The actions that end with a record on the screen when the move finds one. After any other action
// maintenance_file_operation clears the screen.
bool is_navigation(std::uint16_t action) {
  switch (action) {
    case mant::TOP: case mant::PRV: case mant::RLD: case mant::NXT: case mant::BOT: case mant::LST: case mant::BLS:
      return true;
    default:
      return false;
  }
}

bool is_editable(std::uint16_t n) {
  const FieldRecord* record = field_record(n);
  return record && record->status == 0 && record->edit_order != 0 && record->edit_order != kHiddenField;
}

// The key of the current index built from buffer 1 or 2 (work-stack text).
StringValue current_key_value(std::uint16_t file, std::uint16_t which) {
  const FormInstance* form = maintenance_form();
  // A record_index of 0 means that no index was chosen and stands for index 1. The other functions
  // here use the same fallback and must agree with it.
  std::uint16_t index = form && form->record_index ? form->record_index : 1;
  return key_value(file, index, record_buffer(file, which));
}

bool key_changed(std::uint16_t file) {
  StackMark mark = work_stack_mark();
  StringValue typed = current_key_value(file, record_half::working);
  StringValue read = current_key_value(file, record_half::as_read);
  // A key that cannot be built counts as unchanged. Only the current index is compared, so a
  // change in the key of another index goes unnoticed here.
  bool changed = typed.pointer && read.pointer && sv_view(typed) != sv_view(read);
  work_stack_release(mark);
  return changed;
}

// The key bytes of the record as read copied back over the working record.
void restore_key(std::uint16_t file) {
  const FormInstance* form = maintenance_form();
  const KeyDefinition* key = key_definition(file, form && form->record_index ? form->record_index : 1);
  char* bytes = record_buffer_bytes(file);
  if (!key || !bytes) return;
  const std::uint16_t length = record_length(file);
  for (std::uint16_t s = 0; s < key->segment_count; ++s)
    for (std::uint16_t i = 0; i < key->segments[s].length; ++i) {
      std::uint32_t at = key->segments[s].offset + i;
      // The buffer holds the working record followed by the record as read. With length 100, a
      // segment at offset 4 of 3 bytes copies bytes 104 to 106 over 4 to 6; the rest of the
      // working record keeps its changes.
      if (at < length) bytes[at] = bytes[length + at];
    }
}

// The values typed since the record was read written into the record buffer (editable fields bound to
// the main file whose text differs from the saved values). A field left as shown keeps the record's
// bytes: its display form (a rounded number) never goes back.
void copy_values_to_record(std::uint16_t file) {
  // Needs save_form_values to have run after the last refresh: buffer 1 is the base of the
  // comparison, and with an older base merely displayed values would count as typed.
  FormInstance* form = maintenance_form();
  const char* current = form ? form_buffer(form, 0) : nullptr;
  const char* saved = form ? form_buffer(form, 1) : nullptr;
  const std::uint16_t count = screen_field_count();
  for (std::uint16_t n = 1; current && saved && n <= count; ++n) {
    const FieldRecord* record = field_record(n);
    if (!record || record->status || record->file != file || !(record->flags & field_flag::bound)) continue;
    if (record->edit_order == 0 || record->edit_order == kHiddenField) continue;
    // The comparison reads display_width bytes from both buffers, so a field reaching past the
    // stored values is passed over.
    if (record->value_offset + record->display_width > form->values_length) continue;
    if (std::memcmp(current + record->value_offset, saved + record->value_offset, record->display_width) == 0) continue;
    // One mark for each field keeps the work stack from growing with the number of fields.
    StackMark mark = work_stack_mark();
    write_field(file, record->file_field, field_value(n));
    work_stack_release(mark);
  }
}

// The fields and the record cleared for the next entry.
void clear_screen(std::uint16_t file) {
  refresh_all_fields(field_op::clear, 1, -1);
  if (file && data_file_is_open(file)) data_file_move(file, move_code::clear);
  document_clear();
  // Must come last: the emptied fields become the new base, so that copy_values_to_record does not
  // take the clearing itself for typing.
  save_form_values();
}

// A move of a document screen passes over the line records: the screen shows headers.
ResultCode skip_line_records(std::uint16_t file, std::uint16_t move, ResultCode result) {
  if (!document_screen()) return result;
  std::uint16_t direction = move & move_code::direction_mask;
  std::uint16_t again = static_cast<std::uint16_t>(move & ~move_code::direction_mask);
  // Repeating "first" or "last" would land on the same record again, so the move goes on with next
  // or previous; any other direction is simply repeated.
  if (direction == move_code::first) again |= move_code::next;
  else if (direction == move_code::last) again |= move_code::previous;
  else again |= direction;
  // Stops at the first record that is no line, at any result other than found, or after 32767
  // moves.
  for (int skip = 0; result == data_status::found && document_is_line_record(file) && skip < 0x7FFF; ++skip)
    result = data_file_move(file, again);
  return result;
}

ResultCode search_by_key() {
  const std::uint16_t f = maintenance_file();
  FormInstance* form = maintenance_form();
  if (!f || !form) return rc::data_error;
  if (!data_file_is_open(f)) return rc::file_not_init;
  copy_values_to_record(f);  // the key typed into the fields
  StackMark mark = work_stack_mark();
  StringValue key = current_key_value(f, record_half::working);
  ResultCode result = string_value_code(key);
  std::int16_t index = static_cast<std::int16_t>(form->record_index ? form->record_index : 1);
  if (result == 0) result = data_file_find(f, index, key, 0);
  if (result == data_status::not_found || result == data_status::end) {
    // No exact key: the first key that starts with what was typed.
    StringValue typed = text_trim(key, trim::right);
    // A key of blanks only leaves no beginning to search with, so the first result stands.
    if (typed.length) {
      ResultCode nearest = data_file_find(f, index, typed, 0);
      // Only a hit replaces the result; a failed second search leaves the answer of the exact one
      // for the message.
      if (nearest == data_status::found) result = nearest;
    }
  }
  work_stack_release(mark);
  if (result != data_status::found) {
    show_file_result(result == data_status::end ? data_status::not_found : result);
    // After an error the typed key stays on the screen. A plain miss clears the key fields and the
    // buffer, and puts the focus on the first key field. Both answer 0, since the message has been
    // shown.
    if (result_is_error(result)) return 0;
    const std::uint16_t count = screen_field_count();
    for (std::uint16_t n = 1; n <= count; ++n)
      if (is_key_field(n)) set_field_value(field_op::clear, n, sv(""));
    if (data_file_is_open(f)) data_file_move(f, move_code::clear);
    document_clear();
    maintenance_focus_first(1);
    return 0;
  }
  maintenance_set_entering_new(false);
  refresh_all_fields(field_op::after_move, 1, -1);
  // Taken right after the refresh, so that the values just shown are the base from which later
  // typing is told apart.
  save_form_values();
  ResultCode lines = document_load();
  form->mode = mant_mode::editing;
  maintenance_focus_first(2);
  // The screen is in editing mode even when loading the document lines fails; that failure is only
  // passed on as the answer.
  return lines;
}

// Leaving with Esc: from the editing modes the data-loss check and a cleared screen, from searching the
// header mode, from the header modes the form closes.
ResultCode leave_screen() {
  FormInstance* form = maintenance_form();
  const std::uint16_t f = maintenance_file();
  if (!form) return 0;
  if (maintenance_entering_new() || form->mode >= mant_mode::editing) {
    // The question is asked only if something would be lost: a changed record, or in a document
    // screen a changed line grid.
    if (f && (record_changed(f) == 1 || (document_screen() && state_word_test(sysvar::scr_stat, kGridChangedBit)))) {
      StackMark mark = work_stack_mark();
      std::uint16_t yes = ask_yes_no(message_text(sv("0018")));
      work_stack_release(mark);
      // Answering no leaves the mode, the fields and the record as they were.
      if (!yes) return 0;
    }
    maintenance_set_entering_new(false);
    clear_screen(f);
    form->mode = mant_mode::search;
    maintenance_focus_first(1);
    return 0;
  }
  if (form->mode == mant_mode::search) {
    form->mode = mant_mode::header;
    return 0;
  }
  return kCloseFormBit;
}

// Field navigation by mode: searching walks the key fields and searches after the last one; editing
// walks the other fields and saves after the last one; a new record walks every field.
ResultCode navigate(std::int16_t direction) {
  FormInstance* form = maintenance_form();
  if (!form) return 0;
  ResultCode in_lines = 0;
  // The document part is asked first; when it takes the move, its result is final and the fields
  // below are not walked.
  if (document_navigate(direction, &in_lines)) return in_lines;
  const bool entering = maintenance_entering_new();
  const bool searching = !entering && form->mode == mant_mode::search;
  const std::uint16_t count = screen_field_count();
  std::uint16_t next = form->current_field;
  for (std::uint16_t tries = 0; tries <= count; ++tries) {
    std::uint16_t candidate = next_field(next, direction);
    // Past either end (or wrapped round inside the editable range): no next field.
    if (candidate == 0 || (direction > 0) != (candidate > next)) {
      next = 0;
      break;
    }
    next = candidate;
    // A new record stops at the first candidate. Otherwise searching accepts key fields only and
    // editing accepts the others only.
    if (entering || searching == is_key_field(next)) break;
  }
  if (next == 0) {
    // Moving back before the first field does nothing; only the forward direction triggers the
    // search or the save.
    if (direction < 0) return 0;
    return searching ? search_by_key() : run_file_action(mant::SVE);
  }
  ResultCode code = go_to_field(next);
  // The focus moves only if go_to_field answered 0, so a field that may not be left keeps it.
  if (code == 0) focus_field(next);
  // The mode depends on the field now current. It is not recomputed while searching, which keeps
  // the search mode in place.
  if (!searching) maintenance_compute_mode();
  // Codes below 128 are treated as handled and become 0; higher ones reach the caller.
  return code < 128 ? 0 : code;
}

// Action 18: the first selection window of the current field when its condition holds.
ResultCode selection_window() {
  FormInstance* form = maintenance_form();
  if (!form || !form->current_field) return 0;
  const std::uint16_t n = form->current_field;
  StackMark mark = work_stack_mark();
  StringValue item = text_unquote(text_trim(screen_field_list_item(n, field_list::windows), trim::both));
  std::uint16_t parts = item.length ? list_count(item, ';') : 0;
  ResultCode code = 0;
  // The last ";" part is the condition, so at least two parts are needed before there is a window
  // to open.
  if (parts >= 2) {
    ResultCode condition = expression_condition(list_item(item, ';', parts));
    if (result_is_error(condition)) {
      code = condition;
    } else if (condition == 1) {
      // Set before the module starts, so that whatever it runs can tell which field asked for the
      // window.
      state_word_set(sysvar::cur_ed_fld, static_cast<std::int16_t>(n));
      code = run_module_command(text_trim(list_item(item, ';', 1), trim::both), module_kind_number::accept_run);
    } else {
      // A condition that does not hold empties the field and refuses it, unlike one that fails to
      // evaluate, which returns its error and leaves the field alone.
      set_field_value(field_op::clear, n, sv(""));
      code = rc::bad_data;
    }
  }
  work_stack_release(mark);
  return code;
}

}  // namespace

void maintenance_copy_values(std::uint16_t file) { copy_values_to_record(file); }

void maintenance_clear_screen(std::uint16_t file) { clear_screen(file); }

// The answer depends on the form's current index, so the set of key fields can change after
// next_index.
bool is_key_field(std::uint16_t n) {
  const std::uint16_t f = maintenance_file();
  const FormInstance* form = maintenance_form();
  const FieldRecord* record = field_record(n);
  if (!f || !form || !record || record->file != f || !(record->flags & field_flag::bound)) return false;
  const KeyDefinition* key = key_definition(f, form->record_index ? form->record_index : 1);
  if (!key) return false;
  const std::uint32_t start = field_offset(f, record->file_field);
  const std::uint32_t end = start + field_width(f, record->file_field);
  for (std::uint16_t s = 0; s < key->segment_count; ++s) {
    const std::uint32_t from = key->segments[s].offset, to = from + key->segments[s].length;
    // Any overlap counts. With a key segment of bytes 10 to 14, a field at 12 of width 8 is a key
    // field, while one starting at 15 is not, because the end is exclusive.
    if (start < to && from < end) return true;
  }
  return false;
}

std::uint8_t maintenance_compute_mode() {
  FormInstance* form = maintenance_form();
  if (!form) return mant_mode::saved;
  const ScreenRecord* screen = screen_record_get(form->screen);
  // Without a screen record the place has zeros for the type field and the bound range, and only
  // the current field and its key test remain.
  FieldPlace place{form->current_field, screen ? screen->type_field : std::uint16_t{0},
                   screen ? screen->first_bound : std::uint16_t{0}, screen ? screen->last_bound : std::uint16_t{0},
                   is_key_field(form->current_field)};
  std::uint8_t mode = screen_mode(place);
  if (maintenance_entering_new()) {
    // A new record is a modified one; a new document also keeps where it is edited (its lines, its
    // other fields), so that the document buttons of that place work on it.
    const bool placed = document_screen() && mode >= mant_mode::editing && mode != mant_mode::saved;
    // Adding the place to the modified mode keeps both facts in one byte; without a document place
    // it is the plain modified mode.
    form->mode = static_cast<std::uint8_t>(mant_mode::modified + (placed ? mode : 0));
    return form->mode;
  }
  const std::uint16_t f = maintenance_file();
  // An existing record gets the modified mark only in an editing mode, with its file open and its
  // buffer differing from what was read.
  if (mode >= mant_mode::editing && mode != mant_mode::saved && f && data_file_is_open(f) && record_changed(f) == 1)
    mode = static_cast<std::uint8_t>(mode + mant_mode::modified);
  form->mode = mode;
  return mode;
}

// With kind 1 only key fields qualify, with kind 2 only the others, and any other value takes the
// first editable field. The answer is that field's number, or 0 when none fits, in which case the
// current field is left alone.
std::uint16_t maintenance_focus_first(std::uint16_t kind) {
  // The controls follow the mode first: a control that is still disabled cannot take the focus.
  update_maintenance_status(-1, sv(""));
  const std::uint16_t count = screen_field_count();
  for (std::uint16_t n = 1; n <= count; ++n) {
    if (!is_editable(n)) continue;
    if (kind == 1 && !is_key_field(n)) continue;
    if (kind == 2 && is_key_field(n)) continue;
    WindowHandle control = maintenance_form() ? ui_get_item(maintenance_form()->window, field_control_id(n)) : 0;
    // A field whose control is not found is still accepted; only a control that exists and is
    // disabled is passed over.
    if (control && !ui_is_enabled(control)) continue;
    FormInstance* form = maintenance_form();
    // The current field and its system variable are set before the focus moves, so code that runs
    // on the focus change already sees the new field.
    if (form) form->current_field = n;
    state_word_set(sysvar::cur_ed_fld, static_cast<std::int16_t>(n));
    focus_field(n);
    return n;
  }
  return 0;
}

std::uint16_t next_index() {
  FormInstance* form = maintenance_form();
  const std::uint16_t f = maintenance_file();
  if (!form || !f) return 0;
  std::uint16_t index = static_cast<std::uint16_t>((form->record_index ? form->record_index : 1) + 1);
  // With three keys, index 3 goes to 4 and wraps to 1. An unset index counts as 1, so the first
  // call gives 2.
  if (index > key_count(f)) index = 1;
  // With the file closed only the form remembers the new index.
  if (data_file_is_open(f)) set_current_key(f, static_cast<std::int16_t>(index));
  form->record_index = index;
  return index;
}

// Works in a fixed order: typed values into the record, the store, the move, then the screen. The
// high byte of operation holds the store flags and the low byte the move, so 0x0302 splits into
// store 0x0300 and move 0x02. A store that does not succeed stops the move.
ResultCode maintenance_file_operation(std::uint16_t action, std::uint16_t operation) {
  FormInstance* form = maintenance_form();
  const std::uint16_t f = maintenance_file();
  if (!form || !f) return rc::data_error;
  if (!data_file_is_open(f)) return rc::file_not_init;
  copy_values_to_record(f);
  const std::uint16_t store = operation & 0xFF00;
  const std::uint16_t both = store_flag::apply | store_flag::revert;
  // Noted before the store, because the store can change the status of the file.
  const bool positioned = data_file_status(f) == data_status::found;
  ResultCode result = 0;
  if (store & both) {
    std::uint16_t flags = store;
    // A record being entered is not in the file yet: its store is an insert (as INS stores it).
    if (!positioned && (flags & store_flag::operation_mask) == store_flag::update)
      flags = static_cast<std::uint16_t>((flags & ~(store_flag::operation_mask | store_flag::revert)) | store_flag::insert);
    // A revert on its own needs a record already in the file; without one it is refused before any
    // update relation runs.
    if ((store & both) == store_flag::revert && !positioned) {
      result = kStoreRefusedKey;
    } else if ((store & both) != both || !positioned || record_changed(f) == 1) {
      StackMark mark = work_stack_mark();
      const ScreenRecord* screen = screen_record_get(form->screen);
      StringValue selector = update_selector(screen_option(sv("RELOPT%")), screen ? screen->group7_mark : 0);
      StringValue check = list_item(screen_option(sv("IK$(1)")), ',', 1);
      result = string_value_code(selector);
      if (result == 0) result = store_record_with_updates(flags, f, selector, check);
      if (result == 0) {
        StringValue saved = screen_parameter(param::saved, 0);
        // Runs only after a successful store, and its answer replaces the result: anything but 0
        // also keeps the move from happening.
        if (saved.pointer && saved.length) result = expression_execute(saved);
      }
      work_stack_release(mark);
    }
  }
  const std::uint16_t move = operation & 0xFF;
  if (result != 0 && !result_is_error(result)) {
    // A refused store ("Clave incorrecta" for a key that exists): the screen keeps what was typed, so
    // that it can be corrected and stored again.
    show_file_result(result);
    return 0;
  }
  if (result == 0) {
    result = data_file_move(f, move);
    // The first move is repeated up to 1000 times while it reports a duplicate; the limit keeps a
    // long run of them from holding the screen.
    for (int skip = 0; result == data_status::duplicate && skip < kDuplicateSkips; ++skip)
      result = data_file_move(f, move);
    result = skip_line_records(f, move, result);
  }
  const bool cleared_for_new = (move & move_code::clear) && result == data_status::cleared;
  // A cleared buffer is the expected outcome of a move that asks for one, so no message is shown
  // for it.
  if (!cleared_for_new) show_file_result(result);
  if (result_is_error(result)) return result;
  // Two outcomes follow: a navigation that found a record shows it for editing; everything else
  // ends on an empty screen, ready for a new record after NEW and for a search otherwise.
  if (is_navigation(action) && result == data_status::found) {
    maintenance_set_entering_new(false);
    refresh_all_fields(field_op::after_move, 1, -1);
    save_form_values();
    ResultCode lines = document_load();
    // Returns before the mode is set, so after a failed load of the lines the form keeps its
    // former mode.
    if (result_is_error(lines)) return lines;
    form->mode = mant_mode::editing;
    maintenance_focus_first(2);
  } else {
    clear_screen(f);
    if (action == mant::NEW) {
      maintenance_set_entering_new(true);
      form->mode = mant_mode::modified;
      maintenance_focus_first(0);
    } else {
      maintenance_set_entering_new(false);
      form->mode = mant_mode::search;
      maintenance_focus_first(1);
    }
  }
  if (move & move_code::clear) {
    // Comes after clear_screen, which would wipe out any values these statements put into the
    // fields.
    ResultCode set = run_set_statements();
    if (result_is_error(set)) return set;
  }
  return result_is_error(result) ? result : 0;
}

// Settles which operation an action stands for, then leaves the work to
// maintenance_file_operation. Each check can end or change the action, so their order matters: the
// document part first, the deletion question before typed values are copied, and the key test
// after that copy.
ResultCode run_file_action(std::uint16_t action) {
  FormInstance* form = maintenance_form();
  const std::uint16_t f = maintenance_file();
  if (!form || !f) return rc::data_error;
  if (!data_file_is_open(f)) return rc::file_not_init;
  bool documents = false;
  ResultCode document = document_action(action, &documents);
  if (documents) return document;
  // A save without a record from the file is the end of a new entry. It takes the operation of
  // NEW, so after a successful store the screen is ready for the next new record.
  if (action == mant::SVE && data_file_status(f) != data_status::found) action = mant::NEW;
  std::uint16_t operation = maintenance_move_code(action);
  if (operation == kUndefinedFlags) return 0;
  StringValue void_text = screen_parameter(param::voidmode, 0);
  std::int16_t void_mode = void_text.pointer ? static_cast<std::int16_t>(text_to_int(void_text)) : 0;
  // Each bit set in the screen's parameter removes that bit from the operation: 0x0302 with a mask
  // of 0x0100 leaves 0x0202, which changes the store part but not the move.
  operation = static_cast<std::uint16_t>(operation & ~static_cast<std::uint16_t>(void_mode));
  const std::int16_t last_key = state_word_get(sysvar::last_key);
  const FieldRecord* current = field_record(form->current_field);
  // On a field with the update flag, the page keys perform that field's update and the file action
  // is not run.
  if ((last_key == key_class::page_up || last_key == key_class::page_down) && current &&
      (current->flags & field_flag::update)) {
    StackMark mark = work_stack_mark();
    ResultCode code = set_field_value(field_op::perform | field_op::update | field_op::force, form->current_field,
                                      field_value(form->current_field));
    work_stack_release(mark);
    return code;
  }
  if (action == mant::DEL) {
    StackMark mark = work_stack_mark();
    std::uint16_t yes = ask_yes_no(message_text(sv("0025")));
    work_stack_release(mark);
    if (!yes) return 0;
  }
  copy_values_to_record(f);
  // Tested after the copy, since only then does the working record hold the typed key. It concerns
  // records already in the file; in a new entry the key may be changed freely.
  if (data_file_status(f) == data_status::found && key_changed(f)) {
    StackMark mark = work_stack_mark();
    show_message(sv(""), message_text(sv("0024")));
    work_stack_release(mark);
    restore_key(f);
    // Operation 0 has no store flags, so nothing is written, and RLD is a navigation action, so a
    // record found by the move is shown again.
    operation = 0;
    action = mant::RLD;
  }
  return maintenance_file_operation(action, operation);
}

// Splits the code into an action and a one-byte argument. Document screens get the first try at
// line moves and at the end of the form through their bool answer, and actions not listed go to
// the default handling of forms.
ResultCode maintenance_action(ActionCode code) {
  FormInstance* form = maintenance_form();
  if (!form) return 0;
  const std::uint8_t a = action_of(code);
  const std::uint8_t argument = action_argument(code);
  switch (a) {
    case action::edit_private:
      return selection_window();
    case action::help:
      return field_help(current_form(), nullptr);
    case action::cancel:
      return leave_screen();
    case action::window_private:
      return scanner_input(argument);
    case action::captured:
      return scanner_input(-1);
    case action::maintenance:
      if (argument == mant::FND) {
        ResultCode found = find_record();
        return found;
      }
      if (argument == mant::index_button) {
        // Only a screen that is already searching advances to the next index; from any other mode
        // the button returns to searching with the index unchanged.
        if (form->mode == mant_mode::search) next_index();
        maintenance_set_entering_new(false);
        clear_screen(maintenance_file());
        form->mode = mant_mode::search;
        maintenance_focus_first(1);
        return 0;
      }
      if (argument == mant::ok_button) return default_form_action(code);
      return run_file_action(argument);
    case kNextIndex:
      next_index();
      return 0;
    case action::close_request: {
      MaintenanceState* state = maintenance_state_current();
      if (state && state->own_file_set) {
        StackMark mark = work_stack_mark();
        select_file_set(sv("RESTORE"));
        work_stack_release(mark);
        // Reset at once, so that a second close request does not restore the file set again.
        state->own_file_set = false;
      }
      // The number is kept because the document, the state and the form are each released by it,
      // the form last.
      std::uint16_t number = current_form();
      document_close(number);
      maintenance_state_remove(number);
      close_form(static_cast<std::int16_t>(number));
      return 4;
    }
    case kFieldRefused:
      return rc::bad_data;
    case kSearchByKey:
      return search_by_key();
    case kSave:
      return run_file_action(mant::SVE);
    case action::focus_received:
      return default_form_action(code);
    case action::next_field:
      return navigate(+1);
    case action::down:
    case action::up: {
      ResultCode moved = 0;
      // In the lines of a document the arrows move between lines; when that is not taken, they
      // walk the fields like the next and previous actions.
      if (document_line_move(a == action::down ? +1 : -1, &moved)) return moved;
      return navigate(a == action::down ? +1 : -1);
    }
    case action::previous_field:
      return navigate(-1);
    case action::end_of_form: {
      ResultCode ended = 0;
      if (document_end_lines(&ended)) return ended;
      return run_file_action(mant::SVE);
    }
    default: {
      ResultCode result = default_form_action(code);
      // The default action may have changed the current field, on which the mode depends, so the
      // mode is worked out afterwards and the action's own result is returned.
      maintenance_compute_mode();
      return result;
    }
  }
}
