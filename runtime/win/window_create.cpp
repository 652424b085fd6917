/*
 * Creates windows sized in grid cells and fits them to the screen. create_app_window turns columns
 * and rows into an outer size, cuts it to the screen, picks the place and the scroll bars, and
 * passes the result through create_registered_window to create_owned_window, which registers the
 * class when needed and records the new window. fit_top_window applies the same size and bar steps
 * to a window that already exists. Sizes come from the active grid, the current cell and the
 * screen size, so these must be set before a window is made.
 */
#include "runtime/win/window_create.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/ui.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/message_box.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_kind.h"
#include "runtime/win/window_stack.h"

namespace {
// Bits of the mask that setup_scroll_bars returns; both can be set.
constexpr std::uint16_t kBarHorizontal = 1;
constexpr std::uint16_t kBarVertical = 2;

std::int32_t dimension(std::int16_t value) { return value == -1 ? use_default : value; }

std::uint16_t u16(std::int32_t v) { return static_cast<std::uint16_t>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v)); }
std::int16_t s16(std::int32_t v) {
  return static_cast<std::int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// Shows the needed bars of a window with their ranges.
void show_bars(WindowHandle window, std::uint16_t bars, PixelSize wanted, PixelSize fitted) {
  // The range is the hidden part: 1000 wanted and 800 fitted give 0 to 200. A bar missing from the
  // mask is left as it is, not hidden.
  if (bars & kBarHorizontal) {
    ui_show_scroll_bar(window, sb::horz, true);
    ui_set_scroll_range(window, sb::horz, 0, std::max(0, wanted.width - fitted.width), false);
  }
  if (bars & kBarVertical) {
    ui_show_scroll_bar(window, sb::vert, true);
    ui_set_scroll_range(window, sb::vert, 0, std::max(0, wanted.height - fitted.height), false);
  }
}
}  // namespace

WindowHandle create_owned_window(WindowHandle owner, StringValue class_name, StringValue title, std::uint32_t style,
                                 std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                                 std::uint16_t menu, WindowProcedure procedure) {
  (void)menu;  // the window system has no menu bars; the menu only counts in window_size_for_client
  StackMark mark = work_stack_mark();
  const char* name = work_stack_cstring(class_name);
  const char* text = work_stack_cstring(title);
  bool class_ready = ui_class_exists(name);
  // The procedure takes effect only when the class is registered here; a class that already exists
  // keeps its own.
  if (!class_ready && name[0]) {
    WindowClass window_class{name, cs::hredraw | cs::vredraw, procedure, ui_system_brush(syscolour::button_face)};
    class_ready = ui_register_class(window_class);
  }
  WindowHandle disabled = 0;
  // A modal window disables the current top window, which need not be the owner passed in. The
  // variable keeps the handle only if this call did the disabling, so a failed creation does not
  // enable a window that was disabled before.
  if (class_ready && (style & ws::modal_frame)) {
    disabled = top_window();
    if (disabled && ui_enable_window(disabled, false)) disabled = 0;  // it was disabled already
  }
  WindowHandle window = ui_create_window(ws_ex::dlg_modal_frame, name, text, style, dimension(x), dimension(y),
                                         dimension(width), dimension(height), owner, 0, nullptr);
  // The class name and title are C strings on the work stack, so the mark may be released only
  // after the creation call has read them.
  work_stack_release(mark);
  if (!window) {
    // A window that could not be made must not leave its would-be owner disabled.
    if (disabled) ui_enable_window(disabled, true);
    return 0;
  }
  register_window(window, kNoFormTag);
  return window;
}

WindowHandle create_registered_window(StringValue class_name, StringValue title, std::uint32_t style, std::int16_t x,
                                      std::int16_t y, std::int16_t width, std::int16_t height, std::uint16_t menu,
                                      WindowProcedure procedure) {
  return create_owned_window(top_window(), class_name, title, style, x, y, width, height, menu, procedure);
}

ScreenPoint center_origin(std::uint16_t width, std::uint16_t height) {
  PixelSize screen = get_screen_size(0);
  // A width of 800 on a 1024 screen gives x = 112; a window larger than the screen starts at 0.
  return ScreenPoint{s16(std::max(0, screen.width - width) / 2), s16(std::max(0, screen.height - height) / 2)};
}

// Pulls a window back from the right and bottom edges only: x = 900 with width 200 on a 1024
// screen becomes 824. A negative origin is returned unchanged.
ScreenPoint clamp_origin(ScreenPoint origin, PixelSize size) {
  PixelSize screen = get_screen_size(0);
  if (origin.x + size.width > screen.width) origin.x = s16(std::max(0, screen.width - size.width));
  if (origin.y + size.height > screen.height) origin.y = s16(std::max(0, screen.height - size.height));
  return origin;
}

// Chooses the starting corner in three ways: centred for the whole grid when there is no top
// window, beside the focused control when the flag asks for it and a control has the focus, else
// 100 right and 60 down from the top window's corner.
ScreenPoint window_anchor(std::uint16_t placement_flags) {
  WindowHandle top = top_window();
  if (!top) {
    ScreenPoint origin = center_origin(columns_to_pixels(-1), rows_to_pixels(-1));
    if (state_word_test(sysvar::scr_stat, 8)) {
      origin.x = s16(origin.x + 100);
      origin.y = s16(origin.y + 60);
    }
    return origin;
  }
  GfxRect top_rect = ui_get_window_rect(top);
  WindowHandle focus = ui_get_focus();
  if ((placement_flags & kPlaceBesideFocus) && focus) {
    GfxRect control = ui_get_window_rect(focus);
    GfxRect client = ui_get_client_rect(focus);
    // This is the control's left edge plus its client width, so the new window starts about where
    // the client area ends.
    std::int32_t x = control.left + (client.right - client.left);
    std::int32_t y = control.top;
    std::int16_t limit_rows = state_word_get(sysvar::wmax_row);
    if (limit_rows != 0) {
      // The limit counts plain cell heights without line spacing: a top window at 100 with limit
      // 20 and a 19-pixel cell caps y at 480. A stored 0 means no limit.
      std::int32_t limit = top_rect.top + limit_rows * get_cell_size().height;
      if (y > limit) y = limit;
    }
    return ScreenPoint{s16(x), s16(y)};
  }
  return ScreenPoint{s16(top_rect.left + 100), s16(top_rect.top + 60)};
}

// Cutting one side adds scroll-bar room to the other, which may push that one over the screen, so
// the tests are repeated. The two flags let each side be cut only once, which ends the loop after
// at most three passes.
PixelSize fit_size_to_screen(PixelSize size) {
  PixelSize screen = get_screen_size(0);
  bool height_done = false, width_done = false;
  for (;;) {
    bool changed = false;
    if (!height_done && size.height > screen.height) {
      size.height = screen.height;
      size.width = u16(size.width + kScrollBarRoom);
      height_done = changed = true;
    }
    if (!width_done && size.width > screen.width) {
      size.width = screen.width;
      size.height = u16(size.height + kScrollBarRoom);
      width_done = changed = true;
    }
    if (!changed) return size;
  }
}

std::uint16_t setup_scroll_bars(WindowHandle window, PixelSize wanted, PixelSize fitted, PixelSize* adjusted) {
  CellSize cell = get_cell_size();
  PixelSize initial = wanted;
  // A bar along one side takes room from the other and can make a second bar necessary, hence two
  // passes. Room is added to the initial size, not the running one, so it counts once per side
  // even when both passes add it.
  for (int pass = 0; pass < 2; ++pass) {
    std::int32_t allowance = pass == 0 ? cell.width / 2 : cell.width;
    if (fitted.width + allowance < wanted.width) wanted.height = u16(initial.height + kScrollBarRoom);
    if (fitted.height + cell.height < wanted.height) wanted.width = u16(initial.width + kScrollBarRoom);
  }
  std::uint16_t bars = 0;
  // Small overflows get no bar. With an 8 by 19 cell, 808 wanted in 800 has none and 809 has one;
  // vertically the tolerance is half a cell, so 609 in 600 has none and 610 has one.
  if (fitted.width + cell.width < wanted.width) bars |= kBarHorizontal;
  if (fitted.height + cell.height / 2 < wanted.height) bars |= kBarVertical;
  if (window) show_bars(window, bars, wanted, fitted);
  if (adjusted) *adjusted = wanted;
  return bars;
}

WindowHandle create_app_window(std::uint16_t kind, std::uint16_t placement_flags, StringValue title, std::uint16_t menu,
                               std::int16_t columns, std::int16_t rows, WindowProcedure procedure) {
  StackMark mark = work_stack_mark();
  PixelSize screen = get_screen_size(0);
  std::uint32_t style = window_kind_style(kind);
  StringValue class_name = window_class_name(kind, title);
  // An unknown style or an error code in place of a class name ends the call before anything is
  // created; the mark still has to be released.
  if (style == 0xFFFFFFFFu || string_value_code(class_name)) {
    work_stack_release(mark);
    return 0;
  }
  TextGrid grid = get_text_grid();
  if (columns == -1) columns = grid.columns;
  if (rows == -1) rows = grid.rows;
  CellSize cell = get_cell_size();
  // A count of 0 gives an empty side without its margins; otherwise the margins are added to the
  // content.
  PixelSize content{u16(columns == 0 ? 0 : (columns + grid.left_margin) * cell.width),
                    u16(rows == 0 ? 0 : rows_to_pixels(s16(rows + grid.top_margin + grid.bottom_margin)))};
  PixelSize wanted = window_size_for_client(content, kind, menu != 0);
  // Within one cell of the screen size the window takes exactly the screen, and needs no bars.
  bool screen_sized =
      std::abs(wanted.width - screen.width) < cell.width && std::abs(wanted.height - screen.height) < cell.height;
  PixelSize fitted = screen_sized ? screen : fit_size_to_screen(wanted);
  ScreenPoint anchor = window_anchor(placement_flags);
  // Moves the anchor left or up until the fitted window ends inside the screen, and no further
  // than 0 when it fills the screen.
  std::int16_t x = s16(std::min<std::int32_t>(anchor.x, std::max(0, screen.width - fitted.width)));
  std::int16_t y = s16(std::min<std::int32_t>(anchor.y, std::max(0, screen.height - fitted.height)));
  // Called without a window, this only works out which bars are needed, because their style bits
  // must be known at creation. The later call with the same sizes shows the bars and sets their
  // ranges.
  std::uint16_t bars = screen_sized ? 0 : setup_scroll_bars(0, wanted, fitted, nullptr);
  if (bars & kBarHorizontal) style |= ws::hscroll;
  if (bars & kBarVertical) style |= ws::vscroll;
  WindowHandle window = create_registered_window(class_name, title, style, x, y, s16(fitted.width), s16(fitted.height),
                                                 menu, procedure);
  work_stack_release(mark);
  if (!window) return 0;
  set_show_mode(kind == window_kind::main ? 4 : 1);
  // The application's main window owns the message boxes.
  if (kind == window_kind::main) message_box_set_main_window(window);
  if (!screen_sized) setup_scroll_bars(window, wanted, fitted, nullptr);
  return window;
}

ResultCode fit_top_window(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) {
  WindowHandle window = top_window();
  if (!window) return rc::data_error;
  PixelSize wanted{u16(width), u16(height)};
  // Width -1 ignores height as well and keeps the present client area. The scroll-bar styles are
  // masked out so that the outer size is worked out for a window without bars.
  if (width == -1) {
    GfxRect client = ui_get_client_rect(window);
    GfxRect outer = ui_window_rect_for_client(client, ui_get_style(window) & ~(ws::hscroll | ws::vscroll),
                                              ui_get_ex_style(window), false);
    wanted = PixelSize{u16(outer.right - outer.left), u16(outer.bottom - outer.top)};
  }
  ScreenPoint origin{x, y};
  // x selects the placement: 0 centres, -1 keeps the present corner but clamps it to the screen,
  // and other values are used as given. y counts only in that last case.
  if (x == 0) {
    origin = center_origin(wanted.width, wanted.height);
  } else if (x == -1) {
    GfxRect rect = ui_get_window_rect(window);
    origin = clamp_origin(ScreenPoint{s16(rect.left), s16(rect.top)}, wanted);
  }
  PixelSize fitted = fit_size_to_screen(wanted);
  setup_scroll_bars(window, wanted, fitted, nullptr);
  ui_set_window_pos(window, swp::top, origin.x, origin.y, fitted.width, fitted.height, swp::frame_changed);
  return 0;
}
