// Opening and running a maintenance screen, its button row, status line and
// index button, and the action handler that refreshes them after each action.
#include "platform/fs/file_system.h"
#include "platform/ui/ui.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/file_set.h"
#include "runtime/data/program_params.h"
#include "runtime/data/record_buffer.h"
#include "runtime/data/update_relations.h"
#include "runtime/expr/placeholder_expand.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/mant/maintenance_document.h"
#include "runtime/mant/maintenance_modes.h"
#include "runtime/mant/maintenance_screen.h"
#include "runtime/mant/maintenance_state.h"
#include "runtime/mant/program_file.h"
#include "runtime/mant/scanner_input.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/form_table.h"
#include "runtime/screens/form_window.h"
#include "runtime/screens/screen_build.h"
#include "runtime/screens/screen_file.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/win/action_code.h"
#include "runtime/win/controls.h"
#include "runtime/win/message_loop.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_kind.h"
#include "runtime/win/window_stack.h"

namespace {

constexpr std::uint16_t kScreenFileType = 2;  // "PAN"
constexpr std::uint16_t kButtonRowFlags = 0x51;
// The widest part of the caption is the key number: "[ 10 ]" takes six characters, which leaves
// one cell spare.
constexpr std::uint16_t kIndexButtonColumns = 7;
constexpr std::uint16_t kWindowsControlError = rc::control_error;

WindowHandle form_window() {
  const FormInstance* form = maintenance_form();
  return form ? form->window : 0;
}

// Item 1 of SET$: «SCRBACK=VAR$» copies the variable's text over the start of the saved values.
void apply_set_back() {
  StackMark mark = work_stack_mark();
  StringValue item = text_trim(set_option_item(1), trim::both);
  constexpr std::string_view kBack = "SCRBACK=";
  if (item.pointer && item.length > kBack.size() && sv_view(item).substr(0, kBack.size()) == kBack) {
    // What follows the eight characters of the prefix is the variable's name, so "SCRBACK=OLD$"
    // reads OLD$.
    StringValue name = string_value_slice(item, static_cast<std::int16_t>(kBack.size()), 0xFFFF);
    StringValue text = variable_read_value(name);
    FormInstance* form = maintenance_form();
    char* saved = form ? form_buffer(form, 1) : nullptr;
    // A text longer than the form's values is skipped whole, not cut, which keeps the copy inside
    // the buffer. A shorter one replaces only the leading characters and leaves the rest as they
    // were.
    if (text.pointer && saved && text.length <= form->values_length)
      for (std::uint16_t i = 0; i < text.length; ++i) saved[i] = text.pointer[i];
  }
  work_stack_release(mark);
}

// The status line (id 1481) along the bottom of the window and the index button at its right.
void create_status_line(WindowHandle window) {
  // With cells of 8 by 16 in a client area of 640 by 400, the height is 20, y is 379 and the
  // button is 56 wide. The button then starts at 583, and the text runs from 2 for 580 pixels,
  // ending just before it.
  const CellSize cell = get_cell_size();
  const GfxRect client = ui_get_client_rect(window);
  const std::int16_t height = static_cast<std::int16_t>(cell.height + 4);
  const std::int16_t y = static_cast<std::int16_t>(client.bottom - height - 1);
  const std::int16_t width = static_cast<std::int16_t>(client.right - client.left);
  const std::int16_t button = static_cast<std::int16_t>(kIndexButtonColumns * cell.width);
  // Each control is created only when its id is not in the window yet, so a second call adds no
  // duplicates.
  if (!ui_get_item(window, kStatusControl))
    ui_create_window(0, "STATIC", "", ws::child | ws::visible, 2, y + 2, width - button - 4, cell.height, window,
                     kStatusControl, nullptr);
  if (!ui_get_item(window, kIndexButton))
    create_plain_button(window, static_cast<std::int16_t>(width - button - 1), y, button, height, sv("[ 1 ]"), kIndexButton);
}

// A status text piece: a four-character text is a message number; placeholders are expanded.
StringValue status_piece(StringValue text) {
  StackMark mark = work_stack_mark();
  StringValue trimmed = text.pointer ? text_trim(text, trim::both) : sv("");
  // Any text of four characters is tried as a message number, an ordinary word too. When the
  // catalogue gives nothing, the word itself stays.
  if (trimmed.length == 4) {
    StringValue message = message_text(trimmed);
    if (message.pointer && message.length) trimmed = message;
  }
  StringValue expanded = expand_placeholders(trimmed, 0, sv(""));
  // If the expansion fails, the trimmed text is shown with its placeholders unexpanded, so the
  // piece is not lost from the status line.
  return work_stack_return(mark, expanded.pointer ? expanded : trimmed);
}

// The document set's buttons that have nothing to do are off in every mode: FND without FASTFIND$, SVE
// and DDE while the file is at its end or empty, IMP without LOAD_IMPORT$, PRN without DOC$.
std::uint16_t document_set_mask(std::uint16_t set_flags, std::uint16_t action) {
  constexpr std::uint16_t kEveryMode = 0x00FF;
  constexpr std::uint16_t kFastFind = 45, kLoadImport = 113;
  // Only a row with the document set and without the navigation set gets these extra masks; for
  // other rows the button set's own masks decide alone.
  if (!(set_flags & mant_flag::document_set) || (set_flags & mant_flag::navigation_set)) return 0;
  StackMark mark = work_stack_mark();
  auto missing = [](std::uint16_t parameter) {
    StringValue value = screen_parameter(parameter, 0);
    return !value.pointer || text_trim(value, trim::both).length == 0;
  };
  bool off = false;
  const std::uint16_t f = maintenance_file();
  switch (action) {
    case mant::FND: off = missing(kFastFind); break;
    // Without a main file the button is off as well; the test of f comes first so that the status
    // is asked only for a real file number.
    case mant::SVE: case mant::DDE: off = !f || data_file_status(f) == data_status::end; break;
    case mant::IMP: off = missing(kLoadImport); break;
    case mant::PRN: off = missing(param::doc); break;
    default: break;
  }
  work_stack_release(mark);
  return off ? kEveryMode : 0;
}

}  // namespace

// Builds the row at the top of the window, one button per action of the set, and stops at the
// first that cannot be created. The captions are matched to the actions by position in the comma
// list.
ResultCode show_buttons(std::uint16_t set_flags, StringValue captions) {
  WindowHandle window = form_window();
  if (!window) return rc::data_error;
  const ButtonSet& set = button_set(set_flags);
  // The flags are remembered because update_maintenance_status must look up the same set later to
  // pair masks with buttons.
  if (MaintenanceState* state = maintenance_state_current()) state->button_flags = set_flags;
  const std::uint16_t count = list_count(sv(set.actions), ',');
  const CellSize cell = get_cell_size();
  const GfxRect client = ui_get_client_rect(window);
  const std::uint16_t grid_width = static_cast<std::uint16_t>(client.right - client.left);
  // The division drops the remainder: 643 pixels for 8 buttons give 80 each and leave 3. With the
  // centred flag the row starts at 1, otherwise at 0 with the spare pixels at the right.
  const std::uint16_t width = static_cast<std::uint16_t>(grid_width / count);
  const std::int16_t left = (set_flags & mant_flag::centred) ? static_cast<std::int16_t>((grid_width - width * count) / 2) : 0;
  for (std::uint16_t p = 1; p <= count; ++p) {
    // The id comes from the action, not from the position, so a button keeps its id wherever a set
    // places it. An earlier button with that id is destroyed first, which lets the row be built
    // again in an open window.
    const std::uint16_t id = static_cast<std::uint16_t>(control_id::first_action + button_action(set, p));
    if (WindowHandle old = ui_get_item(window, id)) ui_destroy_window(old);
    StackMark mark = work_stack_mark();
    StringValue caption = list_item(captions, ',', p);
    WindowHandle button = create_plain_button(window, static_cast<std::int16_t>(left + (p - 1) * width), 1,
                                              static_cast<std::int16_t>(width), static_cast<std::int16_t>(cell.height + 4),
                                              caption, id);
    work_stack_release(mark);
    if (!button) return kWindowsControlError;
  }
  return 0;
}

// Brings buttons, index button, status line and fields into line with the form's mode. A negative
// mode keeps the stored one, and a mode of 0 or more is stored first, so that everything below
// works from the same value. The text is an extra piece for the status line and may be empty.
ResultCode update_maintenance_status(std::int16_t mode, StringValue text) {
  FormInstance* form = maintenance_form();
  if (!form || !form->window) return rc::data_error;
  if (mode >= 0) form->mode = static_cast<std::uint8_t>(mode);
  const std::uint8_t m = form->mode;
  WindowHandle window = form->window;
  const MaintenanceState* state = maintenance_state_current();
  // Until show_buttons has stored its flags the slot holds 0, and the default row is assumed; the
  // same goes for a form without a slot.
  const std::uint16_t set_flags = state && state->button_flags ? state->button_flags : kButtonRowFlags;
  const ButtonSet& set = button_set(set_flags);
  for (std::uint16_t p = 1; p <= 8; ++p) {
    const std::uint16_t number = button_action(set, p);
    const std::uint16_t mask = static_cast<std::uint16_t>(set.masks[p - 1] | document_set_mask(set_flags, number));
    if (mask == 0) continue;
    WindowHandle button = ui_get_item(window, static_cast<std::uint16_t>(control_id::first_action + number));
    if (button) ui_enable_window(button, button_enabled(mask, m));
  }
  StackMark mark = work_stack_mark();
  // A record index of 0 is shown as 1, the caption the button was created with.
  StringValue index = string_value_format(16, "[ %u ]", static_cast<unsigned>(form->record_index ? form->record_index : 1));
  set_control_text(window, kIndexButton, index);
  StringValue status = mode_text(m);
  // A document screen that opens a blank line after each finished one says so.
  StringValue insertion = document_insertion() ? list_item(message_text(sv("0027")), ',', 10) : sv("");
  for (StringValue piece : {insertion, text, screen_parameter(param::statmsg, 0)}) {
    StringValue shown = status_piece(piece);
    // Failed and empty pieces are left out before the blank is added, so no double blanks appear.
    if (string_value_code(shown) || shown.length == 0) continue;
    // After a successful append the longer text is the top of the work stack and must be fetched
    // again. If an append fails, status keeps the text built so far.
    if (work_stack_concat(status, sv(" ")) == 0) status = work_stack_top();
    if (work_stack_concat(status, shown) == 0) status = work_stack_top();
  }
  set_control_text(window, kStatusControl, status);
  work_stack_release(mark);
  // Searching edits only the key fields; the editing modes only the others; a new record every field.
  const bool entering = maintenance_entering_new();
  const std::uint16_t count = screen_field_count();
  for (std::uint16_t n = 1; n <= count; ++n) {
    const FieldRecord* record = field_record(n);
    // Fields that are not edited or are hidden keep the state they have; only editable ones are
    // switched.
    if (!record || record->edit_order == 0 || record->edit_order == kHiddenField) continue;
    WindowHandle control = ui_get_item(window, static_cast<std::uint16_t>(control_id::first_field + n - 1));
    if (!control) continue;
    const bool key = is_key_field(n);
    bool enable = true;
    // Modes not named here leave enable true, so key fields and others are then both open, as they
    // are while a new record is typed.
    if (!entering) {
      if (m == mant_mode::search) enable = key;
      else if (m == mant_mode::editing || m == mant_mode::lines || m == mant_mode::summary || m > mant_mode::modified)
        enable = !key;
    }
    ui_enable_window(control, enable);
  }
  return 0;
}

// Handler for the screen's actions: the first focus is dealt with here, action 29 goes to the
// default form handling without a refresh, and the rest goes to maintenance_action. Unless the
// result is 128 or more, the status is then refreshed.
ResultCode maintenance_window_action(ActionCode code) {
  const std::uint8_t a = action_of(code);
  ResultCode result = 0;
  if (a == action::first_focus) {
    // The first focus goes to the first key field of the current index: the screen searches.
    FormInstance* form = maintenance_form();
    if (form && !maintenance_entering_new()) {
      const std::uint8_t before = form->mode;
      form->mode = mant_mode::search;
      // Search mode is kept only if a key field took the focus; otherwise the former mode comes
      // back, so the screen does not claim to search without a field to search by.
      if (!maintenance_focus_first(1)) form->mode = before;
    }
  } else if (a == 29) {
    return default_form_action(code);
  } else {
    result = maintenance_action(code);
  }
  // The action may have changed which form is current, so the refresh is made only if that form is
  // a maintenance screen. The -1 keeps the mode the action left behind.
  if (result < 128 && maintenance_state_current()) update_maintenance_status(-1, sv(""));
  return result;
}

// Runs a whole screen and returns only after its window loop ends. For the reference
// "CUST;K1,2,80,25,ORD,,5" the program is CUST, the key K1, the block 2, the size 80 columns by 25
// rows, the main file ORD and the flags 5. The order of steps matters: the form must exist before
// its table slot, the slot before the buttons, and the buttons before the status refresh.
ResultCode open_maintenance_window(StringValue reference, std::uint16_t default_flags, WindowHandle window) {
  StackMark mark = work_stack_mark();
  StringValue program_item = list_item(reference, ',', 1);
  StringValue program = text_trim(list_item(program_item, ';', 1), trim::both);
  StringValue key = text_trim(list_item(program_item, ';', 2), trim::both);
  const std::uint16_t block = static_cast<std::uint16_t>(list_item_int(reference, ',', 2));
  StringValue columns_text = text_trim(list_item(reference, ',', 3), trim::both);
  StringValue rows_text = text_trim(list_item(reference, ',', 4), trim::both);
  StringValue file_name = text_trim(list_item(reference, ',', 5), trim::both);
  StringValue flags_text = text_trim(list_item(reference, ',', 7), trim::both);
  // An empty size item becomes -1, which keeps it apart from a 0 written in the reference.
  const std::int16_t columns = columns_text.length ? list_item_int(reference, ',', 3) : -1;
  const std::int16_t rows = rows_text.length ? list_item_int(reference, ',', 4) : -1;
  // Only an empty item falls back to the default flags; a written "0" means no flags at all.
  const std::uint16_t flags = flags_text.length ? static_cast<std::uint16_t>(list_item_int(reference, ',', 7)) : default_flags;
  state_word_set(sysvar::wmax_row, list_item_int(reference, ',', 10));
  set_grid_margins(0, 1, 1, -1);

  StringValue title = list_item(message_text(sv("0022")), ',', (flags & mant_flag::maintenance) ? 1 : 2);
  // Taken before the new window is created, while the caller's window is still the top one; the
  // focus goes back to it at the end.
  const WindowHandle caller = top_window();
  // A window handed in by the caller is used but never destroyed here; only one created below is.
  const bool own_window = window == 0;
  if (own_window)
    window = create_app_window(window_kind::mant_dialog, 0, title, 0, columns, rows, form_window_procedure);
  if (!window) {
    work_stack_release(mark);
    return kWindowsControlError;
  }
  bool own_scanner = false;
  std::uint16_t document_form = kNoForm;
  // The way out for each failure once the window exists. It captures by reference, so it undoes
  // just what has been reached: a scanner started here, the document, the slot and form, then the
  // window. The form is closed only if it belongs to this window, because a failure before the
  // screen was opened can leave the caller's form current. Codes below 128 are returned without a
  // message.
  auto fail = [&](ResultCode code) {
    if (own_scanner) scanner_stop();
    document_close(document_form);
    if (code >= 128) show_code_message(code);
    std::uint16_t form = current_form();
    if (FormInstance* instance = form_get(form); instance && instance->window == window) {
      maintenance_state_remove(form);
      close_form(static_cast<std::int16_t>(form));
    }
    if (own_window && ui_is_window(window)) ui_destroy_window(window);
    enable_and_focus(caller);
    work_stack_release(mark);
    return code;
  };

  // A screen is loaded once per key: without a key of its own the program's name and block are the key
  // ("TPMAIN2"), so that other blocks of the program are other screens.
  if (key.length == 0) key = string_value_format(11, "%.*s%u", program.length, program.pointer, static_cast<unsigned>(block));
  ResultCode code = open_program_screen(program, key, block, 0, sv(""));
  if (code >= 128) return fail(code);
  FormInstance* form = maintenance_form();
  if (!form) return fail(rc::data_error);
  code = create_field_controls(1, screen_field_count());
  if (code >= 128) return fail(code);
  // A screen with a line range edits a document: its lines in a grid, listed under the line fields.
  code = document_open(window);
  // Noted before the code is tested, so that a document_open that fails after making this a
  // document screen is still closed by fail.
  if (document_screen()) document_form = current_form();
  if (code >= 128) return fail(code);
  const std::uint16_t number = current_form();
  // A main file set by the screen itself wins over item 5. The first character decides how the
  // item is read: "12" is file number 12, "CUST" is looked up by name. If no such file is defined,
  // main_file stays 0 and the file steps below are skipped.
  if (form->main_file == 0 && file_name.length) {
    // Item 5 names the main file by its logical name or its number.
    const bool number = file_name.pointer[0] >= '0' && file_name.pointer[0] <= '9';
    const std::uint16_t f = number ? static_cast<std::uint16_t>(text_to_int(file_name)) : file_number_by_name(file_name);
    if (file_definition(f)) form->main_file = static_cast<std::uint8_t>(f);
  }
  // The slot has to exist before show_buttons, which stores the row's flags in it, and before any
  // test of maintenance_entering_new.
  MaintenanceState* state = maintenance_state_add(number, flags);
  if (!state) return fail(rc::data_error);
  const std::uint16_t f = form->main_file;

  ResultCode selection = 0;
  if ((flags & mant_flag::own_file_set) && f) {
    // The main file is added behind the files already listed: "A,B" and CUST give "A,B,CUST".
    // Without a list the name stands alone.
    StringValue open = current_parameter(param::open, 0);
    StringValue name = file_logical_name(f);
    StringValue set = (open.pointer && open.length)
                          ? string_value_format(0xFFFF, "%.*s,%.*s", open.length, open.pointer, name.length, name.pointer)
                          : name;
    selection = select_file_set(set);
    // Stored before the test, so the variable holds the code of a failed selection too.
    state_word_set(sysvar::ier, static_cast<std::int16_t>(selection));
    if (selection >= 128) {
      select_file_set(sv("RESTORE"));
      return fail(selection);
    }
    state->own_file_set = true;
  }
  // A selection result from 3 to 127 skips the relations, yet the screen still opens.
  if (f && selection <= 2 && data_file_is_open(f)) {
    code = load_update_relations(f, screen_option(sv("RELOPT%")));
    if (code >= 128) return fail(code);
  }
  code = 0;
  // A maintenance screen starts on the first record if the file is positioned on one, else with a
  // cleared record. With keep_record the caller's record stays and only the fields are refreshed;
  // with neither flag nothing is read here.
  if (f && data_file_is_open(f) && (flags & mant_flag::maintenance) && !(flags & mant_flag::keep_record)) {
    form->record_index = current_key(f);
    const bool positioned = data_file_status(f) == data_status::found;
    code = maintenance_file_operation(positioned ? mant::TOP : 0,
                                      positioned ? move_code::first : move_code::clear);
  } else if (flags & mant_flag::keep_record) {
    code = refresh_all_fields(field_op::record | field_op::computed, 1, -1);
  }
  // Item 1 of SET$ after the initial record: the values it copies would otherwise be read over at once.
  if (code < 128) apply_set_back();
  const std::int16_t serial_before = state_word_get(sysvar::serial);
  if (code < 128) scanner_start();
  const std::int16_t serial_after = state_word_get(sysvar::serial);
  // The scanner counts as started here only if scanner_start changed the serial word and the open
  // bit is now set. Both this function's normal end and fail rely on this flag to decide whether
  // to stop it.
  own_scanner = serial_after != serial_before && (serial_after & kSerialOpenBit);
  // Codes from 122 to 127 also close the screen, but silently, since fail shows messages only from
  // 128 on. Lower results are just information and the screen goes on.
  if (code >= 122) return fail(code);

  // Installed after the initial record is in place and before the loop, so the actions taken in
  // the loop reach maintenance_window_action.
  set_form_action_handler(maintenance_window_action, nullptr, nullptr);
  // The first button set, or the document set when the window flags ask for it alone.
  const std::uint16_t row_flags = (flags & mant_flag::document_set) && !(flags & mant_flag::navigation_set)
                                      ? static_cast<std::uint16_t>((kButtonRowFlags & ~mant_flag::navigation_set) | mant_flag::document_set)
                                      : kButtonRowFlags;
  // Without a column count in the reference, the captions are chosen for the width of the current
  // text grid.
  code = show_buttons(row_flags, button_captions(button_set(row_flags), columns > 0 ? columns : get_text_grid().columns));
  if (code == 0) create_status_line(window);
  if (code >= 128) return fail(code);
  // The screen starts on the first key field of the current index (what its first focus asks for, which
  // may already have come while the record was being shown).
  form = maintenance_form();
  if (form && !maintenance_entering_new() && screen_field_count()) {
    const std::uint8_t before = form->mode;
    form->mode = mant_mode::search;
    if (!maintenance_focus_first(1)) form->mode = before;
  }
  // Comes after the focus step, because that step may have changed the mode that decides which
  // buttons and fields are enabled.
  update_maintenance_status(-1, sv(""));
  // The screen has been loaded by now, so its file can go before the loop starts. A failure
  // further up returns earlier and leaves the file in place.
  if (flags & mant_flag::delete_screen) {
    StringValue screen_file = program_file_name(program, kScreenFileType);
    if (screen_file.pointer) fs_delete(sv_view(screen_file));
  }
  run_window_loop(window);
  if (own_scanner) scanner_stop();  // a scanner the caller opened stays open
  document_close(number);
  maintenance_state_remove(number);
  // An action in the loop may have closed the form, and its number may since belong to another
  // window, so both are checked before closing.
  if (form_get(number) && form_get(number)->window == window) close_form(static_cast<std::int16_t>(number));
  if (own_window && ui_is_window(window)) ui_destroy_window(window);
  enable_and_focus(caller);
  work_stack_release(mark);
  // Once the loop has run the result is 0; what single actions returned is not passed on.
  return 0;
}
