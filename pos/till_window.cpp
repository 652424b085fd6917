// The till window. Owns: the window handle, the one brush answered to the last control-colour
// message, the program block pushed on the option stack while the window lives, and its form.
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
#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/file_channel.h"
#include "runtime/data/file_set.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/mant/option_stack.h"
#include "runtime/mant/program_file.h"
#include "runtime/data/program_params.h"
#include "runtime/screens/form_table.h"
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
constexpr std::uint16_t kColourAttributes = 128;
constexpr std::int16_t kTotalColour = 4;
// Widths in characters of the three display fields: total, amount keyed, line description.
constexpr std::uint16_t kDisplayWidths[3] = {kTotalFieldWidth, 10, 24};

WindowHandle g_window = 0;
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

// One display field: a static text in "Courier New" of the given cell, with its colour.
void create_display_field(WindowHandle window, std::uint16_t field, std::int32_t x, std::int32_t y,
                          std::int32_t cell_width, std::int32_t cell_height, std::int16_t colour) {
  std::uint16_t id = static_cast<std::uint16_t>(kFirstDisplayField + field - 1);
  std::int32_t width = cell_width * kDisplayWidths[field - 1];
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
  std::int32_t total_height = l.total_font_height, total_width = l.panel_width / kDisplayWidths[0];
  create_display_field(window, 1, l.panel_left, total_height / 4, total_width, total_height, kTotalColour);
  std::int32_t detail_height = l.detail_font_height;
  std::int32_t detail_width = l.panel_width / (kDisplayWidths[1] + kDisplayWidths[2] + 2);
  std::int32_t y = total_height * 3 / 2 + detail_height / 4;
  create_display_field(window, 2, l.panel_left, y, detail_width, detail_height, 0);
  create_display_field(window, 3, l.panel_left + detail_width * (kDisplayWidths[1] + 1), y, detail_width,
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

void register_total_colour(WindowHandle window) { register_control_colour(window, kFirstDisplayField, kTotalColour); }

StringValue display_field_text(std::uint16_t field) {
  if (!g_window) return work_stack_push(sv("")) ? string_value_error(rc::out_of_memory) : work_stack_top();
  return get_control_text(g_window, static_cast<std::uint16_t>(kFirstDisplayField + field - 1), -1);
}

ResultCode set_display_field_text(std::uint16_t field, StringValue text) {
  if (!g_window) return 0;
  return set_control_text(g_window, static_cast<std::uint16_t>(kFirstDisplayField + field - 1), text);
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
  switch (action_of(code)) {
    case action::cancel:
    case action::close_request:
    case 29:
      disconnect_till();
      return 1;
    case action::captured:
      scanned_code();
      return 0;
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
  bool pushed = false;
  ResultCode code = open_program_block(descriptor, &pushed);
  if (!code) code = string_value_code(article_button_list(0));
  std::uint16_t form = kNoForm;
  if (!code) {
    form = form_create(screen_record_create(kColourAttributes, 0), window);
    if (form == kNoForm) code = rc::out_of_memory;
  }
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
    run_window_loop(window);
  }
  if (g_window) ui_destroy_window(g_window);
  g_window = 0;
  close_ticket_grid();
  message_box_set_main_window(0);
  if (form != kNoForm) close_form(static_cast<std::int16_t>(form));
  if (pushed) drop_parameter_block();
  work_stack_release(mark);
  return code;
}
