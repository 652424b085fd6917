// The till window. Owns: the window handle, the one brush answered to the last control-colour
// message, the program block pushed on the option stack while the window lives, and its form: the
// screen of the program block (its screen fields from the program's screen file, their variables
// FD$, their expressions ASSIGN$, its scanner rules), whose fields 1 to 3 are the display fields.
// Invariants: at most one brush is held; the program block and the form are released when the
// window's loop ends, on every path. A build failure destroys what was built and returns its code.
#include "pos/till_window.h"

#include <cstdio>

#include "platform/ui/ui.h"
#include "pos/pos_constants.h"
#include "pos/till_close.h"
#include "pos/till_closing.h"
#include "pos/till_keys.h"
#include "pos/till_ticket.h"
#include "pos/till_layout.h"
#include "pos/till_pages.h"
#include "pos/till_start_report.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/file_channel.h"
#include "runtime/data/file_set.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/mant/option_stack.h"
#include "runtime/mant/program_file.h"
#include "runtime/mant/scanner_input.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/program_params.h"
#include "runtime/screens/field_definition.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/form_table.h"
#include "runtime/screens/screen_build.h"
#include "runtime/screens/screen_file.h"
#include "runtime/startup/app_identity.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/message_box.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/screens/screen_action.h"
#include "runtime/win/button_pad.h"
#include "runtime/win/input_capture.h"
#include "runtime/screens/control_colour.h"
#include "runtime/win/controls.h"
#include "runtime/win/message_loop.h"
#include "runtime/win/owner_button_paint.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/screen_size.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_kind.h"
#include "runtime/win/window_procedures.h"
#include "runtime/win/window_stack.h"

namespace {
constexpr std::uint16_t kPrinterCompatibility = 0x80;
constexpr std::int16_t kTotalColour = 4;
constexpr std::uint16_t kDisplayFields = 3;

WindowHandle g_window = 0;
std::uint16_t g_form = kNoForm;
// A scanned code is being applied: the field action of a scanner rule sells the code it stored.
bool g_scanning = false;
GfxBrush g_brush = 0;
bool g_fixed_size = false;
bool g_print_layout = false;

void print_layout(WindowHandle window) {
  GfxRect w = ui_get_window_rect(window);
  std::printf("window %d %d %d %d\n", w.left, w.top, w.right, w.bottom);
  WindowHandle children[256];
  std::int32_t count = ui_get_children(window, children, 256);
  for (std::int32_t i = 0; i < count && i < 256; ++i) {
    GfxRect r = ui_get_window_rect(children[i]);
    std::printf("control %u %d %d %d %d\n", ui_get_id(children[i]), r.left, r.top, r.right, r.bottom);
  }
  std::int32_t caption = ui_system_metric(metric::cy_caption);
  GfxPoint client = ui_client_to_screen(window, GfxPoint{0, 0});
  std::printf("close %d %d\nready\n", w.right - 2 - caption / 2, client.y - caption / 2);
  std::fflush(stdout);
}

WindowProcedure g_button_procedure = nullptr;
WindowProcedure g_list_procedure = nullptr;

// A barcode reader typing as a keyboard: Ctrl+] starts the sequence, a control character ends it and
// the till gets action 24. True when the character belonged to a sequence.
bool capture_scanned_character(char character) {
  if (character == kCaptureStart) {
    set_key_flags(key_flag::capturing, true);
    return true;
  }
  if (!(key_flags() & key_flag::capturing)) return false;
  if (capture_character(character)) {
    set_key_flags(key_flag::capturing, false);
    if (g_window) dispatch_screen_action(g_window, action_code(action::captured, 0));
  }
  return true;
}

// The till's buttons and its ticket list take the reader's characters too (they hold the focus after a touch).
LResult capturing_control_procedure(WindowHandle control, std::uint32_t message, WParam wparam, LParam lparam) {
  WindowProcedure previous = ui_is_class(control, "LISTBOX") ? g_list_procedure : g_button_procedure;
  if (message == msg::character && capture_scanned_character(static_cast<char>(wparam))) return 0;
  return ui_call_procedure(previous, control, message, wparam, lparam);
}

std::uint16_t u16(std::int32_t v) { return static_cast<std::uint16_t>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v)); }

// "config.txt": a width and a height in pixels on its first two lines.
void read_screen_size_file() {
  StackMark mark = work_stack_mark();
  StringValue text = read_file_joined(sv(kScreenSizeFile), sv(","));
  if (!string_value_code(text) && text.length) {
    std::int16_t width = list_item_int(text, ',', 1), height = list_item_int(text, ',', 2);
    if (height > 0 && width > 0) {
      set_fixed_screen_size(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
      g_fixed_size = true;
    }
  }
  work_stack_release(mark);
}

void answer_brush(GfxBrush brush) {
  if (g_brush) gfx_delete_brush(g_brush);
  g_brush = brush;
}

std::int32_t control_colour(WindowHandle window, std::uint16_t id) {
  return colour_from_index(register_control_colour(window, id, -1));
}

// Width in characters of screen field n of the till's screen (1 when it has none).
std::int32_t display_width(std::uint16_t field) {
  const FieldRecord* record = field_record(field);
  return record && record->display_width ? record->display_width : 1;
}

// One display field: the control of screen field n, a static text in "Courier New" of the given
// cell, with its colour.
void create_display_field(WindowHandle window, std::uint16_t field, std::int32_t x, std::int32_t y,
                          std::int32_t cell_width, std::int32_t cell_height, std::int16_t colour) {
  std::uint16_t id = field_control_id(field);
  std::int32_t width = cell_width * display_width(field);
  WindowHandle control = ui_create_window(0, "STATIC", "", ws::child | ws::visible | ws::border | ss::right, x, y,
                                          width, cell_height, window, id, nullptr);
  if (!control) return;
  FontSpec saved{};
  bool had_font = current_screen_font(&saved);
  push_screen_font(static_cast<std::int16_t>(cell_height), static_cast<std::int16_t>(cell_width), 400,
                   sv("Courier New"));
  apply_control_font(control, 2);
  pop_screen_font(had_font ? saved.height : -1, had_font ? saved.width : -1);
  register_control_colour(window, id, colour);
}

void create_display_fields(WindowHandle window, const TillLayout& l) {
  if (screen_field_count() < kDisplayFields) return;
  std::int32_t total_height = l.total_font_height, total_width = l.panel_width / display_width(1);
  create_display_field(window, 1, l.panel_left, total_height / 4, total_width, total_height, kTotalColour);
  std::int32_t detail_height = l.detail_font_height;
  std::int32_t detail_width = l.panel_width / (display_width(2) + display_width(3) + 2);
  std::int32_t y = total_height * 3 / 2 + detail_height / 4;
  create_display_field(window, 2, l.panel_left, y, detail_width, detail_height, 0);
  create_display_field(window, 3, l.panel_left + detail_width * (display_width(2) + 1), y, detail_width,
                       detail_height, 0);
}

void create_keypads(WindowHandle window, const TillLayout& l) {
  TextGrid active = get_text_grid();
  set_grid_margins(static_cast<std::int16_t>(l.panel_left), static_cast<std::int16_t>(l.function_pad_top),
                   static_cast<std::int16_t>(l.function_pad_bottom_margin), -1);
  build_button_pad(window, 3, u16(l.key_width), u16(l.key_height), sv(kFunctionKeys), kFirstFunctionKey,
                   pad_flag::spread_rows | pad_flag::spread_columns);
  set_grid_margins(static_cast<std::int16_t>(l.panel_left),
                   static_cast<std::int16_t>(l.function_pad_top + l.numeric_pad_offset), 0, -1);
  build_button_pad(window, 3, u16(l.key_width), u16(l.key_width), sv(kNumericKeys), kFirstNumericKey,
                   pad_flag::spread_rows);
  set_grid_margins(active.left_margin, active.top_margin, active.bottom_margin, -1);
}

// Opens the program block of the descriptor and selects its file set; 0, or the failing code.
ResultCode open_program_block(StringValue descriptor, bool* pushed) {
  StackMark mark = work_stack_mark();
  StringValue program = list_item(descriptor, ',', 1);
  std::int16_t block = list_item_int(descriptor, ',', 2);
  StringValue file = program_file_name(program, 1);
  ResultCode code = string_value_code(file);
  if (code) return work_stack_release(mark), code;
  *pushed = load_parameter_block(file, kParameterBlockFormat, static_cast<std::uint16_t>(block)) != 0xFFFF;
  if (!*pushed) {
    code = report_error(rc::file_not_found, file, 0);
  } else {
    StringValue files = current_parameter(param::open, 0);
    if (!string_value_code(files) && files.length) {
      ResultCode opened = select_file_set(files);
      if (opened >= 128) code = opened;
    }
  }
  work_stack_release(mark);
  return code;
}

StringValue program_name(StringValue descriptor) { return text_trim(list_item(descriptor, ',', 1), trim::both); }

// The screen of the program block (its fields from the program's screen file) as the till window's
// form; the first field of its editing order (EDIT$) is the current field, the one that scanned codes
// go to. 0 or the failing code.
ResultCode open_till_screen(StringValue descriptor) {
  StackMark mark = work_stack_mark();
  StringValue program = program_name(descriptor);
  std::uint16_t block = static_cast<std::uint16_t>(list_item_int(descriptor, ',', 2));
  StringValue key = string_value_format(11, "%.*s%u", program.length, program.pointer, static_cast<unsigned>(block));
  ResultCode code = string_value_code(key);
  if (!code) code = open_program_screen(program, key, block, 0, sv(""));
  work_stack_release(mark);
  if (code) return code;
  g_form = current_form();
  // A screen without the three display fields (a screen file from before they were its fields).
  if (screen_field_count() < kDisplayFields) {
    StackMark detail = work_stack_mark();
    StringValue file = program_file_name(program_name(descriptor), 2);
    code = report_error(rc::screen_struct, string_value_code(file) ? sv("PAN") : file, 0);
    work_stack_release(detail);
    return code;
  }
  std::uint16_t first = 0, order = 0xFFFF;
  for (std::uint16_t n = 1; n <= screen_field_count(); ++n) {
    const FieldRecord* record = field_record(n);
    if (record && (record->flags & field_flag::editable) && record->edit_order < order) {
      first = n;
      order = record->edit_order;
    }
  }
  if (FormInstance* form = form_get(g_form)) form->current_field = first;
  return 0;
}

// A code read by a barcode reader: _SCAN$, and the block's scanner rules for the current field.
void apply_scanner_rules() {
  StackMark mark = work_stack_mark();
  g_scanning = true;
  scanner_input(-1);
  g_scanning = false;
  // The rules may have searched the articles by another key; the pages read them by key 1.
  std::uint16_t articles = file_number_by_name(sv(kArticleFile));
  if (articles && data_file_is_open(articles)) set_current_key(articles, 1);
  variable_read_value(sv("_SCAN$"));
  work_stack_release(mark);
}

// The field action of a scanner rule that stored a value in the current field: the article whose
// code the field now holds is sold, and display field 2 is cleared as after a touch.
ResultCode sell_scanned_field() {
  const FormInstance* form = form_get(g_form);
  if (!form || !form->current_field) return 0;
  StackMark mark = work_stack_mark();
  StringValue code = field_text(form->current_field);
  ResultCode result = string_value_code(code) || !code.length ? 0 : sell_article_code(code);
  if (result < 128) result = set_display_field_text(2, sv(""));
  work_stack_release(mark);
  return result;
}
}  // namespace

void set_print_layout(bool on) { g_print_layout = on; }

WindowHandle till_window() { return g_window; }

void capture_scanner_input(WindowHandle control) {
  if (!control || ui_get_procedure(control) == capturing_control_procedure) return;
  WindowProcedure previous = ui_set_procedure(control, capturing_control_procedure);
  if (ui_is_class(control, "LISTBOX")) g_list_procedure = previous;
  else g_button_procedure = previous;
}

void capture_scanner_input_of_children(WindowHandle window) {
  WindowHandle children[256];
  std::int32_t count = ui_get_children(window, children, 256);
  for (std::int32_t i = 0; i < count && i < 256; ++i)
    if (ui_is_class(children[i], "BUTTON") || ui_is_class(children[i], "LISTBOX")) capture_scanner_input(children[i]);
}

void register_total_colour(WindowHandle window) { register_control_colour(window, field_control_id(1), kTotalColour); }

std::uint16_t till_form() { return g_window ? g_form : kNoForm; }

StringValue display_field_text(std::uint16_t field) {
  if (!g_window || g_form == kNoForm) return work_stack_push(sv("")) ? string_value_error(rc::out_of_memory) : work_stack_top();
  switch_form(static_cast<std::int16_t>(g_form));
  return field_text(field);
}

ResultCode set_display_field_text(std::uint16_t field, StringValue text) {
  if (!g_window || g_form == kNoForm) return 0;
  switch_form(static_cast<std::int16_t>(g_form));
  return set_field_value(field_op::force, field, text);
}

ResultCode disconnect_till() {
  if (!g_window || window_stack_count() != 1) return 0;
  StackMark mark = work_stack_mark();
  if (ask_yes_no(message_text(sv("1003"))) == 1) print_closing_summary();
  bool confirmed = ask_yes_no(message_text(sv("1001"))) == 1;
  work_stack_release(mark);
  if (!confirmed) return 0;
  select_file_set(sv("RESTORE"));
  WindowHandle window = g_window;
  ui_destroy_window(window);
  return 0;
}

ResultCode till_screen_action(ActionCode code) {
  std::uint8_t argument = action_argument(code);
  if (g_form != kNoForm) switch_form(static_cast<std::int16_t>(g_form));
  switch (action_of(code)) {
    case action::cancel:
    case action::close_request:
    case 29:
      disconnect_till();
      return 1;
    case action::captured:
      apply_scanner_rules();
      return 0;
    case action::next_field:
      return g_scanning ? sell_scanned_field() : 0;
    case action::maintenance:
    case action::function_button: {
      ResultCode result = action_of(code) == action::maintenance ? function_key(argument) : sell_article(argument);
      if (result >= 128) return result;
      StackMark mark = work_stack_mark();
      ResultCode cleared = set_display_field_text(2, sv(""));
      work_stack_release(mark);
      return cleared;
    }
    case action::keypad:
      numeric_key(argument);
      return 0;
    case action::focus_received:
      if (state_word_test(sysvar::user03, till_flag::rebuild_pages) && window_stack_count() == 1) {
        StackMark mark = work_stack_mark();
        state_word_flag(sysvar::user03, till_flag::rebuild_pages, false);
        show_article_page(g_window, 0);
        work_stack_release(mark);
      }
      return 0;
    case action::first_focus:
      // Shown and placed now: the layout that a test clicks on.
      if (g_print_layout && g_window) {
        ui_flush_screen();
        print_layout(g_window);
      }
      if (state_word_test(sysvar::user03, till_flag::welcome_pending)) {
        state_word_flag(sysvar::user03, till_flag::welcome_pending, false);
        StackMark mark = work_stack_mark();
        show_message(sv(""), message_text(sv("1002")));
        work_stack_release(mark);
      }
      return 0;
    default:
      return 0;
  }
}

bool till_paint_message(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam, LResult* result) {
  switch (message) {
    case msg::draw_item: {
      const auto* item = reinterpret_cast<const DrawItem*>(lparam);
      paint_owner_button(*item, static_cast<GfxColour>(control_colour(window, item->control_id)));
      *result = 1;
      return true;
    }
    case msg::ctl_colour_button: {
      std::int32_t colour = control_colour(window, ui_get_id(static_cast<WindowHandle>(lparam)));
      answer_brush(colour < 0 ? 0 : gfx_create_brush(static_cast<GfxColour>(colour)));
      *result = g_brush;
      return g_brush != 0;
    }
    case msg::ctl_colour_static: {
      std::int32_t colour = control_colour(window, ui_get_id(static_cast<WindowHandle>(lparam)));
      if (colour < 0) return false;
      gfx_set_back_colour(static_cast<GfxDc>(wparam), static_cast<GfxColour>(colour));
      answer_brush(gfx_create_brush(static_cast<GfxColour>(colour)));
      *result = g_brush;
      return true;
    }
    default:
      return false;
  }
}

LResult till_window_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  LResult painted = 0;
  if (till_paint_message(window, message, wparam, lparam, &painted)) return painted;
  switch (message) {
    case msg::set_focus:
      ui_show_window(window, g_fixed_size ? show::normal : show::maximised);
      ui_invalidate(window, nullptr, true);
      break;
    case msg::character:
      if (capture_scanned_character(static_cast<char>(wparam))) return 0;
      break;
    case msg::destroy:
      answer_brush(0);
      if (window == g_window) g_window = 0;
      break;
    default:
      break;
  }
  return standard_window_procedure(window, message, wparam, lparam);
}

ResultCode build_main_window(StringValue descriptor) {
  StackMark mark = work_stack_mark();
  state_word_flag(sysvar::sys_compat, kPrinterCompatibility, true);
  read_screen_size_file();
  select_screen_font(0, -1, -1, 400, sv("Courier New"));
  std::int16_t columns = list_item_int(descriptor, ',', 3), rows = list_item_int(descriptor, ',', 4);
  WindowHandle window = create_app_window(window_kind::main, 0, env_read(env::settings, env::apdesc), 0,
                                          columns > 0 ? columns : -1, rows > 0 ? rows : -1, till_window_procedure);
  if (!window) return work_stack_release(mark), 0;
  g_window = window;
  bool pushed = false, built = false;
  ResultCode code = open_program_block(descriptor, &pushed);
  if (!code) code = string_value_code(article_button_list(0));
  if (!code) code = open_till_screen(descriptor);
  if (!code) {
    // The window joins its form when it first gets the focus, which raises action 95.
    set_form_action_handler(till_screen_action, nullptr, nullptr);
    message_box_set_main_window(window);
    code = open_ticket(window);
  }
  if (!code) {
    GfxRect client = ui_get_client_rect(window);
    TillLayout layout = till_layout(client.right - client.left, client.bottom - client.top);
    show_article_page(window, 0);
    create_display_fields(window, layout);
    create_keypads(window, layout);
    capture_scanner_input_of_children(window);
    if (article_page_count() == 0) state_word_flag(sysvar::user03, till_flag::welcome_pending, true);
    built = true;
    run_window_loop(window);
  }
  if (g_window) ui_destroy_window(g_window);
  g_window = 0;
  close_ticket_grid();
  message_box_set_main_window(0);
  if (g_form != kNoForm && form_get(g_form)) close_form(static_cast<std::int16_t>(g_form));
  g_form = kNoForm;
  if (pushed) drop_parameter_block();
  work_stack_release(mark);
  // A window that could not be built is reported here, once the till's window is gone.
  if (code >= 128 && !built) report_till_start_failure(descriptor, code);
  return code;
}
