/*
 * Builds one window with two till-style button pads, an edit field, a check box, a list box and a
 * pad of demonstration buttons, and uses the edit field to show what each press led to.
 * gallery_open must run first: it sets g_window, which the action helpers use to reach the edit
 * field. Presses arrive at gallery_action as action codes and go on to numeric_key or demo, while
 * painting, timer and destroy messages go through gallery_procedure and mostly end in the standard
 * procedure. The edit text is saved at the close request so that it can be read after the window
 * has gone.
 */
#include "tools/gallery_window.h"

#include "platform/ui/ui.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/work_stack.h"
#include "runtime/screens/control_colour.h"
#include "runtime/screens/form_table.h"
#include "runtime/startup/message_box.h"
#include "runtime/win/action_code.h"
#include "runtime/win/button_pad.h"
#include "runtime/win/choice_popup.h"
#include "runtime/win/control_procedures.h"
#include "runtime/win/controls.h"
#include "runtime/win/message_popup.h"
#include "runtime/win/owner_button_paint.h"
#include "runtime/win/popup_menu.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_procedures.h"
#include "runtime/win/window_stack.h"
#include "runtime/win/window_text.h"

namespace {
// The order is a contract with demo, which selects by position counted from 0: Informacion is 0,
// Elegir botones 7, Menu 9 and Aviso 10. Moving a caption means changing demo and its kinds table
// too.
constexpr char kDemoButtons[] =
    "/#6,Informacion,Exclamacion,\"Aceptar/Cancelar\",Stop,Reintentar,\"Si/No\",\"Si/No/Cancelar\",Elegir botones,"
    "Elegir lista,Menu,Aviso";
constexpr std::uint32_t kPopupTimer = 1;
constexpr std::uint16_t kColourAttributes = 64;

// Assigned only after create_app_window returns, so code that runs during creation has to use the
// window handle it is given.
WindowHandle g_window = 0;
GfxBrush g_brush = 0;  // the one brush answered to the last control-colour message
std::string g_last_edit;

// The layout record of the till's right-hand panel, from the client size.
struct PanelLayout {
  std::int32_t panel_left, panel_width, function_pad_bottom_margin, function_pad_top, key_width, key_height,
      numeric_pad_offset;
};

// Integer percentages, rounded down. A client area of 1000 by 700 gives panel_left 650,
// panel_width 350, key_width 80 and key_height 42, the last taken from the panel's width and not
// from the window's height. function_pad_top and numeric_pad_offset are both 210, so the numeric
// pad starts at 420.
PanelLayout panel_layout(std::int32_t w, std::int32_t h) {
  PanelLayout l{};
  l.panel_left = w * 65 / 100;
  l.panel_width = w - l.panel_left;
  l.function_pad_bottom_margin = h * 40 / 100;
  l.function_pad_top = h * 30 / 100;
  l.key_width = w * 8 / 100;
  l.key_height = l.panel_width * 12 / 100;
  l.numeric_pad_offset = h * 30 / 100;
  return l;
}

std::string edit_text() {
  char buffer[256];
  std::int32_t n = ui_get_item_text(g_window, gallery_id::edit, buffer, sizeof buffer);
  // A zero or negative count becomes an empty string instead of a huge length.
  return std::string(buffer, n > 0 ? n : 0);
}

void set_edit_text(const std::string& text) { ui_set_item_text(g_window, gallery_id::edit, text.c_str()); }

// index counts from 0 but list_item from 1, so index 0 asks for item 1, which is 7 once the
// leading colour switch is off the list.
void numeric_key(std::uint8_t index) {
  StackMark mark = work_stack_mark();
  StringValue list = sv(kNumericKeys);
  parse_colour_switch(&list);
  // Copied into a string of its own before the release below, so the comparisons don't depend on
  // work stack memory.
  std::string caption(sv_view(list_item(list, ',', static_cast<std::uint16_t>(index + 1))));
  work_stack_release(mark);
  std::string text = edit_text();
  if (caption == "<<") {
    // pop_back on an empty string is undefined, hence the test.
    if (!text.empty()) text.pop_back();
  } else if (caption == "C") {
    text.clear();
  } else {
    text += caption;
  }
  set_edit_text(text);
}

void show_answer(const char* what, unsigned answer) {
  set_edit_text(std::string(what) + " " + std::to_string(answer));
}

void demo(std::uint8_t index) {
  StackMark mark = work_stack_mark();
  if (index <= 6) {
    // Indexed directly by the button position, so it needs exactly one entry for each index from 0
    // to 6, in the order of kDemoButtons.
    const std::uint16_t kinds[] = {box_kind::information, box_kind::exclamation, box_kind::ok_cancel, box_kind::stop,
                                   box_kind::retry_cancel,  box_kind::yes_no,      box_kind::yes_no_cancel};
    std::uint16_t answer = message_box(sv("Un mensaje de la galeria"), sv(""), kinds[index]);
    show_answer("Respuesta", answer);
  } else if (index == 7 || index == 8) {
    std::uint16_t flags = index == 7 ? choice_flag::new_window : choice_flag::new_window | choice_flag::list_box;
    std::uint16_t chosen = choose_item(sv("Elija"), sv("Ana,Luis,Marta,Pedro"), flags);
    // The choice window is closed here only after a real choice; 0 and 0xFFFF are shown as the
    // answer but close nothing.
    if (chosen != 0 && chosen != 0xFFFF) close_choice_window();
    show_answer("Elegido", chosen);
  } else if (index == 9) {
    show_answer("Menu", popup_menu(g_window, sv("Copiar,Pegar,Borrar"), nullptr));
  } else if (index == 10) {
    show_message_popup(sv("Reorganizando ficheros...\r\nUn momento, por favor"));
    // Nothing waits here: the pop-up stays up for 1500 ms until the timer message reaches
    // gallery_procedure, which closes it.
    ui_set_timer(g_window, kPopupTimer, 1500);
  }
  work_stack_release(mark);
}

// Returns 1 for a close request and 0 for everything else, including codes it doesn't know.
ResultCode gallery_action(ActionCode code) {
  switch (action_of(code)) {
    case action::keypad:
      numeric_key(action_argument(code));
      return 0;
    case action::maintenance:
      // Argument 5 is the position of OFF in kFunctionKeys counted from 0, after <<, >>, nul, pg-
      // and pg+. The close message then leads to the same closing path as the window's own close
      // box.
      if (action_argument(code) == 5) ui_send_message(g_window, msg::close, 0, 0);  // "OFF"
      return 0;
    case action::function_button:
      demo(action_argument(code));
      return 0;
    case action::close_request:
      g_last_edit = edit_text();
      return 1;
    default:
      return 0;
  }
}

// Cases that return have answered the message in full; those that break still pass it to the
// standard procedure.
LResult gallery_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  switch (message) {
    case msg::draw_item: {
      const auto* item = reinterpret_cast<const DrawItem*>(lparam);
      std::int16_t colour = register_control_colour(window, item->control_id, -1);
      paint_owner_button(*item, gallery_colour(colour));
      return 1;
    }
    case msg::ctl_colour_button: {
      WindowHandle control = static_cast<WindowHandle>(lparam);
      std::uint32_t colour = gallery_colour(register_control_colour(window, ui_get_id(control), -1));
      // The brush returned last time has to outlive that call, so it is deleted only when the next
      // one replaces it or the window is destroyed.
      if (g_brush) gfx_delete_brush(g_brush);
      g_brush = colour == kNoButtonColour ? 0 : gfx_create_brush(colour);
      // Without a colour there is no brush to answer with, and the standard procedure decides.
      if (g_brush) return g_brush;
      break;
    }
    case msg::timer:
      if (wparam == kPopupTimer) {
        // Killed at the first tick, which makes the repeating timer fire once.
        ui_kill_timer(window, kPopupTimer);
        close_message_popup();
        return 0;
      }
      break;
    case msg::destroy:
      if (g_brush) gfx_delete_brush(g_brush);
      // Zeroed so that a later colour message can't delete the same brush again.
      g_brush = 0;
      break;
    default:
      break;
  }
  return standard_window_procedure(window, message, wparam, lparam);
}

// Grid margins are shared state read by build_button_pad: they are set before each pad and put
// back to 0 afterwards so they don't leak into later layouts. The left column runs downwards
// through y; with a cell height of 20 the edit field is at 10, the check box at 50, the list at 90
// and the demonstration pad at 210.
void build_controls(WindowHandle window) {
  GfxRect client = ui_get_client_rect(window);
  PanelLayout l = panel_layout(client.right, client.bottom);
  CellSize cell = get_cell_size();
  // Leaves 10 pixels on both sides of the left column.
  std::int16_t x = 10, width = static_cast<std::int16_t>(l.panel_left - 20);

  // The till's function pad and numeric pad, the margins of the grid standing for the pad's area.
  set_grid_margins(static_cast<std::int16_t>(l.panel_left), static_cast<std::int16_t>(l.function_pad_top),
                   static_cast<std::int16_t>(l.function_pad_bottom_margin), -1);
  build_button_pad(window, 3, static_cast<std::uint16_t>(l.key_width), static_cast<std::uint16_t>(l.key_height),
                   sv(kFunctionKeys), gallery_id::first_function_key, 3);
  set_grid_margins(static_cast<std::int16_t>(l.panel_left),
                   static_cast<std::int16_t>(l.function_pad_top + l.numeric_pad_offset), 0, -1);
  // key_width is passed for both dimensions, so the numeric keys are square.
  build_button_pad(window, 3, static_cast<std::uint16_t>(l.key_width), static_cast<std::uint16_t>(l.key_width),
                   sv(kNumericKeys), gallery_id::first_numeric_key, 1);
  set_grid_margins(0, 0, 0, -1);

  // An edit field for the numeric keys and the answers, a check box and a list box.
  std::int16_t y = static_cast<std::int16_t>(cell.height / 2);
  WindowHandle edit = create_input_control(window, x, y, width, static_cast<std::int16_t>(cell.height + 4),
                                           gallery_id::edit, 0);
  subclass_control(edit, control_type::edit);
  y = static_cast<std::int16_t>(y + cell.height * 2);
  WindowHandle box = create_input_control(window, x, y, static_cast<std::int16_t>(4 * cell.width),
                                          static_cast<std::int16_t>(cell.height), gallery_id::check_box,
                                          input_flag::check_box);
  subclass_control(box, control_type::check_box);
  y = static_cast<std::int16_t>(y + cell.height * 2);
  WindowHandle list = ui_create_window(ws_ex::client_edge, "LISTBOX", "",
                                       ws::child | ws::visible | ws::vscroll | ws::tab_stop, x, y,
                                       static_cast<std::int16_t>(width / 2), static_cast<std::int16_t>(cell.height * 5),
                                       window, gallery_id::list_box, nullptr);
  for (const char* row : {"Agua", "Pan", "Leche", "Cafe", "Fruta", "Aceite", "Arroz"})
    ui_send_message(list, lb::add_string, 0, reinterpret_cast<LParam>(row));
  ui_send_message(list, lb::set_item_height, 0, cell.height);
  apply_control_font(list, 2);
  y = static_cast<std::int16_t>(y + cell.height * 6);

  // The demonstration buttons, three a row, below them.
  set_grid_margins(x, y, static_cast<std::int16_t>(cell.height), -1);
  // Keeps 12 pixels back for gaps: a width of 630 gives three keys of 206.
  std::uint16_t key_width = static_cast<std::uint16_t>((width - 12) / 3);
  build_button_pad(window, 3, key_width, static_cast<std::uint16_t>(cell.height * 2), sv(kDemoButtons),
                   gallery_id::first_demo, pad_flag::no_left_margin);
  set_grid_margins(0, 0, 0, -1);
  // The demonstration pad ignores the left margin: move its buttons to the left column.
  for (std::uint16_t id = gallery_id::first_demo; WindowHandle b = ui_get_item(window, id); ++id) {
    GfxRect r = ui_get_window_rect(b);
    // Window rectangles are in screen coordinates, but a child is moved in client coordinates.
    GfxPoint p = ui_screen_to_client(window, GfxPoint{r.left, r.top});
    ui_move_window(b, p.x + x, p.y, r.right - r.left, r.bottom - r.top, false);
  }
  ui_set_focus(edit);
}
}  // namespace

// Accepts exactly # and six hex digits in either case; anything else gives kNoButtonColour. Index
// 5 reads item 6, #E0E0FF, and returns gfx_rgb(224, 224, 255).
std::uint32_t gallery_colour(std::int16_t index) {
  if (index < 0) return kNoButtonColour;
  StringValue item = list_item(sv(kColourList), ',', static_cast<std::uint16_t>(index + 1));
  if (item.length != 7 || item.pointer[0] != '#') return kNoButtonColour;
  std::uint32_t rgb = 0;
  for (std::uint16_t i = 1; i < 7; ++i) {
    char c = item.pointer[i];
    // 16 marks a character that is no hex digit, which the next line rejects.
    std::uint32_t digit = c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : 16));
    if (digit > 15) return kNoButtonColour;
    rgb = rgb * 16 + digit;
  }
  return gfx_rgb(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb));
}

// The font is selected before build_controls asks for the cell size, and the form is registered
// and its action handler set before there are buttons to press.
WindowHandle gallery_open() {
  select_screen_font(0, -1, -1, 400, sv("Courier New"));
  g_window = create_app_window(11, 0, sv(kGalleryTitle), 0, -1, -1, gallery_procedure);
  if (!g_window) return 0;
  std::uint16_t form = form_create(screen_record_create(kColourAttributes, 0), g_window);
  if (form == kNoForm) return g_window;
  register_window(g_window, form);
  set_form_action_handler(gallery_action, nullptr, nullptr);
  set_show_mode(-1);
  build_controls(g_window);
  return g_window;
}

void gallery_print_layout(WindowHandle window, std::FILE* out) {
  GfxRect w = ui_get_window_rect(window);
  std::fprintf(out, "window %d %d %d %d\n", w.left, w.top, w.right, w.bottom);
  WindowHandle children[128];
  std::int32_t count = ui_get_children(window, children, 128);
  // Bounded by the array as well, in case the count is larger than the 128 handles it can hold.
  for (std::int32_t i = 0; i < count && i < 128; ++i) {
    GfxRect r = ui_get_window_rect(children[i]);
    std::fprintf(out, "control %u %d %d %d %d\n", ui_get_id(children[i]), r.left, r.top, r.right, r.bottom);
  }
  // The close box sits at the right end of the caption bar.
  std::int32_t caption = ui_system_metric(metric::cy_caption);
  GfxPoint client = ui_client_to_screen(window, GfxPoint{0, 0});
  // Gives a point inside the box, not a rectangle: with a right edge of 800, a caption height of
  // 20 and the client area starting at y 30, it prints 788 20.
  std::fprintf(out, "close %d %d\n", w.right - 2 - caption / 2, client.y - caption / 2);
  std::fflush(out);
}

// Empty until a close request has been handled; a window destroyed directly, as after a
// screenshot, leaves it unchanged.
std::string gallery_last_edit_text() { return g_last_edit; }
