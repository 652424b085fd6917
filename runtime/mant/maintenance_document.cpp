/*
 * Runs a data entry screen for one header record and its lines, where the fields from first_bound
 * to last_bound edit one grid line at a time and the other fields belong to the header. A form
 * takes a slot in a fixed table in document_open and gives it back in document_close; in between,
 * the slot is found through the current form. Records go from the file into the grid, the current
 * line from the grid into the fields and back when the user leaves it, and the whole document to
 * the file on saving. Header and lines share one data file and record buffer, so loading and key
 * checks copy that buffer and put it back. Codes from 128 are failures; codes above 121 also keep
 * the user on the line.
 */
#include "runtime/mant/maintenance_document.h"

#include <cstring>
#include <string>

#include "platform/ui/ui.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/document_lines.h"
#include "runtime/data/document_save.h"
#include "runtime/data/grid_screen.h"
#include "runtime/data/line_grid.h"
#include "runtime/data/program_params.h"
#include "runtime/data/record_buffer.h"
#include "runtime/data/update_relations.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/mant/maintenance_modes.h"
#include "runtime/mant/maintenance_screen.h"
#include "runtime/mant/maintenance_state.h"
#include "runtime/mant/module_texts.h"
#include "runtime/output/print_document.h"
#include "runtime/screens/field_definition.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/form_table.h"
#include "runtime/screens/screen_build.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/message_box.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/text_grid.h"

namespace {

constexpr std::uint16_t kDocsets = 18;      // DOCSETS$
constexpr std::uint16_t kReadLines = 37;    // READLINS$
constexpr std::uint16_t kLoadImport = 113;  // LOAD_IMPORT$
constexpr ResultCode kKeyTaken = 6;         // "Clave Repetida"

struct DocumentState {
  std::uint16_t form;  // kNoForm: free
  // Owned by the slot and released with grid_free. Lines count from 1; a current_line of 0 means
  // none chosen yet, and line_count + 1 stands for a new line after the last.
  LineGrid grid;
  bool insertion;      // MDE: a finished line opens a blank one after it
  bool pending;        // the current line is a new one, inserted at its place once something is typed
};

DocumentState g_documents[kMaintenanceScreens] = {};
bool g_initialised = false;

// Marks every slot free with kNoForm once, before the first search of the table, so that nothing
// depends on the zeros the table starts with.
void initialise() {
  if (g_initialised) return;
  for (DocumentState& d : g_documents) d = DocumentState{kNoForm, LineGrid{}, false, false};
  g_initialised = true;
}

// Null when no form is current or the current form opened no grid; the callers take that as "not a
// document screen" and leave the work to the ordinary handling.
DocumentState* current_document() {
  initialise();
  const std::uint16_t form = current_form();
  if (form == kNoForm) return nullptr;
  for (DocumentState& d : g_documents)
    if (d.form == form) return &d;
  return nullptr;
}

const ScreenRecord* current_screen_record() {
  const FormInstance* form = maintenance_form();
  return form ? screen_record_get(form->screen) : nullptr;
}

// The grid reaches the record buffer of the current data file: the screen's main file meanwhile.
struct MainFileCurrent {
  std::int16_t before;
  // A file number of 0 leaves cur_fil alone. The old value goes back in the destructor, so an
  // early return or an error inside the scope cannot leave another file current.
  explicit MainFileCurrent(std::uint16_t file) : before(state_word_get(sysvar::cur_fil)) {
    if (file) state_word_set(sysvar::cur_fil, static_cast<std::int16_t>(file));
  }
  ~MainFileCurrent() { state_word_set(sysvar::cur_fil, before); }
};

// Stricter than the test in first_line_field: besides the field definition, the control must exist
// in the window and be enabled at this moment. It is used to find a header field that can really
// take the focus.
bool editable_with_control(std::uint16_t n) {
  const FieldRecord* record = field_record(n);
  const FormInstance* form = maintenance_form();
  if (!record || !form || !(record->flags & field_flag::editable) || record->edit_order == kHiddenField) return false;
  WindowHandle control = ui_get_item(form->window, field_control_id(n));
  return control && ui_is_enabled(control);
}

// Both the form's current field and cur_ed_fld are set before the focus moves, so whatever reads
// them during the move finds the new field. Field 0, which first_line_field gives when it finds
// nothing, changes nothing.
void focus_on(std::uint16_t n) {
  FormInstance* form = maintenance_form();
  if (!form || !n) return;
  form->current_field = n;
  state_word_set(sysvar::cur_ed_fld, static_cast<std::int16_t>(n));
  focus_field(n);
}

// The first line field in edit order.
std::uint16_t first_line_field() {
  const ScreenRecord* screen = current_screen_record();
  if (!screen) return 0;
  std::uint16_t best = 0;
  for (std::uint16_t n = screen->first_bound; n <= screen->last_bound; ++n) {
    const FieldRecord* record = field_record(n);
    if (!record || !(record->flags & field_flag::editable) || record->edit_order == kHiddenField) continue;
    // The strict comparison lets the lower field number win a tie: edit orders 30, 10, 10 on
    // fields 5, 6, 7 give field 6.
    if (best == 0 || record->edit_order < field_record(best)->edit_order) best = n;
  }
  return best;
}

// The list of lines: one row per line, its cells side by side; the current line chosen.
void show_lines(DocumentState* d) {
  const FormInstance* form = maintenance_form();
  WindowHandle list = form ? ui_get_item(form->window, kDocumentLinesControl) : 0;
  if (!list) return;
  // The list is rebuilt from nothing each time, because an insertion or removal renumbers the rows
  // below it.
  ui_send_message(list, lb::reset_content, 0, 0);
  for (std::uint16_t line = 1; line <= d->grid.line_count; ++line) {
    std::string row;
    for (std::uint16_t c = 1; c <= d->grid.column_count; ++c) {
      StringValue cell = grid_cell(&d->grid, static_cast<std::int16_t>(line), c);
      if (c > 1) row += "  ";
      row.append(cell.pointer, cell.length);
    }
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
    // is erased and an empty one is listed.
    row.erase(row.find_last_not_of(' ') + 1);
    ui_send_message(list, lb::add_string, 0, reinterpret_cast<LParam>(row.c_str()));
  }
  const std::uint16_t current = d->grid.current_line;
  ui_send_message(list, lb::set_cur_sel,
                  current >= 1 && current <= d->grid.line_count ? static_cast<WParam>(current - 1) : static_cast<WParam>(-1), 0);
}

// The current line in the line fields (a line beyond the last shows them empty).
ResultCode show_current_line(DocumentState* d) {
  const ScreenRecord* screen = current_screen_record();
  if (!screen) return 0;
  ResultCode code = 0;
  // A pending line has the number of an existing line that it will push down. The fields must
  // therefore be emptied, not filled with the line that is still stored under that number.
  if (!d->pending && d->grid.current_line >= 1 && d->grid.current_line <= d->grid.line_count) {
    MainFileCurrent main(maintenance_file());
    code = grid_line_to_screen(&d->grid);
  } else {
    for (std::uint16_t n = screen->first_bound; n <= screen->last_bound && code < 128; ++n) {
      StackMark mark = work_stack_mark();
      code = set_field_value(field_op::clear, n, sv(""));
      work_stack_release(mark);
    }
  }
  show_lines(d);
  // Codes below 128 become 0 here, so callers see nothing but real failures.
  return code < 128 ? 0 : code;
}

// Decides whether a new line is worth keeping. Only blanks count as nothing typed, so a field
// showing 0 makes the line a real one.
bool line_fields_blank() {
  const ScreenRecord* screen = current_screen_record();
  if (!screen) return true;
  for (std::uint16_t n = screen->first_bound; n <= screen->last_bound; ++n) {
    StringValue value = field_value(n);
    for (std::uint16_t i = 0; i < value.length; ++i)
      if (value.pointer[i] != ' ') return false;
  }
  return true;
}

// The line fields into the current line of the grid (a blank new line is no line). 0 or the failure.
ResultCode store_current_line(DocumentState* d) {
  FormInstance* form = maintenance_form();
  if (!form) return 0;
  // Inside the lines the field being left is checked first; a refusal returns before the grid is
  // touched. From the header there is no line field to check, and save checks the header field
  // itself.
  if (document_in_lines()) {
    ResultCode checked = check_field_on_leave(form->current_field);
    if (checked > 121) return checked;
  }
  if (d->grid.current_line == 0) grid_set_current_line(&d->grid, static_cast<std::uint16_t>(d->grid.line_count + 1));
  if (d->grid.current_line > d->grid.line_count) d->pending = false;  // a line after the last is new anyway
  if ((d->pending || d->grid.current_line > d->grid.line_count) && line_fields_blank()) {
    d->pending = false;  // a blank new line is no line
    return 0;
  }
  StackMark mark = work_stack_mark();
  ResultCode code;
  if (d->pending) {
    // The new line goes in at its place now: LNINS$ (its condition, then its statements) when set.
    d->pending = false;
    // Kept because the rule can refuse the line and still return a code below 128; an unchanged
    // count is the only sign of that.
    const std::uint16_t before = d->grid.line_count;
    StringValue rule = screen_parameter(param::lnins, 0);
    // Set before the rule runs, so that its condition and statements can refer to the line being
    // inserted.
    state_word_set(sysvar::lnum, static_cast<std::int16_t>(d->grid.current_line));
    code = rule.pointer && text_trim(rule, trim::both).length ? grid_conditional_lines(1, &d->grid, rule)
                                                             : grid_change_lines(&d->grid, 1);
    work_stack_release(mark);
    if (code >= 128) return code;
    if (d->grid.line_count == before) return 0;  // the rule refused the line
  }
  {
    MainFileCurrent main(maintenance_file());
    code = screen_to_grid_line(&d->grid);
  }
  work_stack_release(mark);
  // print reads this bit to decide whether the document must be saved before it is printed.
  if (code == 0) state_word_flag(sysvar::scr_stat, kGridChangedBit, true);
  return code;
}

StringValue selector_text() {
  const FormInstance* form = maintenance_form();
  const ScreenRecord* screen = form ? screen_record_get(form->screen) : nullptr;
  return update_selector(screen_option(sv("RELOPT%")), screen ? screen->group7_mark : 0);
}

// A copy of both halves of the file's record buffer on the work stack.
StringValue keep_record(std::uint16_t file) {
  // Both halves are copied, since a search can replace the record in the buffer. The copy lives on
  // the work stack until the caller releases its mark; a failure is a null pointer with the result
  // code beside it.
  StringValue both = record_buffer(file, record_half::both);
  if (both.pointer == nullptr || work_stack_push(both) != 0) return StringValue{nullptr, rc::out_of_memory};
  return work_stack_top();
}

void restore_record(std::uint16_t file, StringValue kept) {
  char* bytes = record_buffer_bytes(file);
  // Copies only when the kept length is exactly two records, such as 240 bytes for a record of
  // 120. A failed copy or one of another size leaves the buffer as it is.
  if (bytes && kept.pointer && kept.length == 2u * record_length(file)) std::memcpy(bytes, kept.pointer, kept.length);
}

// The screen emptied for the next document, searching again.
void finish_document(std::uint16_t file) {
  // Save, print and delete all end here, so the screen is left in the same state whichever of them
  // finished the document.
  FormInstance* form = maintenance_form();
  maintenance_clear_screen(file);
  document_clear();
  maintenance_set_entering_new(false);
  if (form) form->mode = mant_mode::search;
  maintenance_focus_first(1);
}

// SVE: the header and its lines stored as one save. A new document whose key is taken is refused with
// "Clave Repetida" and the screen keeps it, so that no stored document is replaced unasked.
ResultCode save(DocumentState* d, bool clear_after, bool* saved) {
  *saved = false;
  // A return of 0 with *saved still false means the save was refused and the user already told or
  // left on the field. Callers must test both values before they go on.
  FormInstance* form = maintenance_form();
  const std::uint16_t f = maintenance_file();
  if (!form || !f) return rc::data_error;
  if (!data_file_is_open(f)) return rc::file_not_init;
  // Only a header field is checked here; in the lines store_current_line makes the same check, and
  // it would otherwise run twice.
  if (!document_in_lines() && form->current_field) {
    if (check_field_on_leave(form->current_field) > 121) return 0;
  }
  ResultCode code = store_current_line(d);
  if (code > 121) return code;
  // Has to follow the storing of the line and come before the key is built below, because the key
  // is taken from the working record.
  maintenance_copy_values(f);
  StackMark mark = work_stack_mark();
  const std::int16_t index = static_cast<std::int16_t>(form->record_index ? form->record_index : 1);
  // A document read from the file is saved over itself, so finding its own key is expected. The
  // duplicate test is only for one that is new or was not found.
  const bool stored_before = !maintenance_entering_new() && data_file_status(f) == data_status::found;
  if (!stored_before) {
    // The search below uses the same record buffer that now holds the screen's values, so they are
    // copied first.
    StringValue kept = keep_record(f);
    if (kept.pointer == nullptr) return work_stack_release(mark), rc::out_of_memory;
    StringValue key = key_value(f, static_cast<std::uint16_t>(index), record_buffer(f, record_half::working));
    if (key.pointer == nullptr) return work_stack_release(mark), string_value_code(key);
    // The key is pushed to have a copy of its own that stays valid during the search.
    if (work_stack_push(key) != 0) return work_stack_release(mark), rc::out_of_memory;
    key = work_stack_top();
    ResultCode found = data_file_find(f, index, key, 0);
    // Restored before the result is looked at, so that both the refusal and the save go on with
    // the values from the screen.
    restore_record(f, kept);
    if (found == data_status::found) {
      work_stack_release(mark);
      show_file_result(kKeyTaken);
      return 0;
    }
  }
  // The header record carries no line: the fields the lines are written through are blank in it.
  for (std::uint16_t c = 1; c <= d->grid.column_count; ++c)
    if (d->grid.links[c - 1]) write_field(f, d->grid.links[c - 1], sv(""));
  const ScreenRecord* screen = screen_record_get(form->screen);
  StringValue selector = selector_text();
  StringValue check = list_item(screen_option(sv("IK$(1)")), ',', 1);
  code = string_value_code(selector);
  if (code == 0) {
    DocumentSave document{f, f, &d->grid, screen ? screen->options : sv(""), selector, check};
    MainFileCurrent main(f);
    code = save_document(&document);
  }
  work_stack_release(mark);
  // Codes from 1 to 127 count as saved. After a failure the screen is not cleared, and the current
  // line is shown again from the grid.
  if (code >= 128) {
    show_current_line(d);
    return code;
  }
  *saved = true;
  if (clear_after) finish_document(f);
  return 0;
}

// PRN: the document (saved first when it is new or changed) printed through DOC$ ("device,template")
// with DOCSETS$ as settings; the screen is then ready for the next document.
ResultCode print(DocumentState* d) {
  FormInstance* form = maintenance_form();
  const std::uint16_t f = maintenance_file();
  if (!form || !f) return rc::data_error;
  if (!data_file_is_open(f)) return rc::file_not_init;
  StackMark mark = work_stack_mark();
  StringValue spec = screen_parameter(param::doc, 0);
  // Without a DOC$ text there is nothing to print with, so the action ends quietly and the screen
  // stays as it is.
  if (spec.pointer == nullptr || text_trim(spec, trim::both).length == 0) return work_stack_release(mark), 0;
  // Any one of these asks for a save first. The last covers text typed into a new line after the
  // last one: it is not in the grid yet, so the changed bit does not show it.
  const bool changed = maintenance_entering_new() || data_file_status(f) != data_status::found ||
                       state_word_test(sysvar::scr_stat, kGridChangedBit) || record_changed(f) == 1 ||
                       (document_in_lines() && !line_fields_blank() && d->grid.current_line > d->grid.line_count);
  maintenance_copy_values(f);
  // The key is built from the values just copied and kept across the save, so the stored document
  // can be found again by it.
  StringValue header = document_line_key(f, -1);
  if (header.pointer == nullptr) return work_stack_release(mark), string_value_code(header);
  ResultCode code = 0;
  if (changed) {
    bool saved = false;
    code = save(d, false, &saved);
    // A save that was refused returns 0, so the flag is tested too; otherwise a document that was
    // never stored would go on to printing.
    if (code != 0 || !saved) {
      work_stack_release(mark);
      return code;
    }
  }
  {
    MainFileCurrent main(f);
    // Makes the stored header the current record before the template is run, whether or not a save
    // came first.
    code = data_file_find(f, -1, header, 0);
    if (code != data_status::found) {
      work_stack_release(mark);
      show_file_result(code < 128 ? data_status::not_found : code);
      return code >= 128 ? code : 0;
    }
    StringValue settings = screen_parameter(kDocsets, 0);
    code = print_document(document_spec_part(spec, 1), document_spec_part(spec, 2),
                          settings.pointer ? settings : sv(""), sv(""), sv(""), 0, sv(""), sv(""), nullptr);
  }
  work_stack_release(mark);
  if (code >= 128) return code;
  finish_document(f);
  return 0;
}

// DDE: the document shown (header and lines) deleted after the confirmation, its update relations reverted.
ResultCode delete_document(DocumentState*) {
  const std::uint16_t f = maintenance_file();
  if (!f) return rc::data_error;
  if (!data_file_is_open(f)) return rc::file_not_init;
  // A document that is not in the file has nothing to delete, so the screen is simply cleared,
  // without a question.
  if (maintenance_entering_new() || data_file_status(f) != data_status::found) {
    finish_document(f);
    return 0;
  }
  StackMark mark = work_stack_mark();
  std::uint16_t yes = ask_yes_no(message_text(sv("0025")));
  if (!yes) return work_stack_release(mark), 0;
  StringValue prefix = document_line_key(f, -1);
  StringValue selector = selector_text();
  StringValue check = list_item(screen_option(sv("IK$(1)")), ',', 1);
  // Both texts are checked for errors before the first record is deleted.
  ResultCode code = string_value_code(prefix);
  if (code == 0) code = string_value_code(selector);
  if (code == 0) {
    MainFileCurrent main(f);
    code = delete_document_lines(f, prefix, selector, check);
    // The file is synced even when the deletion failed part of the way; the first error is the one
    // reported.
    ResultCode synced = data_file_sync(f);
    if (code == 0) code = synced;
  }
  work_stack_release(mark);
  if (code >= 128) return code;
  finish_document(f);
  return 0;
}

// INS and DEL on the lines: a blank new line at the current one (inserted there, through LNINS$ when
// set, once something is typed into it), or the current line removed (LNDEL$ when set: its condition,
// then its statements).
ResultCode change_lines(DocumentState* d, std::int16_t n) {
  if (n > 0) {
    const bool was_pending = d->pending;
    ResultCode stored = store_current_line(d);
    if (stored > 121) return stored;
    // With no line chosen yet, the insertion counts as a new line after the last.
    if (d->grid.current_line == 0) grid_set_current_line(&d->grid, static_cast<std::uint16_t>(d->grid.line_count + 1));
    // A line typed into a new one went in at the current place: the next new one comes after it.
    if (was_pending && !d->pending && d->grid.current_line <= d->grid.line_count && !line_fields_blank())
      grid_set_current_line(&d->grid, static_cast<std::uint16_t>(d->grid.current_line + 1));
    // Only a line with stored lines at or below its place has to be inserted later; after the last
    // line the plain storing adds it.
    d->pending = d->grid.current_line <= d->grid.line_count;
  } else {
    if (d->grid.current_line == 0) grid_set_current_line(&d->grid, static_cast<std::uint16_t>(d->grid.line_count + 1));
    if (d->pending || d->grid.current_line > d->grid.line_count) {
      d->pending = false;  // an unstored line: emptied
    } else {
      StackMark mark = work_stack_mark();
      // The rule text is read before the line is removed and the number set for it, as with
      // LNINS$. When it is blank, n goes straight to the grid as -1.
      StringValue rule = screen_parameter(param::lndel, 0);
      state_word_set(sysvar::lnum, static_cast<std::int16_t>(d->grid.current_line));
      ResultCode code = rule.pointer && text_trim(rule, trim::both).length ? grid_conditional_lines(n, &d->grid, rule)
                                                                          : grid_change_lines(&d->grid, n);
      work_stack_release(mark);
      if (code >= 128) return code;
      state_word_flag(sysvar::scr_stat, kGridChangedBit, true);
    }
  }
  ResultCode code = show_current_line(d);
  // From the header the cursor goes into the lines, so that typing starts in the new line; inside
  // the lines it stays in the same field.
  if (!document_in_lines()) focus_on(first_line_field());
  else focus_field(maintenance_form()->current_field);
  return code;
}

// Moves to another line after storing the current one.
ResultCode go_to_line(DocumentState* d, std::uint32_t line) {
  // Taken before storing, which clears pending and can add a line. Example: a pending line at 3 is
  // left blank and the user goes down to 4. Nothing was inserted, so the line seen below is still
  // number 3, and 3 is shown.
  const bool was_pending = d->pending;
  const std::uint16_t at = d->grid.current_line;
  const std::uint16_t count_before = d->grid.line_count;
  ResultCode code = store_current_line(d);
  if (code > 121) return code;
  // A new line left blank went away: the line below it is the one it stood on.
  if (was_pending && d->grid.line_count == count_before && line == at + 1u) line = at;
  // One past the last line is allowed, as the place for a new line, unless the grid is full: with
  // 10 lines and a capacity of 10 the limit of 11 comes down to 10.
  const std::uint32_t last = static_cast<std::uint32_t>(d->grid.line_count) + 1;
  if (line < 1) line = 1;
  if (line > last) line = last;
  if (line > d->grid.capacity) line = d->grid.capacity;
  grid_set_current_line(&d->grid, static_cast<std::uint16_t>(line));
  return show_current_line(d);
}

}  // namespace

bool document_screen() { return current_document() != nullptr; }

bool document_in_lines() {
  const FormInstance* form = maintenance_form();
  const ScreenRecord* screen = current_screen_record();
  // A first_bound of 0 means the screen has no line fields. Without that test and the open grid,
  // the range comparison below would have no meaning.
  if (!form || !screen || !screen->first_bound || !document_screen()) return false;
  return form->current_field >= screen->first_bound && form->current_field <= screen->last_bound;
}

ResultCode document_open(WindowHandle window) {
  initialise();
  FormInstance* form = maintenance_form();
  const ScreenRecord* screen = current_screen_record();
  // A screen without line fields is no error: no slot is taken, and current_document then finds
  // none for it.
  if (!form || !screen || !screen->first_bound || screen->last_bound < screen->first_bound) return 0;
  DocumentState* slot = nullptr;
  for (DocumentState& d : g_documents)
    if (d.form == kNoForm) {
      slot = &d;
      break;
    }
  if (!slot) return rc::out_of_memory;
  StackMark mark = work_stack_mark();
  StringValue assignments = screen_parameter(param::lnassign, 0);
  StringValue capacity_text = screen_parameter(param::maxlin, 0);
  // A missing, zero or negative MAXLIN$ text gives 0, and grid_build receives that instead of a
  // wrapped unsigned number.
  const std::int16_t capacity = capacity_text.pointer ? text_to_int(capacity_text) : 0;
  ResultCode code;
  {
    MainFileCurrent main(form->main_file);
    code = grid_build(&slot->grid, screen->first_bound, screen->last_bound, assignments.pointer ? assignments : sv(""),
                      sv(""), static_cast<std::uint16_t>(capacity > 0 ? capacity : 0), 0, nullptr);
  }
  work_stack_release(mark);
  // The form number is written only after the grid is built, so a failed build leaves the slot
  // free.
  if (code) return code;
  slot->form = current_form();
  slot->insertion = false;
  slot->pending = false;

  // The list of lines under the line fields, down to the row before the first field after them.
  std::int32_t line_row = 0, next_row = 0;
  // line_row becomes the lowest row used by a line field, and next_row the highest row used by a
  // field numbered after them, or 0 when there is none.
  for (std::uint16_t n = 1; n <= screen->field_count; ++n) {
    const FieldRecord& f = screen->fields[n - 1];
    if (n >= screen->first_bound && n <= screen->last_bound) {
      if (f.row > line_row) line_row = f.row;
    } else if (n > screen->last_bound && (next_row == 0 || f.row < next_row)) {
      next_row = f.row;
    }
  }
  // With no field after the lines, or one too close, five rows are taken: line fields on row 8
  // give next_row 14, and the list covers rows 9 to 13.
  if (next_row <= line_row + 1) next_row = line_row + 6;
  const CellSize cell = get_cell_size();
  const GfxRect client = ui_get_client_rect(window);
  const std::int32_t top = row_to_y(static_cast<std::int16_t>(line_row + 1));
  const std::int32_t bottom = row_to_y(static_cast<std::int16_t>(next_row)) - 2;
  // One cell width stays free on each side. When the space found is no higher than one cell, the
  // list gets three cells instead.
  WindowHandle list = ui_create_window(ws_ex::client_edge, "LISTBOX", "", ws::child | ws::visible | ws::vscroll,
                                       cell.width, top, client.right - client.left - 2 * cell.width,
                                       bottom - top > cell.height ? bottom - top : cell.height * 3, window,
                                       kDocumentLinesControl, nullptr);
  if (!list) {
    // The slot is already marked as used at this point, so closing it frees the grid and the slot
    // together.
    document_close(slot->form);
    return rc::control_error;
  }
  apply_control_font(list, 2);
  ui_send_message(list, lb::set_item_height, 0, cell.height);
  grid_set_current_line(&slot->grid, 1);
  state_word_flag(sysvar::scr_stat, kGridChangedBit, false);
  return 0;
}

void document_close(std::uint16_t form) {
  initialise();
  for (DocumentState& d : g_documents)
    if (d.form == form && form != kNoForm) {
      // The grid must be freed before the slot is overwritten, or its storage could no longer be
      // reached. The test for kNoForm keeps free slots from matching.
      grid_free(&d.grid);
      d = DocumentState{kNoForm, LineGrid{}, false, false};
    }
}

void document_screens_reset() {
  initialise();
  for (DocumentState& d : g_documents) {
    if (d.form != kNoForm) grid_free(&d.grid);
    d = DocumentState{kNoForm, LineGrid{}, false, false};
  }
}

// Tells lines from the header in the shared file by the line number field: blank or a single 0 is
// the header, and " 3 " trimmed to "3" is a line. A file without that field has no line records.
bool document_is_line_record(std::uint16_t file) {
  const std::uint16_t n = field_number_by_name(file, sv(kLineNumberField));
  if (n == 0xFFFF) return false;
  StackMark mark = work_stack_mark();
  StringValue value = text_trim(read_field(file, n, record_half::working), trim::both);
  const bool line = value.pointer && value.length && !(value.length == 1 && value.pointer[0] == '0');
  work_stack_release(mark);
  return line;
}

ResultCode document_load() {
  DocumentState* d = current_document();
  const std::uint16_t f = maintenance_file();
  if (!d || !f || !data_file_is_open(f)) return 0;
  grid_reset(&d->grid);
  StackMark mark = work_stack_mark();
  // Kept because every record read below passes through the same buffer, while the header values
  // must be there again at the end.
  StringValue kept = keep_record(f);
  StringValue prefix = document_line_key(f, -1);
  if (kept.pointer == nullptr || prefix.pointer == nullptr) return work_stack_release(mark), rc::out_of_memory;
  const std::uint16_t key = current_key(f);
  StringValue header = key_value(f, key, record_buffer(f, record_half::working));
  // The full header key is copied to the work stack, since the loop moves the file away from the
  // header and the way back needs it.
  if (header.pointer == nullptr || work_stack_push(header) != 0) return work_stack_release(mark), rc::out_of_memory;
  header = work_stack_top();
  StringValue reading = screen_parameter(kReadLines, 0);
  ResultCode code = 0;
  ResultCode status = data_file_find(f, -1, prefix, find_flag::read);
  while (status == data_status::found && code < 128) {
    StackMark line_mark = work_stack_mark();
    StringValue at = key_value(f, key, record_buffer(f, record_half::working));
    // The lines follow the header in key order and share its prefix. With the prefix "0042" a key
    // "0042003" is read, and "0043000" ends the loop.
    const bool same = at.pointer && at.length >= prefix.length && std::memcmp(at.pointer, prefix.pointer, prefix.length) == 0;
    work_stack_release(line_mark);
    if (!same) break;
    if (document_is_line_record(f)) {
      const std::uint16_t line = static_cast<std::uint16_t>(d->grid.line_count + 1);
      if (line > d->grid.capacity) break;
      for (std::uint16_t c = 1; c <= d->grid.column_count && code < 128; ++c) {
        std::uint16_t link = d->grid.links[c - 1];
        StringValue cell = link ? read_field(f, link, record_half::working) : sv("");
        // A number as the screen takes it (without its leading blanks), a text as it is.
        const bool number = link && field_type_numeric(field_type(f, link));
        // A number "  12.50" is kept as "12.50", while a text "  note  " keeps its leading blanks
        // and becomes "  note". A column with no linked field gets an empty cell.
        code = grid_set_cell(&d->grid, static_cast<std::int16_t>(line), c,
                             cell.pointer ? text_trim(cell, number ? trim::both : trim::right) : sv(""));
        work_stack_release(line_mark);
      }
      if (code < 128 && reading.pointer && text_trim(reading, trim::both).length) {
        // READLINS$ runs once for each line, after all its cells are in the grid, and finds the
        // line number here.
        state_word_set(sysvar::lnum, static_cast<std::int16_t>(line));
        code = expression_execute(reading);
      }
    }
    status = data_file_move(f, move_code::next);
  }
  // Back on the header, as it was read.
  data_file_find(f, static_cast<std::int16_t>(key), header, 0);
  restore_record(f, kept);
  work_stack_release(mark);
  grid_set_current_line(&d->grid, 1);
  d->pending = false;
  // Cleared after the loop, so that nothing done while loading counts as a change by the user.
  state_word_flag(sysvar::scr_stat, kGridChangedBit, false);
  ResultCode shown = show_current_line(d);
  if (code >= 128) return code;
  return shown;
}

void document_clear() {
  DocumentState* d = current_document();
  if (!d) return;
  grid_reset(&d->grid);
  grid_set_current_line(&d->grid, 1);
  d->pending = false;
  show_current_line(d);
}

bool document_insertion() {
  DocumentState* d = current_document();
  return d && d->insertion;
}

namespace {
ResultCode run_document_action(DocumentState* d, std::uint16_t action, bool* handled);
}  // namespace

ResultCode document_action(std::uint16_t action, bool* handled) {
  *handled = false;
  DocumentState* d = current_document();
  if (!d) return 0;
  ResultCode code = run_document_action(d, action, handled);
  // A button that was pressed keeps no focus: the typing goes on in the current field.
  FormInstance* form = maintenance_form();
  if (*handled && form && form->current_field) {
    // The focus is left alone only when it is on a field control of this form's window, with an id
    // from first_field up to but not including first_action. Anything else sends it back to the
    // current field.
    WindowHandle focus = ui_get_focus();
    const std::uint16_t id = focus ? static_cast<std::uint16_t>(ui_get_id(focus)) : 0;
    if (!focus || ui_get_parent(focus) != form->window || id < control_id::first_field || id >= control_id::first_action)
      focus_field(form->current_field);
  }
  return code;
}

namespace {
ResultCode run_document_action(DocumentState* d, std::uint16_t action, bool* handled) {
  *handled = true;
  switch (action) {
    case mant::SVE: {
      bool saved = false;
      return save(d, true, &saved);
    }
    case mant::INS:
      return change_lines(d, +1);
    case mant::DEL:
      // Outside the lines there is no line to remove (the document goes with DDE).
      return document_in_lines() ? change_lines(d, -1) : 0;
    case mant::DDE:
      return delete_document(d);
    case mant::PRN:
      return print(d);
    case mant::IMP: {
      StackMark mark = work_stack_mark();
      StringValue text = screen_parameter(kLoadImport, 0);
      ResultCode code = 0;
      if (text.pointer && text_trim(text, trim::both).length) {
        // The command runs with the main file current, as the grid functions need it. What it
        // leaves in the grid counts as a change, so a later print saves first, and the line is
        // shown again.
        MainFileCurrent main(maintenance_file());
        code = run_module_command(text_trim(text, trim::both), module_kind_number::exp_eval);
      }
      work_stack_release(mark);
      state_word_flag(sysvar::scr_stat, kGridChangedBit, true);
      show_current_line(d);
      return code;
    }
    case mant::MDE:
      // Takes effect in document_navigate, the next time the user goes on past the last field of a
      // line.
      d->insertion = !d->insertion;
      return 0;
    case mant::TSL: {
      ResultCode code = 0;
      // Outside the lines this does nothing and the code stays 0, yet the action still counts as
      // handled.
      document_end_lines(&code);
      return code;
    }
    default:
      *handled = false;
      return 0;
  }
}
}  // namespace

bool document_navigate(std::int16_t direction, ResultCode* code) {
  *code = 0;
  DocumentState* d = current_document();
  FormInstance* form = maintenance_form();
  const ScreenRecord* screen = current_screen_record();
  if (!d || !form || !screen || !document_in_lines()) return false;
  const std::uint16_t current = form->current_field;
  const std::uint16_t candidate = next_field(current, direction);
  // The field order has run round when the next field does not lie further in the direction of
  // travel: with line fields 5 to 9, going on from 9 to 5, or back from 5 to 9. Any other move
  // stays within the line and is left to the caller.
  const bool wrapped = candidate == 0 || (direction > 0 ? candidate <= current : candidate >= current);
  if (!wrapped) return false;
  if (direction > 0) {
    ResultCode refused = field_alarm(current);
    if (refused) {
      *code = refused;
      return true;
    }
    // Taken before storing, so that the next line is counted from the one the user was on.
    const std::uint16_t at = d->grid.current_line ? d->grid.current_line : static_cast<std::uint16_t>(d->grid.line_count + 1);
    ResultCode stored = store_current_line(d);
    if (stored > 121) {
      *code = stored;
      return true;
    }
    std::uint32_t next = static_cast<std::uint32_t>(at) + 1;
    if (next > d->grid.capacity) next = d->grid.capacity;
    grid_set_current_line(&d->grid, static_cast<std::uint16_t>(next > d->grid.line_count + 1u ? d->grid.line_count + 1u : next));
    // In insertion mode the next line is a new one between this line and the one after it.
    d->pending = d->insertion && d->grid.current_line <= d->grid.line_count;
    *code = show_current_line(d);
    focus_on(candidate ? candidate : first_line_field());
    return true;
  }
  // Back before the first line field: the header's last field.
  ResultCode stored = store_current_line(d);
  if (stored > 121) {
    *code = stored;
    return true;
  }
  // The stored line may have changed its row, and no line is shown again in the fields on this
  // path.
  show_lines(d);
  // When the first line field is field 1 the loop starts at 0 and ends at once, so the focus does
  // not move.
  for (std::uint16_t n = static_cast<std::uint16_t>(screen->first_bound - 1); n >= 1; --n)
    if (editable_with_control(n)) {
      focus_on(n);
      break;
    }
  // The cursor may now be in the header, so the mode is worked out again for the new field.
  maintenance_compute_mode();
  return true;
}

bool document_line_move(std::int16_t direction, ResultCode* code) {
  *code = 0;
  DocumentState* d = current_document();
  if (!d || !document_in_lines()) return false;
  const std::uint32_t at = d->grid.current_line ? d->grid.current_line : d->grid.line_count + 1u;
  // Going up from the first line is taken as handled without storing anything, so the key has no
  // other effect.
  if (direction < 0 && at <= 1) return true;
  *code = go_to_line(d, direction < 0 ? at - 1 : at + 1);
  // The same field stays current, so the user moves down or up one column of the lines.
  focus_field(maintenance_form()->current_field);
  return true;
}

bool document_end_lines(ResultCode* code) {
  *code = 0;
  DocumentState* d = current_document();
  const ScreenRecord* screen = current_screen_record();
  if (!d || !screen || !document_in_lines()) return false;
  // The line is stored before the focus leaves, because the fields after the lines give no later
  // chance to check it as a line field.
  ResultCode stored = store_current_line(d);
  if (stored > 121) {
    *code = stored;
    return true;
  }
  show_lines(d);
  for (std::uint16_t n = static_cast<std::uint16_t>(screen->last_bound + 1); n <= screen->field_count; ++n)
    if (editable_with_control(n)) {
      focus_on(n);
      maintenance_compute_mode();
      return true;
    }
  // With no usable field after the lines, leaving them completes the document: it is saved and the
  // screen is cleared for the next one.
  bool saved = false;
  *code = save(d, true, &saved);
  return true;
}
