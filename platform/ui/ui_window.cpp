// The window table, window classes, creation and destruction, properties,
// relations, text, and the default window procedure.
#include <cstring>

#include "platform/ui/ui_internal.h"

// Keeps the tables of windows and classes and takes a window from creation through its messages to
// destruction. A handle is an index into ui.windows, and 0 means no window. Child windows hang in
// their parent's list, while top-level windows stand in ui.zorder, topmost last, and may have an
// owner. Text is read and set by messages, with ui_default_procedure as the usual last stop.
// Handlers may destroy windows, so creation and enabling look the record up again after sending.
UiState ui;

namespace {

// Ignores case for the letters a to z only, so "Button" equals "BUTTON"; other bytes must match
// exactly. b must not be null.
bool same_name(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

WindowHandle new_handle() {
  // Keeps slot 0 out of use even if the table has not been set up yet.
  if (ui.windows.empty()) ui.windows.resize(1);
  // Freed handles are taken again only after a while, so a stale handle rarely names a new window.
  if (ui.windows.size() < 4096 || ui.free_handles.empty()) {
    // The table holds at most 65535 slots, so the highest handle is 65534.
    if (ui.windows.size() < 0xFFFF) {
      ui.windows.emplace_back();
      return static_cast<WindowHandle>(ui.windows.size() - 1);
    }
  }
  // Table full and nothing freed: 0 tells ui_create_window to give up.
  if (ui.free_handles.empty()) return 0;
  // Taken from the front while ui_destroy_window adds at the back, so the handle freed longest ago
  // comes first.
  WindowHandle h = ui.free_handles.front();
  ui.free_handles.pop_front();
  return h;
}

// Copies what fits and always closes it with a zero; without a usable buffer nothing is written
// and the length is 0.
void copy_out(const std::string& text, char* buffer, std::int32_t capacity, std::int32_t* length) {
  std::int32_t n = 0;
  if (buffer && capacity > 0) {
    n = static_cast<std::int32_t>(text.size());
    if (n > capacity - 1) n = capacity - 1;
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = 0;
  }
  *length = n;
}

// Default position and size of a new window.
void apply_defaults(std::int32_t* x, std::int32_t* y, std::int32_t* w, std::int32_t* h, bool child) {
  GfxRect work = ui_work_area();
  // x alone decides: with use_default there, the caller's y is replaced as well. Width and height
  // work the same way below.
  if (*x == use_default) {
    if (child) {
      *x = 0;
      *y = 0;
    } else {
      // Eight places, each 26 pixels further on, from 0 to 182; the ninth window starts at 0
      // again.
      std::int32_t step = 26 * (ui.cascade++ % 8);
      *x = work.left + 20 + step;
      *y = work.top + 20 + step;
    }
  }
  // On a screen of 1024 x 768 a top-level window gets 682 x 512.
  if (*w == use_default) {
    *w = child ? 100 : (work.right - work.left) * 2 / 3;
    *h = child ? 24 : (work.bottom - work.top) * 2 / 3;
  }
  // Keeps the rectangle from having its right edge left of its left edge.
  if (*w < 0) *w = 0;
  if (*h < 0) *h = 0;
}

}  // namespace

// The pointer leads into ui.classes, so it must not be kept across a registration, which can move
// the array.
ClassRecord* ui_class_of(const WindowRecord* record) {
  if (!record || record->class_index < 0 || static_cast<std::size_t>(record->class_index) >= ui.classes.size())
    return nullptr;
  return &ui.classes[static_cast<std::size_t>(record->class_index)];
}


// A window counts as within itself. Only parent links are followed, so an owned window is not
// within its owner.
bool ui_is_within(WindowHandle window, WindowHandle ancestor) {
  for (WindowRecord* r = ui_record(window); r; r = ui_record(r->parent)) {
    if (window == ancestor) return true;
    window = r->parent;
  }
  return false;
}

// Returns the slot number that window records store as class_index, or -1. Cleared slots have an
// empty name and are passed over.
std::int32_t ui_find_class(const char* name) {
  if (!name) return -1;
  for (std::size_t i = 0; i < ui.classes.size(); ++i)
    if (!ui.classes[i].name.empty() && same_name(ui.classes[i].name, name)) return static_cast<std::int32_t>(i);
  return -1;
}

bool ui_register_class(const WindowClass& window_class) {
  // Empty names are refused because they mark free slots, and a name differing only in case counts
  // as taken.
  if (!window_class.name || !*window_class.name || ui_find_class(window_class.name) >= 0) return false;
  ClassRecord record;
  record.name = window_class.name;
  record.style = window_class.style;
  record.procedure = window_class.procedure ? window_class.procedure : ui_default_procedure;
  record.background = window_class.background;
  // A cleared slot is used again before the array grows.
  for (ClassRecord& slot : ui.classes) {
    if (slot.name.empty()) {
      slot = record;
      return true;
    }
  }
  ui.classes.push_back(record);
  return true;
}

bool ui_class_exists(const char* name) { return ui_find_class(name) >= 0; }

WindowProcedure ui_class_procedure(const char* name) {
  std::int32_t index = ui_find_class(name);
  return index < 0 ? nullptr : ui.classes[static_cast<std::size_t>(index)].procedure;
}

bool ui_unregister_class(const char* name) {
  std::int32_t index = ui_find_class(name);
  if (index < 0) return false;
  for (const WindowRecord& r : ui.windows)
    if (r.used && r.class_index == index) return false;  // still in use
  // The slot is cleared, not erased, because erasing would shift the indexes that windows of later
  // classes hold.
  ui.classes[static_cast<std::size_t>(index)] = ClassRecord{};
  return true;
}

// Fills the record and links it to its parent or into the z-order before msg::create, so the
// handler can already use the handle and add children. Geometry and showing follow once the
// handler has accepted. Returns 0 if any step fails or a handler destroys the window.
WindowHandle ui_create_window(std::uint32_t ex_style, const char* class_name, const char* title, std::uint32_t style,
                              std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                              WindowHandle parent, std::uint16_t id, const void* create_param) {
  if (!ui.initialised) return 0;
  std::int32_t class_index = ui_find_class(class_name);
  if (class_index < 0) return 0;
  bool child = (style & ws::child) != 0;
  if (child && !ui_record(parent)) return 0;
  // Owners are top-level windows: given a control as parent, the window containing it becomes the
  // owner.
  if (!child && parent) parent = ui_get_top_level(parent);
  WindowHandle handle = new_handle();
  if (!handle) return 0;
  apply_defaults(&x, &y, &width, &height, child);
  WindowRecord& r = ui.windows[handle];
  // The slot may have belonged to an earlier window, so every field starts from its default.
  r = WindowRecord{};
  r.used = true;
  r.class_index = class_index;
  // The window stays hidden during msg::create; the requested visibility is applied by
  // ui_show_window at the end.
  r.style = style & ~ws::visible;
  r.ex_style = ex_style;
  // A child has a parent and an id, a top-level window has an owner instead; the unused fields
  // stay 0.
  r.parent = child ? parent : 0;
  r.owner = child ? 0 : parent;
  r.id = child ? id : 0;
  r.text = title ? title : "";
  r.rect = GfxRect{x, y, x + width, y + height};
  r.procedure = ui.classes[static_cast<std::size_t>(class_index)].procedure;
  if (child) {
    ui_record(parent)->children.push_back(handle);
  } else {
    ui.zorder.push_back(handle);
    ui_ensure_surface(handle);
  }
  // Lives on this call's stack, so a handler must copy what it needs before returning. The style
  // in it still has the visible bit.
  CreateInfo info{create_param, parent, id, x, y, width, height, style, ex_style, class_name, title};
  // A handler refuses the window by returning -1.
  if (ui_send_message(handle, msg::create, 0, reinterpret_cast<LParam>(&info)) == -1) {
    ui_destroy_window(handle);
    return 0;
  }
  // The handler may have destroyed the window and still returned something other than -1.
  if (!ui_record(handle)) return 0;
  ui_send_geometry(handle);
  if (style & ws::maximize)
    ui_show_window(handle, (style & ws::visible) ? show::maximised : show::hide);
  else if (style & ws::visible)
    ui_show_window(handle, show::show);
  // Geometry and show handlers have run by now, so the handle is checked once more.
  return ui_record(handle) ? handle : 0;
}

// Takes down owned windows, then sends msg::destroy, takes down the children, sends
// msg::nc_destroy, unlinks the record and frees the handle. At the end activation and focus pass
// to a remaining window.
bool ui_destroy_window(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  // The destroying flag makes a second call from one of the window's own handlers return false
  // instead of starting over.
  if (!r || r->destroying) return false;
  r->destroying = true;
  // Owned windows go first.
  std::vector<WindowHandle> owned;
  for (WindowHandle w : ui.zorder)
    if (ui_record(w) && ui_record(w)->owner == window) owned.push_back(w);
  // Works on the collected list, because each call removes entries from ui.zorder.
  for (WindowHandle w : owned) ui_destroy_window(w);
  if (ui_record(window)->style & ws::visible) ui_invalidate_area_of(window);
  // Capture, scroll bar drag, close press and window drag are dropped before msg::destroy, so that
  // later input is not led to a dying window.
  if (ui.capture && ui_is_within(ui.capture, window)) ui_release_capture();
  if (ui.bar_window && ui_is_within(ui.bar_window, window)) ui.bar_window = 0;
  if (ui.close_pressed == window) ui.close_pressed = 0;
  if (ui.drag_window == window) ui.drag_window = 0;
  // Children still exist here, so a handler can read their contents; by msg::nc_destroy they are
  // gone.
  ui_send_message(window, msg::destroy, 0, 0);
  // A copy, since each child erases itself from the parent's list.
  std::vector<WindowHandle> children = ui_record(window)->children;
  for (WindowHandle c : children) ui_destroy_window(c);
  // Comes after the children because destroying a focused child can hand the focus to this very
  // window through the last step below.
  if (ui.focus && ui_is_within(ui.focus, window)) ui.focus = 0;
  ui_remove_timers_of(window);
  ui_send_message(window, msg::nc_destroy, 0, 0);
  r = ui_record(window);
  if (WindowRecord* p = ui_record(r->parent)) {
    auto& siblings = p->children;
    for (std::size_t i = 0; i < siblings.size(); ++i)
      if (siblings[i] == window) {
        siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    if (p->last_focus == window) p->last_focus = 0;
  }
  for (std::size_t i = 0; i < ui.zorder.size(); ++i)
    if (ui.zorder[i] == window) {
      ui.zorder.erase(ui.zorder.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  // Remembered now but acted on only after the record is freed, so this window cannot be chosen as
  // its own successor.
  bool was_active = ui.active == window;
  if (was_active) ui.active = 0;
  if (ui.last_click_window == window) ui.last_click_window = 0;
  if (ui.screen_window == window) ui.screen_window = 0;
  gfx_delete_dc(r->surface);
  *r = WindowRecord{};
  ui.free_handles.push_back(window);
  if (was_active) {
    WindowHandle next = ui_next_active_candidate(0);
    if (next) ui_set_active(next);
  }
  if (!ui.focus && ui.active) {
    WindowRecord* a = ui_record(ui.active);
    // The focus returns to the control that last had it if that still lies within the active
    // window, otherwise to the active window itself.
    WindowHandle target = a && ui_record(a->last_focus) && ui_is_within(a->last_focus, ui.active) ? a->last_focus : ui.active;
    ui_set_focus(target);
  }
  return true;
}

bool ui_is_window(WindowHandle window) { return ui_record(window) != nullptr; }

WindowProcedure ui_get_procedure(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  return r ? r->procedure : nullptr;
}

// Returns the old procedure, which a replacement can pass to ui_call_procedure for messages it
// does not handle. Null selects the default procedure, not the one of the class.
WindowProcedure ui_set_procedure(WindowHandle window, WindowProcedure procedure) {
  WindowRecord* r = ui_record(window);
  if (!r) return nullptr;
  WindowProcedure previous = r->procedure;
  r->procedure = procedure ? procedure : ui_default_procedure;
  return previous;
}

LResult ui_call_procedure(WindowProcedure procedure, WindowHandle window, std::uint32_t message, WParam wparam,
                          LParam lparam) {
  // A message for a window that is gone is dropped with result 0.
  if (!ui_record(window)) return 0;
  return (procedure ? procedure : ui_default_procedure)(window, message, wparam, lparam);
}

// The fallback for messages a window procedure does not handle itself; it stores text and font in
// the record and answers 0 to whatever it does not know.
LResult ui_default_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  WindowRecord* r = ui_record(window);
  if (!r) return 0;
  switch (message) {
    case msg::close:
      ui_destroy_window(window);
      return 0;
    case msg::paint: {
      PaintInfo info;
      ui_begin_paint(window, &info);
      ui_end_paint(window, info);
      return 0;
    }
    case msg::erase_background: {
      ClassRecord* c = ui_class_of(r);
      // 0 tells the sender that nothing was erased.
      if (!c || !c->background) return 0;
      GfxRect client = ui_get_client_rect(window);
      gfx_fill_rect_brush(static_cast<GfxDc>(wparam), client, c->background);
      return 1;
    }
    case msg::set_text: {
      const char* text = reinterpret_cast<const char*>(lparam);
      r->text = text ? text : "";
      // Only a top-level window is marked for repainting here; a control has to invalidate itself,
      // as the static label does after this call.
      if (ui_is_top_level(r)) {
        r->nc_dirty = true;
        ui_mark_screen_dirty(r->rect);
      }
      return 1;
    }
    case msg::get_text: {
      std::int32_t n;
      copy_out(r->text, reinterpret_cast<char*>(lparam), static_cast<std::int32_t>(wparam), &n);
      return n;
    }
    case msg::get_text_length:
      return static_cast<LResult>(r->text.size());
    case msg::set_font:
      r->font = static_cast<GfxFont>(wparam);
      // lparam says whether to repaint with the new font.
      if (lparam) ui_invalidate(window, nullptr, true);
      return 0;
    case msg::get_font:
      return r->font;
    case msg::ctl_colour_button:
    case msg::ctl_colour_static:
    case msg::ctl_colour_edit:
    case msg::ctl_colour_listbox:
      // No brush from the parent: the control falls back to its own fill.
      return 0;
    case msg::activate:
      return 0;
    default:
      return 0;
  }
}

std::intptr_t ui_get_user_data(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  return r ? r->user_data : 0;
}

// Returns the previous value; 0 can also mean that the window does not exist.
std::intptr_t ui_set_user_data(WindowHandle window, std::intptr_t value) {
  WindowRecord* r = ui_record(window);
  if (!r) return 0;
  std::intptr_t previous = r->user_data;
  r->user_data = value;
  return previous;
}

std::uint32_t ui_get_style(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  return r ? r->style : 0;
}

std::uint32_t ui_set_style(WindowHandle window, std::uint32_t style) {
  WindowRecord* r = ui_record(window);
  if (!r) return 0;
  std::uint32_t previous = r->style;
  // Visibility and the child bit change only through their own calls.
  r->style = (style & ~(ws::visible | ws::child)) | (previous & (ws::visible | ws::child));
  r->nc_dirty = true;
  return previous;
}

std::uint32_t ui_get_ex_style(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  return r ? r->ex_style : 0;
}

std::uint32_t ui_set_ex_style(WindowHandle window, std::uint32_t ex_style) {
  WindowRecord* r = ui_record(window);
  if (!r) return 0;
  std::uint32_t previous = r->ex_style;
  r->ex_style = ex_style;
  r->nc_dirty = true;
  return previous;
}

// Gives the name as registered, not as the creating call spelled it, cut to fit the buffer.
std::int32_t ui_get_class_name(WindowHandle window, char* buffer, std::int32_t capacity) {
  ClassRecord* c = ui_class_of(ui_record(window));
  if (!c) return 0;
  std::int32_t n;
  copy_out(c->name, buffer, capacity, &n);
  return n;
}

bool ui_is_class(WindowHandle window, const char* name) {
  ClassRecord* c = ui_class_of(ui_record(window));
  return c && name && same_name(c->name, name);
}

WindowHandle ui_get_parent(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  return r ? r->parent : 0;
}

WindowHandle ui_get_owner(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  return r ? r->owner : 0;
}

// Climbs the parent links and gives the window itself when it has no parent, or 0 for an unknown
// handle.
WindowHandle ui_get_top_level(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  while (r && r->parent) {
    window = r->parent;
    r = ui_record(window);
  }
  return r ? window : 0;
}

WindowHandle ui_get_item(WindowHandle parent, std::uint16_t id) {
  WindowRecord* r = ui_record(parent);
  if (!r) return 0;
  // Direct children are searched before any deeper level, so a near control wins over a nested one
  // with the same id.
  for (WindowHandle c : r->children)
    if (ui_record(c) && ui_record(c)->id == id) return c;
  for (WindowHandle c : r->children)
    if (WindowHandle found = ui_get_item(c, id)) return found;
  return 0;
}

std::uint16_t ui_get_id(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  return r ? r->id : 0;
}

// Returns the full number of children even if fewer fit, so a call with capacity 0 tells how much
// room is needed.
std::int32_t ui_get_children(WindowHandle parent, WindowHandle* children, std::int32_t capacity) {
  WindowRecord* r = ui_record(parent);
  if (!r) return 0;
  std::int32_t n = static_cast<std::int32_t>(r->children.size());
  for (std::int32_t i = 0; i < n && i < capacity; ++i) children[i] = r->children[static_cast<std::size_t>(i)];
  return n;
}

// Lists visible windows from the bottom up. The count goes on past capacity, so the result can
// exceed the number written.
std::int32_t ui_get_top_levels(WindowHandle* windows, std::int32_t capacity) {
  std::int32_t n = 0;
  for (WindowHandle w : ui.zorder) {
    WindowRecord* r = ui_record(w);
    if (!r || !(r->style & ws::visible)) continue;
    if (n < capacity) windows[n] = w;
    ++n;
  }
  return n;
}

WindowHandle ui_find_window(const char* title) {
  if (!title) return 0;
  // Runs from the topmost window down, so of several equal titles the upper one wins. The title
  // must match exactly, including case, and hidden windows are skipped.
  for (std::size_t i = ui.zorder.size(); i-- > 0;) {
    WindowRecord* r = ui_record(ui.zorder[i]);
    if (r && (r->style & ws::visible) && r->text == title) return ui.zorder[i];
  }
  return 0;
}

// The window's procedure does the storing, and its non-zero answer counts as success.
bool ui_set_text(WindowHandle window, const char* text) {
  if (!ui_record(window)) return false;
  return ui_send_message(window, msg::set_text, 0, reinterpret_cast<LParam>(text ? text : "")) != 0;
}

std::int32_t ui_get_text(WindowHandle window, char* buffer, std::int32_t capacity) {
  if (!ui_record(window) || !buffer || capacity <= 0) return 0;
  // Leaves an empty string when the procedure does not answer the message.
  buffer[0] = 0;
  return static_cast<std::int32_t>(
      ui_send_message(window, msg::get_text, static_cast<WParam>(capacity), reinterpret_cast<LParam>(buffer)));
}

std::int32_t ui_get_text_length(WindowHandle window) {
  return static_cast<std::int32_t>(ui_send_message(window, msg::get_text_length, 0, 0));
}

bool ui_set_item_text(WindowHandle parent, std::uint16_t id, const char* text) {
  return ui_set_text(ui_get_item(parent, id), text);
}

std::int32_t ui_get_item_text(WindowHandle parent, std::uint16_t id, char* buffer, std::int32_t capacity) {
  // Emptied here because ui_get_text returns for a missing item before it touches the buffer.
  if (buffer && capacity > 0) buffer[0] = 0;
  return ui_get_text(ui_get_item(parent, id), buffer, capacity);
}

// Returns whether the window was disabled before, not whether the call worked; an unknown window
// gives false.
bool ui_enable_window(WindowHandle window, bool enable) {
  WindowRecord* r = ui_record(window);
  if (!r) return false;
  bool was_disabled = (r->style & ws::disabled) != 0;
  // No change in state, so no message and no repaint.
  if (was_disabled == !enable) return was_disabled;
  if (enable)
    r->style &= ~ws::disabled;
  else
    r->style |= ws::disabled;
  // A disabled window must not keep receiving input through capture or focus held by itself or a
  // child. The focus is left alone for top-level windows.
  if (!enable && ui.capture && ui_is_within(ui.capture, window)) ui_release_capture();
  if (!enable && !ui_is_top_level(r) && ui.focus && ui_is_within(ui.focus, window)) ui_set_focus(0);
  ui_send_message(window, msg::enable, enable ? 1 : 0, 0);
  // The handler of msg::enable may have destroyed the window.
  if (WindowRecord* again = ui_record(window)) {
    again->nc_dirty = true;
    ui_invalidate(window, nullptr, true);
  }
  return was_disabled;
}

// Looks at the window's own bit only: a control in a disabled parent still counts as enabled.
bool ui_is_enabled(WindowHandle window) {
  WindowRecord* r = ui_record(window);
  return r && !(r->style & ws::disabled);
}

// Counts children and hidden windows too, and any window whose destruction is still under way.
std::int32_t ui_window_count() {
  std::int32_t n = 0;
  for (const WindowRecord& r : ui.windows) n += r.used ? 1 : 0;
  return n;
}
