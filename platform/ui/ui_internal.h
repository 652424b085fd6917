#pragma once
// Records of the window system shared by its files (internal to platform/ui).
#include <deque>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/ui/ui.h"

struct ScrollBarState {
  std::int32_t minimum = 0, maximum = 0, page = 0, position = 0;
};

// Per-window state of the standard controls (only the fields of its class are used).
struct ControlState {
  // BUTTON
  bool checked = false, pushed = false, tracking = false, focus_drawn = false;
  bool owner_paints_face = false;  // owner-drawn: the owner covers the whole face, no fill first
  GfxBitmap image = 0;
  // EDIT
  std::int32_t anchor = 0, caret = 0, limit = 0xFFFF, scroll_x = 0, first_line = 0;
  bool mouse_selecting = false;
  // LISTBOX
  std::vector<std::string> rows;
  std::int32_t current = -1, top = 0, item_height = 0;
  // pop-up menu window
  std::uint16_t menu = 0;
  std::int32_t highlight = -1;
};

struct WindowRecord {
  bool used = false;
  bool destroying = false;
  std::int32_t class_index = -1;
  std::uint32_t style = 0, ex_style = 0;
  WindowHandle parent = 0, owner = 0;
  std::uint16_t id = 0;
  std::string text;
  GfxRect rect{0, 0, 0, 0};          // outer: screen (top-level) or parent client coordinates (child)
  GfxRect restore_rect{0, 0, 0, 0};  // before maximising
  bool maximised = false;
  WindowProcedure procedure = nullptr;
  std::intptr_t user_data = 0;
  std::vector<WindowHandle> children;  // bottom (first) to top (last)
  ScrollBarState bars[2];
  // painting
  bool needs_paint = false, needs_erase = false, nc_dirty = true, in_paint = false;
  GfxRect invalid{0, 0, 0, 0};       // client coordinates
  GfxDc surface = 0;                 // top-level windows: the image of the whole window
  WindowHandle last_focus = 0;       // top-level windows: focus to give back on activation
  GfxFont font = 0;                  // msg::set_font (not owned)
  ControlState control;
};

struct ClassRecord {
  std::string name;
  std::uint32_t style = 0;
  WindowProcedure procedure = nullptr;
  GfxBrush background = 0;
};

struct TimerRecord {
  WindowHandle window;
  std::uint32_t id;
  std::uint32_t interval;
  std::uint32_t due;
  TimerProcedure procedure;  // null: the window's procedure gets msg::timer
};

// Non-client layout of a window, relative to its outer rectangle's top-left corner.
struct FrameLayout {
  std::int32_t border;           // frame width on each side
  std::int32_t caption;          // caption height (0: none)
  GfxRect caption_rect;          // the caption bar
  GfxRect close_box;             // empty when there is none
  GfxRect client;                // client area
  GfxRect vbar, hbar;            // scroll bars (empty when not shown)
};

struct UiState {
  bool initialised = false;
  std::vector<WindowRecord> windows;       // index = handle; 0 unused
  std::deque<WindowHandle> free_handles;
  std::vector<ClassRecord> classes;
  std::vector<WindowHandle> zorder;        // top-level windows, bottom to top
  WindowHandle focus = 0, active = 0, capture = 0;
  std::deque<Message> posted;
  std::deque<Message> input;
  std::vector<TimerRecord> timers;
  std::uint64_t start_ms = 0;
  bool key_down[256] = {};                 // as of the key messages taken from the queue
  bool key_seen[256] = {};                 // as of the key events that arrived
  GfxDc desktop = 0;                       // over the display's frame buffer
  // A top-level window covering the whole display may draw straight on the frame buffer (its image is
  // the screen's, nothing to copy); it gets an image of its own before anything else reaches the screen.
  WindowHandle screen_window = 0;
  std::int32_t open_dcs = 0;  // paint and window contexts handed out and not yet given back
  std::uint32_t invalidations = 0;  // counts the times a window was marked for painting
  bool screen_dirty = true;
  GfxRect screen_dirty_rect{0, 0, 0, 0};
  // double clicks and non-client tracking
  WindowHandle last_click_window = 0;
  std::uint32_t last_click_time = 0;
  std::int32_t last_click_x = 0, last_click_y = 0;
  WindowHandle close_pressed = 0;
  WindowHandle drag_window = 0;            // moved by its caption
  std::int32_t drag_dx = 0, drag_dy = 0;
  WindowHandle bar_window = 0;             // scroll bar thumb being dragged
  std::int32_t bar_index = 0, bar_grab = 0;
  // resources
  GfxBrush system_brushes[syscolour::count] = {};
  GfxFont default_font = 0;
  GfxFont caption_font = 0;
  std::string clipboard;
  std::int32_t cascade = 0;
  bool quit_posted_by_driver = false;
};

extern UiState ui;

// Window table.
// The record of a live window, null for 0, a handle never given or a destroyed window (inline: every
// step of painting and geometry looks windows up).
inline WindowRecord* ui_record(WindowHandle window) {
  if (window == 0 || window >= ui.windows.size() || !ui.windows[window].used) return nullptr;
  return &ui.windows[window];
}
ClassRecord* ui_class_of(const WindowRecord* record);
inline bool ui_is_top_level(const WindowRecord* record) { return record && !(record->style & ws::child); }
// True when window is ancestor or the same window.
bool ui_is_within(WindowHandle window, WindowHandle ancestor);
std::int32_t ui_find_class(const char* name);

// Geometry.
FrameLayout ui_frame_layout(const WindowRecord* record);
// Outer rectangle of a window in its top-level window's image coordinates.
GfxRect ui_rect_in_top_level(WindowHandle window);
// Client area of a window in its top-level image coordinates, clipped by its ancestors' client areas.
GfxRect ui_visible_client_in_top_level(WindowHandle window);
// The client origin and the visible client area (ui_visible_client_in_top_level) of a window in its
// top-level image, in one walk up; false (nothing set) for a window whose parents do not chain up
// to a top-level window by child styles.
bool ui_client_in_top_level(WindowHandle window, GfxPoint* origin, GfxRect* visible);
// Screen position of the client origin.
GfxPoint ui_client_origin_on_screen(WindowHandle window);
bool ui_has_caption(const WindowRecord* record);
// The top-level window (re)gets an image of its outer size.
void ui_ensure_surface(WindowHandle window);
// Gives the window drawing on the frame buffer an image of its own (a copy of what it shows), always
// or only when it no longer has the screen to itself (hidden, moved, another window above it).
void ui_detach_screen_window(bool always);
// Lets the top window draw on the frame buffer again once it has the whole screen to itself and no
// context is open (a context still drawing on its own image would be lost).
void ui_attach_screen_window();
// The next window to activate when window goes away (its owner when it can, else the highest one).
WindowHandle ui_next_active_candidate(WindowHandle leaving);
// Sends msg::move and msg::size for the window's current rectangle.
void ui_send_geometry(WindowHandle window);

// Painting.
void ui_mark_screen_dirty(GfxRect screen_rect);
// Invalidates the part of the parent's client area that a child covers (or the screen for a top-level).
void ui_invalidate_area_of(WindowHandle window);
// Draws the non-client parts (frame, caption, close box, edges, scroll bars) of a window.
void ui_draw_non_client(WindowHandle window);
// The first visible window needing paint within filter (0: any), pre-order; 0 when none.
WindowHandle ui_find_paint(WindowHandle filter);
bool ui_paint_pending();
// Sends msg::paint to every invalid window within root (0: all), parents first.
void ui_paint_now(WindowHandle root);

// Queue internals.
void ui_queue_input_events();
std::uint32_t ui_now();
void ui_remove_timers_of(WindowHandle window);
// Milliseconds until the next timer is due (0: due now, -1: no timer).
std::int32_t ui_next_timer_delay();

// Scroll bars in the non-client area: handles a press in a bar; true when the point was in one.
bool ui_scroll_bar_press(WindowHandle window, GfxPoint point_in_outer);
void ui_scroll_bar_drag(GfxPoint screen_point, bool release);
void ui_draw_scroll_bar(GfxDc dc, const WindowRecord* record, std::int32_t bar, GfxRect rect);

// Standard controls.
LResult ui_static_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
LResult ui_button_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
LResult ui_edit_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
LResult ui_listbox_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
LResult ui_menu_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
LResult ui_list_dialog_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
// The caption of an answer:: button (1..7) as message boxes and the list choice show it.
const char* ui_answer_caption(std::int32_t answer_id);
LResult ui_message_box_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);
// The font a control paints with (its msg::set_font font or the default font).
GfxFont ui_control_font(const WindowRecord* record);
// Sends msg::command with a notification code to a control's parent.
void ui_notify_parent(WindowHandle control, std::uint16_t code);
// Brush from the parent's control-colour message (0 when the parent gives none).
GfxBrush ui_control_colour(WindowHandle control, std::uint32_t message, GfxDc dc);

// The test driver's turn at an idle moment: false when it has nothing it can do now.
bool ui_driver_run_step();
bool ui_driver_has_steps();
// Sees each message of a modal loop before translation and dispatch; true when it took the message.
using ModalFilter = bool (*)(const Message& message, void* context);
// Runs the nested modal loop until *done is set, window (when not 0) is destroyed or msg::quit arrives
// (then posted again for the loops around it); false on quit. filter (may be null) sees every message first.
bool ui_modal_loop(const bool* done, WindowHandle window, ModalFilter filter, void* context);
