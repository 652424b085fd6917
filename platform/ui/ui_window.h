#pragma once
// Windows and window classes: creation and destruction, the window table of
// small integer handles, styles, owner and parent, control ids, text, enabled
// and visible state, geometry, focus, activation, capture, z-order, and the
// replaceable window procedure with the default procedure to chain to.
// Texts are zero-terminated Windows-1252 bytes. Coordinates are pixels; a
// top-level window's rectangle is in screen coordinates, a child's in its
// parent's client coordinates.
#include <cstdint>

#include "platform/gfx/gfx.h"
#include "platform/ui/ui_constants.h"

// A window class. Names compare without case.
struct WindowClass {
  const char* name;
  std::uint32_t style;         // cs:: bits
  WindowProcedure procedure;   // null: ui_default_procedure
  GfxBrush background;         // 0: no erasing; use ui_system_brush(syscolour::button_face) for the face colour
};

// What msg::create receives in its lparam.
struct CreateInfo {
  const void* create_param;
  WindowHandle parent;   // parent (child) or owner (top-level)
  std::uint16_t id;
  std::int32_t x, y, width, height;
  std::uint32_t style, ex_style;
  const char* class_name;
  const char* title;
};

// What msg::draw_item receives in its lparam.
struct DrawItem {
  std::uint32_t control_type;  // odt::
  std::uint16_t control_id;
  std::int32_t item_id;        // list row, -1 for buttons
  std::uint32_t action;        // oda:: bits
  std::uint32_t state;         // ods:: bits
  WindowHandle item_window;
  GfxDc dc;
  GfxRect item_rect;           // in the control's client coordinates
  GfxBrush background;         // the control's background brush (its control colour or the button face)
};

// An owner-drawn button whose owner paints every pixel of its face on a whole-item draw (taking
// DrawItem::background for the parts its shape leaves) is not filled with its background first.
// The owner declares it; false again restores the fill. Unknown windows are ignored.
void ui_set_owner_paints_face(WindowHandle button, bool whole_face);

// Registers a class; false when the name is empty or already registered.
bool ui_register_class(const WindowClass& window_class);
bool ui_class_exists(const char* name);
// The class's procedure (null when unknown): the procedure a subclassing procedure chains to.
WindowProcedure ui_class_procedure(const char* name);
bool ui_unregister_class(const char* name);

// Creates a window of a registered class (the standard controls are built in: "STATIC", "BUTTON",
// "EDIT", "LISTBOX"). With ws::child, parent is the parent and id the control id; otherwise parent is
// the owner. use_default for x or width takes a default position or size. Sends msg::create (a -1
// answer destroys it again), msg::size and msg::move; shows it when ws::visible. 0 on failure.
WindowHandle ui_create_window(std::uint32_t ex_style, const char* class_name, const char* title, std::uint32_t style,
                              std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                              WindowHandle parent, std::uint16_t id, const void* create_param);
// Destroys the window, its owned windows and its children (msg::destroy parent first, then msg::nc_destroy).
bool ui_destroy_window(WindowHandle window);
bool ui_is_window(WindowHandle window);

// The window's procedure, and replacing it (returns the previous one; null when no window).
WindowProcedure ui_get_procedure(WindowHandle window);
WindowProcedure ui_set_procedure(WindowHandle window, WindowProcedure procedure);
// Calls a procedure (null: ui_default_procedure) for a window.
LResult ui_call_procedure(WindowProcedure procedure, WindowHandle window, std::uint32_t message, WParam wparam,
                          LParam lparam);
// Default processing: close destroys, paint validates, erase fills with the class brush, text
// messages keep the window's text, key and mouse messages do nothing.
LResult ui_default_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);

// One word of caller data per window (0 at creation).
std::intptr_t ui_get_user_data(WindowHandle window);
std::intptr_t ui_set_user_data(WindowHandle window, std::intptr_t value);

// Styles: the new style is stored as given (frame changes take effect at the next move or redraw).
std::uint32_t ui_get_style(WindowHandle window);
std::uint32_t ui_set_style(WindowHandle window, std::uint32_t style);
std::uint32_t ui_get_ex_style(WindowHandle window);
std::uint32_t ui_set_ex_style(WindowHandle window, std::uint32_t ex_style);
// Class name into buffer; returns its length (0 when no window).
std::int32_t ui_get_class_name(WindowHandle window, char* buffer, std::int32_t capacity);
// True when the window's class has that name (without case).
bool ui_is_class(WindowHandle window, const char* name);

// Relations. The parent of a child; 0 for a top-level window.
WindowHandle ui_get_parent(WindowHandle window);
// The owner of a top-level window; 0 for none or a child.
WindowHandle ui_get_owner(WindowHandle window);
// The top-level window that holds the window (itself when top-level).
WindowHandle ui_get_top_level(WindowHandle window);
// Child of parent with that control id (searched through grandchildren too); 0 when none.
WindowHandle ui_get_item(WindowHandle parent, std::uint16_t id);
std::uint16_t ui_get_id(WindowHandle window);
// Direct children in z-order from the first created (bottom) to the last; returns the count
// (at most capacity are stored).
std::int32_t ui_get_children(WindowHandle parent, WindowHandle* children, std::int32_t capacity);
// Visible top-level windows from the bottom to the top of the z-order; returns the count.
std::int32_t ui_get_top_levels(WindowHandle* windows, std::int32_t capacity);
// The visible top-level window whose title equals text (the highest in the z-order); 0 when none.
WindowHandle ui_find_window(const char* title);

// Text (msg::set_text / msg::get_text through the window's procedure).
bool ui_set_text(WindowHandle window, const char* text);
// Copies at most capacity - 1 bytes and a zero; returns the length copied.
std::int32_t ui_get_text(WindowHandle window, char* buffer, std::int32_t capacity);
std::int32_t ui_get_text_length(WindowHandle window);
// ui_set_text / ui_get_text of the control with that id in parent.
bool ui_set_item_text(WindowHandle parent, std::uint16_t id, const char* text);
std::int32_t ui_get_item_text(WindowHandle parent, std::uint16_t id, char* buffer, std::int32_t capacity);

// Enabled and visible state.
// Enables or disables (sends msg::enable); returns true when it was disabled before.
bool ui_enable_window(WindowHandle window, bool enable);
bool ui_is_enabled(WindowHandle window);
// Shows by a show:: mode (maximised: the work area); returns true when it was visible before.
bool ui_show_window(WindowHandle window, std::int32_t mode);
// Visible: the window and all its parents are shown.
bool ui_is_visible(WindowHandle window);
bool ui_is_maximised(WindowHandle window);

// Geometry.
// The outer rectangle in screen coordinates.
GfxRect ui_get_window_rect(WindowHandle window);
// The client rectangle: (0, 0, width, height).
GfxRect ui_get_client_rect(WindowHandle window);
GfxPoint ui_client_to_screen(WindowHandle window, GfxPoint point);
GfxPoint ui_screen_to_client(WindowHandle window, GfxPoint point);
// Moves and sizes (parent client coordinates for a child); sends msg::move and msg::size.
bool ui_move_window(WindowHandle window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    bool repaint);
// Moves, sizes, restacks, shows or hides by swp:: flags; insert_after is a window or swp::top/bottom/topmost.
bool ui_set_window_pos(WindowHandle window, WindowHandle insert_after, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height, std::uint32_t flags);
// The outer rectangle that a window of these styles needs around a client rectangle.
GfxRect ui_window_rect_for_client(GfxRect client, std::uint32_t style, std::uint32_t ex_style, bool has_menu);
// The deepest visible child of the top-most window under a screen point (or that window); 0 over the desktop.
WindowHandle ui_window_from_point(GfxPoint screen_point);

// Focus, activation, capture, z-order.
// Gives the keyboard focus (msg::kill_focus, msg::set_focus; 0 takes it away) and activates its
// top-level window. Returns the previous focus; 0 when the window is gone or it or its top-level
// window is disabled (the focus then stays).
WindowHandle ui_set_focus(WindowHandle window);
WindowHandle ui_get_focus();
// The control of a top-level window that last had the focus, while it still exists inside the window
// and can take the focus again (visible and enabled); 0 otherwise.
WindowHandle ui_get_last_focus(WindowHandle window);
// The active top-level window (the one that receives the keyboard): brought to the top with its owned windows.
WindowHandle ui_set_active(WindowHandle window);
WindowHandle ui_get_active();
// Brings a top-level window (with its owned windows) to the top of the z-order without activating it.
bool ui_bring_to_top(WindowHandle window);
// The highest visible top-level window.
WindowHandle ui_top_window();
// Mouse messages go to the capture window until released (msg::capture_changed tells the one that
// loses it); returns the previous capture.
WindowHandle ui_set_capture(WindowHandle window);
bool ui_release_capture();
WindowHandle ui_get_capture();
// True when the key is held down (from the key events seen).
bool ui_key_down(std::uint16_t virtual_key);
// The mouse position in screen coordinates.
GfxPoint ui_cursor_position();

// Number of live windows (for tests).
std::int32_t ui_window_count();
