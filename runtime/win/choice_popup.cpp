/*
 * Asks the user to pick one item of a list, shown as buttons or a list box, in a new pop-up or in
 * the window already on top. The chooser sizes and fills the window, then blocks in a window loop
 * while the window procedure handles keys and clicks. The answer travels through the stat
 * variable: a handler stores it and ends the loop, and the chooser reads it afterwards. One shared
 * state record connects the two sides, so a nested choice must save and restore it. A picked item
 * leaves a new pop-up open for a later close call, while Esc destroys the window at once.
 */
#include "runtime/win/choice_popup.h"

#include <algorithm>

#include "platform/ui/ui.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/win/action_code.h"
#include "runtime/win/button_pad.h"
#include "runtime/win/controls.h"
#include "runtime/win/message_loop.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/screen_size.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_kind.h"
#include "runtime/win/window_procedures.h"
#include "runtime/win/window_stack.h"

namespace {
constexpr char kChoiceClass[] = "TallyraChoice";
// Equal to the fixed gap of layout_button_pad without its spread flags. That layout puts 3 pixels
// before the first key and 6 between keys, so n keys with 3 pixels after the last fill exactly n *
// (size + 6).
constexpr std::int32_t kGap = 6;

struct ChoiceState {
  // Zero during creation and again once the window is being destroyed. The window procedure
  // compares against it to decide whether a message belongs to the running choice.
  WindowHandle window;
  // Set only for a pop-up of its own; it is the window enabled and focused again on destruction.
  WindowHandle owner;
  bool own_window;           // the pop-up is a window of its own (flag 1)
  bool list;                 // a list box instead of buttons
  std::uint16_t count;       // number of items
  std::uint16_t pressed;     // button shown pressed (1-based), 0 none
  WindowProcedure previous;  // procedure of the window used without flag 1
  WindowProcedure list_previous;
};
ChoiceState g_choice{};

// Leaves the window standing, unlike cancel. The answer is the 1-based item position, so it never
// collides with 0 for a cancelled choice.
void finish(WindowHandle window, std::int16_t answer) {
  state_word_set(sysvar::stat, answer);
  end_window_loop(window);
}

void show_pressed(std::uint16_t button, bool pressed) {
  if (button == 0) return;
  WindowHandle control = ui_get_item(g_choice.window, static_cast<std::uint16_t>(kFirstChoiceButton + button - 1));
  // Changes only how the button looks and sends no click, so the choice is not made until Enter.
  if (control) ui_send_message(control, bm::set_state, pressed ? 1 : 0, 0);
}

void move_pressed(bool down) {
  std::uint16_t n = g_choice.count;
  if (n == 0) return;
  std::uint16_t next;
  if (g_choice.pressed == 0)
    next = down ? n : 1;
  else if (down)
    next = g_choice.pressed == n ? 1 : static_cast<std::uint16_t>(g_choice.pressed + 1);
  else
    next = g_choice.pressed == 1 ? n : static_cast<std::uint16_t>(g_choice.pressed - 1);
  // The old button is released before the new one is pressed, so the arrow keys keep at most one
  // highlighted.
  show_pressed(g_choice.pressed, false);
  g_choice.pressed = next;
  show_pressed(next, true);
}

LResult chain(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  if (g_choice.own_window || window != g_choice.window) return standard_window_procedure(window, message, wparam, lparam);
  return ui_call_procedure(g_choice.previous, window, message, wparam, lparam);
}

// The stat value must be 0 here because the chooser returns whatever it holds. Destroying the
// window also runs the destroy branch of the window procedure, which gives the focus back to the
// owner.
void cancel(WindowHandle window) {
  state_word_set(sysvar::stat, 0);
  end_window_loop(window);
  ui_destroy_window(window);
}

// The list box hands Enter and Esc to the pop-up.
LResult choice_list_procedure(WindowHandle control, std::uint32_t message, WParam wparam, LParam lparam) {
  // The list box holds the focus, so these keys would otherwise never reach the pop-up. Arrow keys
  // stay with the list box, which moves its own selection.
  if (message == msg::key_down && (wparam == vk::enter || wparam == vk::escape))
    return choice_window_procedure(ui_get_parent(control), message, wparam, lparam);
  return ui_call_procedure(g_choice.list_previous, control, message, wparam, lparam);
}

// The outer size of the pop-up for a client size.
PixelSize outer_size(std::int32_t client_width, std::int32_t client_height) {
  GfxRect outer = ui_window_rect_for_client(GfxRect{0, 0, client_width, client_height}, window_style::dialog,
                                            ws_ex::dlg_modal_frame, false);
  return PixelSize{static_cast<std::uint16_t>(std::clamp(outer.right - outer.left, 0, 0xFFFF)),
                   static_cast<std::uint16_t>(std::clamp(outer.bottom - outer.top, 0, 0xFFFF))};
}
}  // namespace

LResult choice_window_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  // True for a new pop-up while it is being created, and for one still open after its choice has
  // ended, since the shared state no longer names it by then.
  if (window != g_choice.window) return chain(window, message, wparam, lparam);
  switch (message) {
    case msg::key_down: {
      std::uint16_t key_kind = key_class_of(static_cast<std::uint16_t>(wparam));
      if (key_kind == key_class::escape) {
        cancel(window);
        return 0;
      }
      if (key_kind == key_class::enter) {
        if (g_choice.list) {
          LResult row = ui_send_message(ui_get_item(window, kChoiceListId), lb::get_cur_sel, 0, 0);
          // A negative row means nothing is selected, and Enter then does nothing. Rows count from
          // 0 and answers from 1.
          if (row >= 0) finish(window, static_cast<std::int16_t>(row + 1));
        } else if (g_choice.pressed != 0) {
          finish(window, static_cast<std::int16_t>(g_choice.pressed));
        }
        // Enter is consumed even without a selection, so it does not reach the procedure
        // underneath.
        return 0;
      }
      if (!g_choice.list && (key_kind == key_class::up || key_kind == key_class::down)) {
        move_pressed(key_kind == key_class::down);
        return 0;
      }
      break;
    }
    case msg::command: {
      std::uint16_t id = low_word(wparam), notification = high_word(wparam);
      // The upper bound comes from the item count, so other controls of a borrowed window are not
      // taken for answers. The third button has id kFirstChoiceButton + 2 and answers 3.
      if (!g_choice.list && notification == bn::clicked && id >= kFirstChoiceButton &&
          id < kFirstChoiceButton + g_choice.count) {
        finish(window, static_cast<std::int16_t>(id - kFirstChoiceButton + 1));
        return 0;
      }
      if (g_choice.list && id == kChoiceListId && notification == lbn::dbl_clk) {
        LResult row = ui_send_message(ui_get_item(window, kChoiceListId), lb::get_cur_sel, 0, 0);
        if (row >= 0) finish(window, static_cast<std::int16_t>(row + 1));
        return 0;
      }
      if (g_choice.own_window) return 0;
      break;
    }
    case msg::close:
      if (g_choice.own_window) {
        cancel(window);
        return 0;
      }
      break;
    case msg::destroy: {
      // The owner is read and the window cleared before the message is passed on, so further
      // messages to this window no longer count as part of the choice.
      WindowHandle owner = g_choice.owner;
      g_choice.window = 0;
      LResult result = g_choice.own_window ? standard_window_procedure(window, message, wparam, lparam)
                                           : ui_call_procedure(g_choice.previous, window, message, wparam, lparam);
      // The owner is enabled again and focused, its control that had the focus included.
      if (owner && ui_is_window(owner)) enable_and_focus(owner);
      return result;
    }
    case msg::set_focus:
    case msg::kill_focus:
      // A pop-up of its own is no form: it must not raise focus actions for the form below it.
      if (g_choice.own_window) return ui_default_procedure(window, message, wparam, lparam);
      break;
    default:
      break;
  }
  if (g_choice.own_window) return ui_default_procedure(window, message, wparam, lparam);
  return ui_call_procedure(g_choice.previous, window, message, wparam, lparam);
}

std::uint16_t choose_item(StringValue caption, StringValue items, std::uint16_t flags) {
  // 0xFFFF reports an unusable caption, distinct from 0, which stands for a cancelled choice or a
  // window that could not be had.
  if (string_value_code(caption) || caption.length == 0) return 0xFFFF;
  StackMark mark = work_stack_mark();
  std::uint16_t count = list_count(items, ',');
  bool list = (flags & choice_flag::list_box) != 0;
  bool own = (flags & choice_flag::new_window) != 0;
  CellSize cell = get_cell_size();
  PixelSize screen = get_screen_size(0);
  std::int32_t item_width = columns_to_pixels(static_cast<std::int16_t>(list_widest_item(items, ',', false) + 5));
  std::int32_t key_height = touch_button_height(rows_to_pixels(2));
  std::int32_t row_height = std::max<std::int32_t>(cell.height - 3, 8);
  std::uint16_t columns = 1, rows = count;
  std::int32_t client_width = 0, client_height = 0, list_rows = 0;
  if (list) {
    // Four text lines of the screen height stay free. With a screen of 480 and cells 19 high, rows
    // are 16 high and (480 - 76) / 16 = 25 fit, so 40 items show 25 rows and a scroll bar.
    std::int32_t fits = std::max<std::int32_t>((screen.height - 4 * cell.height) / row_height, 1);
    list_rows = std::max<std::int32_t>(std::min<std::int32_t>(count, fits), 1);
    client_width = item_width + 2 * kGap;
    client_height = list_rows * row_height + 4 + 2 * kGap;
  } else {
    // The columns double until the pop-up fits the screen height or a single row is left. Ten
    // items go from 1 x 10 to 2 x 5 and then to 4 x 3. Width is not tested here;
    // fit_size_to_screen is applied to the size afterwards.
    for (;;) {
      client_width = columns * (item_width + kGap);
      client_height = std::max<std::int32_t>(rows, 1) * (key_height + kGap);
      if (outer_size(client_width, client_height).height <= screen.height || rows <= 1) break;
      columns = static_cast<std::uint16_t>(columns * 2);
      rows = static_cast<std::uint16_t>((count + columns - 1) / columns);
    }
  }
  WindowHandle window = 0;
  // A choice asked while another one is open (from its owner's handler) gets the state back afterwards.
  ChoiceState outer = g_choice;
  // Cleared completely, so no owner or saved procedure of an outer choice is picked up by this
  // one.
  g_choice = ChoiceState{};
  g_choice.list = list;
  g_choice.count = count;
  g_choice.own_window = own;
  if (own) {
    WindowHandle owner = top_window();
    if ((flags & choice_flag::focus_owner) && ui_get_focus()) owner = ui_get_top_level(ui_get_focus());
    g_choice.owner = owner;
    PixelSize size = fit_size_to_screen(outer_size(client_width, client_height));
    ScreenPoint origin = center_origin(size.width, size.height);
    // The state is ready before the window exists: creation already sends messages to the procedure.
    window = create_owned_window(owner, sv(kChoiceClass), caption, window_style::dialog, origin.x, origin.y,
                                 static_cast<std::int16_t>(size.width), static_cast<std::int16_t>(size.height), 0,
                                 choice_window_procedure);
    if (!window) {
      g_choice = outer;
      work_stack_release(mark);
      return 0;
    }
    g_choice.window = window;
  } else {
    window = top_window();
    if (!window) {
      g_choice = outer;
      work_stack_release(mark);
      return 0;
    }
    g_choice.window = window;
    // The procedure replaced here receives whatever the choice does not handle, and is put back
    // once the loop has ended.
    g_choice.previous = ui_set_procedure(window, choice_window_procedure);
  }
  TextGrid saved = get_text_grid();
  // The button pad subtracts the grid margins from its area, but the client size above was
  // computed without them. They are zeroed while the controls are built and restored right after.
  set_grid_margins(0, 0, 0, -1);
  WindowHandle focus = window;
  if (list) {
    std::uint32_t bar = count > list_rows ? ws::vscroll : 0;
    WindowHandle box = ui_create_window(ws_ex::client_edge, "LISTBOX", "",
                                        ws::child | ws::visible | ws::tab_stop | lbs::notify | bar, kGap, kGap,
                                        item_width, list_rows * row_height + 4, window, kChoiceListId, nullptr);
    if (box) {
      apply_control_font(box, 2);
      // The box height was computed from this row height, so the rows must use it for the planned
      // number to fit.
      ui_send_message(box, lb::set_item_height, 0, row_height);
      std::uint32_t cursor = 0;
      StringValue item;
      while (list_item_next(items, ',', &cursor, &item)) {
        StackMark item_mark = work_stack_mark();
        // Rows show the item without its quotes; pictures are for buttons only.
        StringValue shown = text_unquote(item);
        // Without a sorting style the list box keeps the order of the items, so a row number plus
        // 1 is the item's position.
        ui_send_message(box, lb::add_string, 0, reinterpret_cast<LParam>(work_stack_cstring(shown)));
        work_stack_release(item_mark);
      }
      g_choice.list_previous = ui_set_procedure(box, choice_list_procedure);
      focus = box;
    }
  } else {
    build_button_pad(window, columns, static_cast<std::uint16_t>(item_width), static_cast<std::uint16_t>(key_height),
                     items, kFirstChoiceButton, 0);
  }
  set_grid_margins(saved.left_margin, saved.top_margin, saved.bottom_margin, -1);
  set_show_mode(-1);
  ui_set_focus(focus);
  // Set just before the loop, so a loop that ends without an answer counts as cancelled and an old
  // value is not returned.
  state_word_set(sysvar::stat, 0);
  run_window_loop(window);
  std::uint16_t answer = static_cast<std::uint16_t>(state_word_get(sysvar::stat));
  // Needed only for a borrowed window that still exists; after Esc it has been destroyed and has
  // nothing to restore.
  if (!own && ui_is_window(window) && g_choice.previous) ui_set_procedure(window, g_choice.previous);
  // A pop-up left open for the caller is closed by it at once; meanwhile the standard procedure serves
  // it, and unregistering it enables and focuses the window below.
  g_choice = outer;
  work_stack_release(mark);
  return answer;
}

// Meant to follow a choice that left its pop-up open. It destroys whatever window is on top, so
// another window opened in between would be closed in its place. The result is 1 even when there
// is no window.
std::uint16_t close_choice_window() {
  WindowHandle window = top_window();
  if (window) ui_destroy_window(window);
  return 1;
}
