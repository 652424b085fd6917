// Building and running Accept forms. open_form owns the window it creates until the form runs: a build
// that fails closes the form instance (and its screen record), destroys the window and re-enables the
// caller before the error is returned. accept_form runs the modal loop and always leaves the caller's
// window enabled and focused again; the option text pushed for the build is popped on every path.
#include "runtime/screens/accept_form.h"

#include <cstring>

#include "platform/ui/ui.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/screens/field_definition.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/form_window.h"
#include "runtime/screens/screen_build.h"
#include "runtime/startup/environment_store.h"
#include "runtime/win/action_code.h"
#include "runtime/win/control_procedures.h"
#include "runtime/win/controls.h"
#include "runtime/win/message_loop.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_kind.h"
#include "runtime/win/window_stack.h"

namespace {

constexpr std::uint16_t kOptionStack = 31;
constexpr std::uint16_t kScreenBufferGroup = 32;
// While this bit is set in aux_stat, create_field_controls turns "L" fields into check boxes;
// otherwise they get an ordinary edit.
constexpr std::uint16_t kAuxCheckBoxes = 16;
// Set for the duration of load_initial_values, so code reached from set_field_value can tell
// loading from the user's typing.
constexpr std::uint16_t kAuxLoading = 64;
constexpr std::uint16_t kMinimumColumns = 25;

// Null when no form is current; the label and control builders then do nothing and answer 0.
FormInstance* current_instance() { return form_get(current_form()); }

// Applies SCREENSIZE$ items 3 to 6 (margins and line spacing) to the override grid.
void apply_grid_extras(StringValue size) {
  // An item that is missing or blank stays -1, the value the other calls here pass for a line
  // spacing they do not set. List items count from 1, so i = 0 reads item 3.
  std::int16_t values[4] = {-1, -1, -1, -1};
  for (std::uint16_t i = 0; i < 4; ++i) {
    StringValue item = text_trim(list_item(size, ',', static_cast<std::uint16_t>(i + 3)), trim::both);
    if (item.length) values[i] = text_to_int(item);
  }
  set_grid_margins(values[0], values[1], values[2], values[3]);
}

// The form's own grid sized to its content (columns at least 25, at most the active grid's columns
// minus its left margin; rows the last field's row), SCREENSIZE$ replacing what it gives.
void size_form_grid(const ScreenRecord* screen, StringValue size) {
  // Read first, because set_text_grid below replaces the grid whose width is the upper limit.
  TextGrid active = get_text_grid();
  std::int32_t columns = kMinimumColumns, rows = 1;
  for (std::uint16_t i = 0; i < screen->field_count; ++i) {
    const FieldRecord& f = screen->fields[i];
    // A field at column 20 with a display width of 10 needs 20 + 10 + 1 = 31 columns.
    std::int32_t right = f.column + f.display_width + 1;  // the input's frame and the label shift
    if (right > columns) columns = right;
    if (f.row > rows) rows = f.row;
  }
  // With 80 active columns and a left margin of 2, at most 78 remain. The limit is applied after
  // the minimum, so a narrow active grid can push the form below 25 columns. A result of zero or
  // less sets no limit.
  std::int32_t most = active.columns - active.left_margin;
  if (most > 0 && columns > most) columns = most;
  // Applied after the limit, so a width given in SCREENSIZE$ is taken as it stands, even when
  // wider than the active grid. Zero, negative or absent items leave the computed size.
  std::int16_t given_columns = list_item_int(size, ',', 1);
  std::int16_t given_rows = list_item_int(size, ',', 2);
  if (given_columns > 0) columns = given_columns;
  if (given_rows > 0) rows = given_rows;
  // Taken before the grid changes and set again afterwards, so the margins open_form chose hold
  // for the new grid. The SCREENSIZE$ margins come last and therefore win.
  TextGrid margins = get_text_grid();
  set_text_grid(static_cast<std::int16_t>(columns), static_cast<std::int16_t>(rows), false);
  set_grid_margins(margins.left_margin, margins.top_margin, margins.bottom_margin, -1);
  apply_grid_extras(size);
}

// Resizes the form's window for its grid and places it where it is (kept on the screen).
void fit_form_window(WindowHandle window) {
  // fit_top_window takes no window handle and works on the top window, so any other window must be
  // left alone here.
  if (!window || window != top_window()) return;
  GfxRect client{0, 0, columns_to_pixels(-1) + 2, rows_to_pixels(-1) + 2};
  // The scroll bar styles are removed only from the value used for the calculation, so no room is
  // reckoned for them; the window's own style is unchanged.
  GfxRect outer = ui_window_rect_for_client(client, ui_get_style(window) & ~(ws::hscroll | ws::vscroll), ui_get_ex_style(window), false);
  fit_top_window(-1, 0, static_cast<std::int16_t>(outer.right - outer.left), static_cast<std::int16_t>(outer.bottom - outer.top));
}

// Rows below the last field: 2, or more when the OK button, raised to the height a finger can hit,
// would otherwise reach up into the last field's row.
std::int16_t form_bottom_margin() {
  CellSize cell = get_cell_size();
  // Without a cell height the loop below could not gain any space and would simply run to its
  // limit of 8.
  if (!cell.height) return 2;
  std::int32_t button = touch_button_height(cell.height);
  // With cells 16 high and a button of 40, two rows give 16 + 8 = 24 and three give 40, both below
  // 42; four give 56, so the margin is 4.
  std::int32_t rows = 2;
  // The button's top is (rows - 1) cells and a half below the last row's top; keep 2 pixels free.
  while ((rows - 1) * cell.height + cell.height / 2 < button + 2 && rows < 8) ++rows;
  return static_cast<std::int16_t>(rows);
}

// Undoes a failed build: the instance goes, a window created for it is destroyed, the caller is enabled.
void abandon_form(std::uint16_t form, WindowHandle created, WindowHandle caller) {
  // Each step first checks that its target still exists, since closing the form may already have
  // taken the window along. The caller comes last, so that it gets the focus once the form's
  // window is gone.
  if (form != kNoForm && form_get(form)) close_form(static_cast<std::int16_t>(form));
  if (created && ui_is_window(created)) ui_destroy_window(created);
  if (caller && ui_is_window(caller)) enable_and_focus(caller);
}

}  // namespace

// Works on the current form and screen, and needs the form's grid to be set already, because
// positions and control numbers are both derived from it.
ResultCode create_field_labels(StringValue field_list) {
  FormInstance* form = current_instance();
  ScreenRecord* screen = screen_record_get(current_screen());
  if (!form || !screen || !form->window) return 0;
  CellSize cell = get_cell_size();
  TextGrid grid = get_text_grid();
  for (std::uint16_t n = 1; n <= screen->field_count; ++n) {
    FieldRecord& f = screen->fields[n - 1];
    if (!f.label_column || !f.label_length || f.edit_order == kHiddenField) continue;
    StackMark mark = work_stack_mark();
    StringValue label = field_label(field_list, n);
    // A label whose text cannot be evaluated is left out and the form is still built; the code is
    // not passed on.
    if (string_value_code(label)) {
      work_stack_release(mark);
      continue;
    }
    // The number follows from the label's place: on an 80 column grid, row 3 and column 5 give
    // first_label + 245. Creating the labels again on the same grid therefore finds the old
    // control and replaces it.
    std::uint16_t id = static_cast<std::uint16_t>(control_id::first_label + f.row * grid.columns + f.label_column);
    if (WindowHandle old = ui_get_item(form->window, id)) ui_destroy_window(old);
    // The caption lies on the work stack, so the mark is released only after the control has been
    // created.
    const char* caption = work_stack_cstring(label);
    WindowHandle control = ui_create_window(0, "STATIC", caption, ws::child | ws::visible | ss::right, column_to_x(static_cast<std::int16_t>(f.label_column)),
                                            row_to_y(static_cast<std::int16_t>(f.row)), static_cast<std::int32_t>(label.length * cell.width),
                                            cell.height, form->window, id, nullptr);
    if (control) apply_control_font(control, 2);
    work_stack_release(mark);
  }
  return 0;
}

// Field numbers count from 1: a first of 0 means 1 and last is cut to the field count, so a range
// past the end creates nothing. Each control's number comes from its field number, which lets a
// repeated call replace the controls.
ResultCode create_field_controls(std::uint16_t first, std::uint16_t last) {
  FormInstance* form = current_instance();
  ScreenRecord* screen = screen_record_get(current_screen());
  if (!form || !screen || !form->window) return 0;
  CellSize cell = get_cell_size();
  if (last > screen->field_count) last = screen->field_count;
  for (std::uint16_t n = first ? first : 1; n <= last; ++n) {
    FieldRecord& f = screen->fields[n - 1];
    if (f.edit_order == kHiddenField || f.status) continue;
    // The input starts a quarter of a cell to the left of its column, to make up for the frame and
    // margin in front of the first character; the result is kept at 1 or more below.
    std::int32_t x = column_to_x(static_cast<std::int16_t>(f.column)) - cell.width / 4;
    // The longest label reaches its field's input column: fields with labels start a cell later, all
    // alike, so that no label is covered and the inputs stay aligned.
    if (f.label_column && f.label_length) x += cell.width;
    if (x < 1) x = 1;
    std::int32_t y = row_to_y(static_cast<std::int16_t>(f.row));
    std::uint16_t id = field_control_id(n);
    if (WindowHandle old = ui_get_item(form->window, id)) ui_destroy_window(old);
    bool check_box = f.type == 'L' && state_word_test(sysvar::aux_stat, kAuxCheckBoxes);
    // The type field is locked even when its flags say that it is editable.
    bool read_only = !(f.flags & field_flag::editable) || (screen->type_field && n == screen->type_field);
    WindowHandle control = 0;
    if (check_box) {
      // A check box is four cells wide whatever the field's length. It is disabled when locked,
      // because read-only is a style of edits.
      control = create_input_control(form->window, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                     static_cast<std::int16_t>(4 * cell.width), static_cast<std::int16_t>(cell.height), id,
                                     input_flag::check_box | (read_only ? input_flag::disabled : 0));
      if (control) subclass_control(control, control_type::check_box);
    } else {
      // Room for the frame and the margins of the edit around length characters.
      std::int32_t width = f.length * cell.width + cell.width / 2 + 4;
      if (width < 15) width = 15;
      std::uint16_t flags = field_type_right_aligned(f.type) ? input_flag::digits_right : 0;
      control = create_input_control(form->window, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                     static_cast<std::int16_t>(width), static_cast<std::int16_t>(cell.height), id, flags);
      if (control) {
        // The visible width comes from length but the typing limit from input_length, so the text
        // must be able to scroll inside the edit.
        std::uint32_t style = ui_get_style(control) | es::auto_hscroll;
        style &= ~es::number;  // typed numbers keep their separators and sign
        if (read_only) style |= es::read_only;
        if (f.type == 'P') style |= es::password;
        ui_set_style(control, style);
        ui_send_message(control, em::limit_text, f.input_length, 0);
        subclass_control(control, control_type::edit);
      }
    }
    // Controls created so far stay in the window; open_form removes them by abandoning the form.
    if (!control) return rc::control_error;
    // A password field is stored like a text field from here on.
    if (f.type == 'P') f.type = 'A';
  }
  return 0;
}

ResultCode load_initial_values(StringValue definition) {
  DefinitionParts parts = split_definition(definition);
  std::uint16_t count = screen_field_count();
  // The earlier state of the bit is kept and put back, so a load started during another load does
  // not end the outer one's marking. The loop has no return inside it, so the restore is always
  // reached.
  bool was_loading = state_word_test(sysvar::aux_stat, kAuxLoading);
  state_word_flag(sysvar::aux_stat, kAuxLoading, true);
  ResultCode code = 0;
  // Codes below 128 are tolerated: the field is passed over, the next one is loaded and the result
  // is 0. A code of 128 or more, such as 179, ends the loop and is returned.
  for (std::uint16_t n = 1; n <= count && code < 128; ++n) {
    StackMark mark = work_stack_mark();
    StringValue item = field_item(parts.fields, n);
    StringValue value;
    // A fourth part that is present but blank sets an empty value; only a definition without that
    // part falls back to the last confirmed values.
    if (field_item_part_count(item) >= 4) {
      StringValue initial = text_trim(field_item_part(item, 4), trim::both);
      value = initial.length ? expression_text(initial) : sv("");
    } else {
      // The stored list holds quoted values in field order. The unquoted text is pushed so that
      // the field is set from a work stack text; if the push fails, the text is used where it is.
      value = text_unquote(list_item(env_read(env::misc, form_env::last_values), ',', n));
      if (work_stack_push(value) == 0) value = work_stack_top();
    }
    code = string_value_code(value);
    if (code == 0) code = set_field_value(field_op::typed | field_op::force, n, value);
    // Only after the assignment, because the value may lie above the mark.
    work_stack_release(mark);
  }
  state_word_flag(sysvar::aux_stat, kAuxLoading, was_loading);
  return code < 128 ? 0 : code;
}

ResultCode build_form(StringValue definition, std::uint16_t flags, WindowHandle window) {
  StackMark mark = work_stack_mark();
  DefinitionParts parts = split_definition(definition);
  // A failed push leaves nothing to pop, hence the separate return. From here on errors are
  // carried in code down to the single exit, where the options are popped and the work stack is
  // released.
  ResultCode code = env_push(kOptionStack, parts.options);
  if (code) {
    work_stack_release(mark);
    return code;
  }
  FieldRecord fields[kMaxFormFields];  // a label or mask expression may itself open a form
  std::uint16_t count = 0;
  std::uint16_t screen = kNoForm;
  code = parse_field_list(parts.fields, flags & kSteppedLayout, fields, kMaxFormFields, &count);
  if (code == 0) code = build_screen(fields, count, definition, parts.options, screen_key(parts.fields), &screen);
  std::uint16_t form = kNoForm;
  if (code == 0) {
    // Until a form has taken over the screen record nobody else releases it, so a failed creation
    // does it here. Later failures go through close_form, which gives up both.
    form = form_create(screen, window);
    if (form == kNoForm) {
      screen_record_release(screen);
      code = rc::out_of_memory;
    }
  }
  // Fetched whatever the code is, but used only in steps guarded by code == 0.
  ScreenRecord* record = screen_record_get(screen);
  if (code == 0) {
    FormInstance* instance = form_get(form);
    instance->main_file = record->main_file;
    // An INDEX% option that is absent, zero or negative selects index 1.
    std::int16_t index = text_to_int(screen_option(sv("INDEX%")));
    instance->record_index = static_cast<std::uint16_t>(index > 0 ? index : 1);
    code = form_allocate_values(instance, record->values_width, record->main_file ? record_length(record->main_file) : 0);
  }
  // In the stepped layout the bound range covers every field: 1 to 7 for seven fields, and 0 to 0
  // for none.
  if (code == 0 && (flags & kSteppedLayout)) {
    record->first_bound = record->field_count ? 1 : 0;
    record->last_bound = record->field_count;
  }
  // Must come before the labels, whose pixel positions and control numbers depend on the grid.
  if (code == 0 && (flags & form_open::own_grid)) size_form_grid(record, screen_option(sv("SCREENSIZE$")));
  if (code == 0 && !(flags & kSteppedLayout)) code = create_field_labels(parts.fields);
  if (code == 0) {
    // The last confirmed values belong to one definition text. Reopening the same text keeps them
    // for load_initial_values; any difference empties them, so that one form's values do not
    // appear in another.
    StringValue stored = env_read(env::misc, form_env::definition);
    bool same = stored.length == definition.length && std::memcmp(stored.pointer, definition.pointer, definition.length) == 0;
    if (!same) {
      env_write(env::misc, form_env::last_values, sv(""));
      env_write(env::misc, form_env::definition, definition);
    }
  }
  env_pop(kOptionStack);
  work_stack_release(mark);
  // The window is not touched here: it belongs to the caller of build_form, which destroys it if
  // it created it.
  if (code && form != kNoForm) close_form(static_cast<std::int16_t>(form));
  return code;
}

ResultCode open_form(StringValue title, StringValue definition, std::uint16_t flags, WindowHandle window,
                     ScreenActionHandler handler) {
  // Read before the new window is created, since that one may then be the top window.
  WindowHandle caller = top_window();
  WindowHandle created = 0;
  // created stays 0 for a window passed in, so a failure never destroys a window that the caller
  // supplied.
  if (!window) {
    created = create_app_window(window_kind::dialog, 0, title, 0, -1, -1, form_window_procedure);
    if (!created) return rc::control_error;
    window = created;
  }
  // Set before build_form, because size_form_grid subtracts the left margin from the available
  // columns and carries these margins over to the form's grid.
  set_grid_margins(2, 1, form_bottom_margin(), -1);
  ResultCode code = build_form(definition, flags, window);
  std::uint16_t form = current_form();
  // The order matters: controls need the current screen that build_form makes, values are loaded
  // into the finished fields, and the window is fitted last, when the OK button is there too.
  if (code == 0) code = create_field_controls(1, screen_field_count());
  if (code == 0) code = load_initial_values(definition);
  if (code == 0) code = set_form_action_handler(handler ? handler : default_form_action, nullptr, nullptr);
  if (code == 0 && created) ensure_ok_button(created);
  if (code == 0) fit_form_window(window);
  if (code) {
    abandon_form(form, created, caller);
    set_text_grid(0, 0, false);
    set_grid_margins(0, 0, 0, -1);
    return code;
  }
  // The controls already have their pixel positions, so the form no longer needs its grid, and
  // later output should not use it.
  if (flags & form_open::own_grid) set_text_grid(0, 0, false);
  // Clears the key class left by an earlier form, so that it cannot be taken for the way this one
  // ended.
  state_word_set(sysvar::last_key, key_class::ordinary);
  return 0;
}

AcceptResult accept_form(StringValue title, StringValue definition, bool collect) {
  return accept_form_using(title, definition, collect, nullptr, nullptr);
}

AcceptResult accept_form_using(StringValue title, StringValue definition, bool collect, ScreenActionHandler handler,
                               AcceptPrepare prepare) {
  AcceptResult result{0, sv(""), sv(""), 0};
  WindowHandle caller = top_window();
  // Running the form moves the edited field; the caller's is put back after the run.
  std::int16_t edited_field = state_word_get(sysvar::cur_ed_fld);
  ResultCode code = open_form(title, definition, form_open::own_grid, 0, handler);
  if (code) {
    result.code = code;
    result.exit_class = static_cast<std::uint16_t>(state_word_get(sysvar::last_key));
    return result;
  }
  std::uint16_t form = current_form();
  FormInstance* instance = form_get(form);
  WindowHandle window = instance ? instance->window : 0;
  // At this point the fields are already filled and the window is fitted, so a preparation sees
  // the form as it will be shown.
  if (prepare) {
    code = prepare(window);
    if (code) {
      abandon_form(form, window, caller);
      state_word_set(sysvar::cur_ed_fld, edited_field);
      result.code = code;
      return result;
    }
  }
  run_window_loop(window);
  // The loop may end with the window still there or already destroyed. The form instance is looked
  // up separately below, because its values are still needed after the window has gone.
  if (window && ui_is_window(window)) ui_destroy_window(window);
  if (caller && ui_is_window(caller)) enable_and_focus(caller);
  result.exit_class = static_cast<std::uint16_t>(state_word_get(sysvar::last_key));
  bool confirmed = key_class_flags(result.exit_class) & 0x42;
  // A cancelled form comes this way even without collect, so that collect_form_values closes it.
  // Only exit class 0 without collect skips this and leaves the form open for the caller.
  if (collect || result.exit_class != 0) {
    // An action handler may have closed the form while it ran; with no values left to read, that
    // counts as cancelled.
    if (form_get(form)) {
      // Another form may have become current during the run, and collecting works on the current
      // one.
      switch_form(static_cast<std::int16_t>(form));
      result.code = collect_form_values(definition, result.exit_class, &result.values, &result.condition);
      // Read again, so that a key class set while the values were being assigned is the one
      // reported.
      result.exit_class = static_cast<std::uint16_t>(state_word_get(sysvar::last_key));
    } else {
      result.code = rc::cancelled;
    }
  } else {
    result.code = confirmed ? 0 : rc::cancelled;
  }
  state_word_set(sysvar::cur_ed_fld, edited_field);
  return result;
}

ResultCode accept_form_then(StringValue title, StringValue definition, AcceptContinuation continuation) {
  // Taken before the form runs, because accept_form leaves its values and condition on the work
  // stack; the release below drops them.
  StackMark mark = work_stack_mark();
  AcceptResult result = accept_form(title, definition, false);
  ResultCode code = result.code;
  // The continuation also runs after a cancellation and tells the cases apart by the exit class.
  // Its answer then replaces the 122; other errors skip it and are returned as they are.
  if ((code == 0 || code == rc::cancelled) && continuation) {
    if (env_push(kScreenBufferGroup, definition) == 0) code = continuation(result.exit_class);
  }
  work_stack_release(mark);
  return code;
}
