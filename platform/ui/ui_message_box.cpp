// Message boxes: a modal window with an icon, the text and a row of buttons
// (OK, OK/Cancel, Abort/Retry/Ignore, Yes/No/Cancel, Yes/No, Retry/Cancel),
// owned by the caller's window, which stays disabled while the box is open.
// Enter presses the focused button, Esc and the close box answer Cancel (or
// the only answer there is), arrows and Tab move between the buttons.
// On the headless display a box that ends with no button pressed (no script
// answered it: the queue ran dry or the quit came) also leaves its title and
// text on standard error, so that what it said is not lost with the display.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/text/encoding.h"
#include "platform/ui/ui_internal.h"

namespace {

// Shows a modal box and returns the id of the button that answered it, or 0 when none did.
// ui_message_box turns the style into a list of answers, measures the text, lays out icon, text
// and buttons, and attaches a BoxState on its own stack to the window. The window procedure
// (clicks, close box) and the key filter both store the answer there and then set done, which ends
// ui_modal_loop. Button captions come from replaceable texts backed by this default table; they
// are read when a box is built, so a replacement has to be set before that.
const char* const default_captions[8] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
// Replacement captions indexed by answer id; an empty entry means the default is used.
std::string captions[8];

struct BoxState {
  std::string text;
  std::uint32_t icon = 0;
  std::vector<std::int32_t> answers;
  // 0 when the box has no Cancel and more than one button, as with Yes/No; Esc and the close box
  // then do nothing.
  std::int32_t escape_answer = 0;
  std::int32_t answer = 0;
  bool done = false;
  GfxRect text_rect{0, 0, 0, 0};
};

const char* caption_of(std::int32_t answer_id) { return ui_answer_caption(answer_id); }

// The order is the left-to-right order of the buttons, and also what the default-button index and
// the arrow keys count in. An unlisted style gets a single OK.
std::vector<std::int32_t> answers_of(std::uint32_t style) {
  switch (style & mb::buttons_mask) {
    case mb::ok_cancel: return {answer::ok, answer::cancel};
    case mb::abort_retry_ignore: return {answer::abort, answer::retry, answer::ignore};
    case mb::yes_no_cancel: return {answer::yes, answer::no, answer::cancel};
    case mb::yes_no: return {answer::yes, answer::no};
    case mb::retry_cancel: return {answer::retry, answer::cancel};
    default: return {answer::ok};
  }
}

// Callers check for null: the state is attached only after the window is created and detached
// before it is destroyed.
BoxState* state_of(WindowHandle window) { return reinterpret_cast<BoxState*>(ui_get_user_data(window)); }

void draw_icon(GfxDc dc, std::uint32_t icon, GfxRect box) {
  gfx_set_pen(dc, 0, 0);
  GfxBrush previous = gfx_select_brush(dc, 0);
  GfxBrush fill = 0;
  const char* mark = "";
  GfxColour mark_colour = gfx_rgb(255, 255, 255);
  switch (icon) {
    case mb::icon_stop: fill = gfx_create_brush(gfx_rgb(232, 17, 35)); break;
    case mb::icon_question: fill = gfx_create_brush(gfx_rgb(0, 120, 215)); mark = "?"; break;
    case mb::icon_exclamation: fill = gfx_create_brush(gfx_rgb(255, 185, 0)); mark = "!"; mark_colour = gfx_rgb(0, 0, 0); break;
    default: fill = gfx_create_brush(gfx_rgb(0, 120, 215)); mark = "i"; break;
  }
  gfx_select_brush(dc, fill);
  if (icon == mb::icon_exclamation) {
    GfxPoint triangle[3] = {{(box.left + box.right) / 2, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
    gfx_polygon(dc, triangle, 3);
  } else {
    gfx_ellipse(dc, box);
  }
  if (icon == mb::icon_stop) {
    // For the 32-pixel icon the inset is 32 * 3 / 10 = 9, so the cross runs from 9 to 23 within
    // the box.
    std::int32_t inset = (box.right - box.left) * 3 / 10;
    gfx_set_pen(dc, mark_colour, 3);
    gfx_line(dc, box.left + inset, box.top + inset, box.right - inset, box.bottom - inset);
    gfx_line(dc, box.right - inset, box.top + inset, box.left + inset, box.bottom - inset);
  } else {
    GfxFont font = gfx_create_font(gfx_font_spec((box.bottom - box.top) * 3 / 4, 0, 700, "Liberation Serif"));
    GfxFont old = gfx_select_font(dc, font);
    gfx_set_back_mode(dc, bk::transparent);
    gfx_set_text_colour(dc, mark_colour);
    // Shifting the top by 4 and the bottom by 2 moves the centre of the mark 3 pixels down, into
    // the wider part of the triangle.
    GfxRect text = icon == mb::icon_exclamation ? GfxRect{box.left, box.top + 4, box.right, box.bottom + 2} : box;
    gfx_draw_text(dc, mark, static_cast<std::int32_t>(std::strlen(mark)), &text, dt::center | dt::vcenter | dt::single_line);
    gfx_select_font(dc, old);
    gfx_delete_font(font);
  }
  // The fill brush is taken out of the context before it is deleted.
  gfx_select_brush(dc, previous);
  gfx_delete_brush(fill);
}

// The buttons of the box in order, and the index of the focused one (-1 when none).
std::int32_t focused_index(WindowHandle box, const BoxState* s, std::vector<WindowHandle>* buttons) {
  std::int32_t focused = -1;
  for (std::int32_t a : s->answers) {
    WindowHandle b = ui_get_item(box, static_cast<std::uint16_t>(a));
    // The size before the push is the index this button is about to get. The caller must pass an
    // empty vector for the indices to match the answers.
    if (b == ui_get_focus()) focused = static_cast<std::int32_t>(buttons->size());
    buttons->push_back(b);
  }
  return focused;
}

// Dialog keys of the box; true when the message was one.
bool dialog_key(WindowHandle box, const Message& m) {
  BoxState* s = state_of(box);
  // Keys for windows outside the box are left to normal dispatch.
  if (!s || m.message != msg::key_down || !ui_is_within(m.window, box)) return false;
  std::vector<WindowHandle> buttons;
  std::int32_t focused = focused_index(box, s, &buttons);
  std::int32_t n = static_cast<std::int32_t>(buttons.size());
  switch (m.wparam) {
    case vk::enter:
      // Without a focused button Enter takes the first answer, whichever button was the default.
      s->answer = s->answers[static_cast<std::size_t>(focused < 0 ? 0 : focused)];
      s->done = true;
      return true;
    case vk::escape:
      if (s->escape_answer) {
        s->answer = s->escape_answer;
        s->done = true;
      }
      // Esc is consumed even when it has no answer to give.
      return true;
    case vk::left:
    case vk::up:
      // Wraps to the left: with three buttons, focus 0 or none gives 3 - 1 = 2, and focus 2 gives
      // 1.
      ui_set_focus(buttons[static_cast<std::size_t>((focused <= 0 ? n : focused) - 1)]);
      return true;
    case vk::right:
    case vk::down:
    case vk::tab: {
      bool back = m.wparam == vk::tab && ui_key_down(vk::shift);
      // Forward from no focus is (-1 + 1) % n = 0, and from the last button it wraps to 0 as well.
      std::int32_t next = back ? (focused <= 0 ? n - 1 : focused - 1) : (focused + 1) % n;
      ui_set_focus(buttons[static_cast<std::size_t>(next)]);
      return true;
    }
    default:
      return false;
  }
}

// One line of standard error for a Windows-1252 text: UTF-8, its line breaks as blanks.
void echo_line(const std::string& text) {
  std::string line = "tallyra: ";
  bool gap = false;
  for (char c : text_cp1252_to_utf8_string(text)) {
    if (c == '\r' || c == '\n') {
      gap = true;
      continue;
    }
    // A run of line breaks becomes one blank, written only once more text follows: "A\r\n\r\nB"
    // gives "A B". Leading breaks add nothing because the prefix already ends in a blank.
    if (gap && line.back() != ' ') line += ' ';
    gap = false;
    line += c;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

// A box that nobody answered on the headless display: its title and text go to standard error.
void echo_unanswered(const std::string& caption, const std::string& text) {
  if (display_kind() != DisplayKind::headless) return;
  echo_line(caption);
  echo_line(text);
  std::fflush(stderr);
}

// The box's own keys come before translation.
bool box_filter(const Message& m, void* context) { return dialog_key(*static_cast<WindowHandle*>(context), m); }

}  // namespace

LResult ui_message_box_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  BoxState* s = state_of(window);
  switch (message) {
    case msg::paint: {
      PaintInfo info;
      GfxDc dc = ui_begin_paint(window, &info);
      if (dc && s) {
        if (s->icon) draw_icon(dc, s->icon, GfxRect{20, 20, 52, 52});
        gfx_select_font(dc, ui_default_font());
        gfx_set_back_mode(dc, bk::transparent);
        gfx_set_text_colour(dc, ui_system_colour(syscolour::window_text));
        GfxRect text = s->text_rect;
        gfx_draw_text(dc, s->text.data(), static_cast<std::int32_t>(s->text.size()), &text, dt::left | dt::word_break);
      }
      ui_end_paint(window, info);
      return 0;
    }
    case msg::command:
      if (s && high_word(wparam) == bn::clicked) {
        // The buttons are created with their answer as control id, so the low word is the answer
        // itself.
        s->answer = low_word(wparam);
        s->done = true;
      }
      return 0;
    case msg::close:
      // The close request is never passed to the default procedure; without an escape answer the
      // box simply stays open.
      if (s && s->escape_answer) {
        s->answer = s->escape_answer;
        s->done = true;
      }
      return 0;
    default:
      return ui_default_procedure(window, message, wparam, lparam);
  }
}

const char* ui_answer_caption(std::int32_t answer_id) {
  if (answer_id < 1 || answer_id > 7) return "";
  // The result is never null, but a replacement's pointer holds only until that caption is set
  // again.
  return captions[answer_id].empty() ? default_captions[answer_id] : captions[answer_id].c_str();
}

void ui_set_answer_caption(std::int32_t answer_id, const char* caption) {
  if (answer_id < 1 || answer_id > 7) return;
  // Null or an empty text brings the default caption back.
  captions[answer_id] = caption ? caption : "";
}

std::int32_t ui_message_box(WindowHandle owner, const char* text, const char* caption, std::uint32_t style) {
  if (!ui.initialised) return 0;
  // The whole top-level window is disabled, even when the caller passes one of its children.
  owner = ui_get_top_level(owner);
  BoxState state;
  state.text = text ? text : "";
  state.icon = style & mb::icon_mask;
  state.answers = answers_of(style);
  for (std::int32_t a : state.answers)
    if (a == answer::cancel) state.escape_answer = answer::cancel;
  // A box with OK alone can be left with Esc or the close box, and both answer OK.
  if (state.answers.size() == 1) state.escape_answer = state.answers[0];

  // Measure: the text wraps at 60 per cent of the screen width.
  GfxRect work = ui_work_area();
  GfxDc probe = gfx_create_memory_dc(1, 1);
  gfx_select_font(probe, ui_default_font());
  // A work area 1000 wide wraps at 600 - 100 = 500; a narrow one never goes below 200.
  std::int32_t wrap = std::max(200, (work.right - work.left) * 6 / 10 - 100);
  GfxRect measured{0, 0, 0, 0};
  std::int32_t length = static_cast<std::int32_t>(state.text.size());
  gfx_draw_text(probe, state.text.data(), length, &measured, dt::calc_rect);
  // The first measurement is unwrapped, so short text keeps its natural width; only wider text is
  // measured again at the fixed width to find its height.
  if (measured.right - measured.left > wrap) {
    measured = GfxRect{0, 0, wrap, 0};
    gfx_draw_text(probe, state.text.data(), length, &measured, dt::calc_rect | dt::word_break);
  }
  std::int32_t button_w = 88, button_h = std::max(28, ui_system_metric(metric::cy_touch_button)), gap = 8;
  for (std::int32_t a : state.answers) {
    GfxSize size = gfx_text_extent(probe, caption_of(a), static_cast<std::int32_t>(std::strlen(caption_of(a))));
    // All buttons share one width, that of the widest caption plus 24, and at least 88.
    button_w = std::max(button_w, size.width + 24);
  }
  gfx_delete_dc(probe);
  std::int32_t n = static_cast<std::int32_t>(state.answers.size());
  std::int32_t text_left = state.icon ? 68 : 20;
  std::int32_t text_w = measured.right - measured.left, text_h = std::max(measured.bottom - measured.top, state.icon ? 32 : 16);
  // Two 88-pixel buttons need 2 * 88 + 8 = 184; with 40 of margin that is 224, which the minimum
  // below raises to 240.
  std::int32_t row_w = n * button_w + (n - 1) * gap;
  std::int32_t client_w = std::max(text_left + text_w + 24, row_w + 40);
  client_w = std::max(client_w, 240);
  std::int32_t text_top = state.icon && text_h < 32 ? 20 + (32 - text_h) / 2 : 20;
  // With an icon the buttons start no higher than 52 + 20 = 72, clear of the icon's bottom edge at
  // 52.
  std::int32_t buttons_top = std::max(text_top + text_h, state.icon ? 52 : 0) + 20;
  std::int32_t client_h = buttons_top + button_h + 14;
  state.text_rect = GfxRect{text_left, text_top, text_left + text_w + 4, text_top + text_h};

  std::uint32_t box_style = ws::popup | ws::caption | ws::sys_menu | ws::modal_frame;
  GfxRect outer = ui_window_rect_for_client(GfxRect{0, 0, client_w, client_h}, box_style, ws_ex::dlg_modal_frame, false);
  std::int32_t w = outer.right - outer.left, h = outer.bottom - outer.top;
  // Centred in the work area; the max keeps the top left corner inside it when the box is larger.
  std::int32_t x = work.left + std::max(0, (work.right - work.left - w) / 2);
  std::int32_t y = work.top + std::max(0, (work.bottom - work.top - h) / 2);
  const char* title = caption ? caption : "Error";
  WindowHandle box = ui_create_window(ws_ex::dlg_modal_frame, "#msgbox", title, box_style, x, y, w, h, owner, 0, nullptr);
  if (!box) return echo_unanswered(title, state.text), 0;
  // Attached before the box is shown, so that its first paint finds the text and the icon.
  ui_set_user_data(box, reinterpret_cast<std::intptr_t>(&state));
  std::int32_t default_index = (style & mb::default_button3) ? 2 : (style & mb::default_button2) ? 1 : 0;
  // Asking for the third button of an OK/Cancel box gives 2 >= 2, so the first becomes the
  // default.
  if (default_index >= n) default_index = 0;
  // Centres the row: a client width of 240 and a row of 184 put the first button at 28 and the
  // second at 28 + 96 = 124.
  std::int32_t bx = (client_w - row_w) / 2;
  WindowHandle default_button = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t a = state.answers[static_cast<std::size_t>(i)];
    WindowHandle b = ui_create_window(0, "BUTTON", caption_of(a),
                                      ws::child | ws::visible | ws::tab_stop |
                                          (i == default_index ? bs::def_push_button : bs::push_button),
                                      bx + i * (button_w + gap), buttons_top, button_w, button_h, box,
                                      static_cast<std::uint16_t>(a), nullptr);
    if (i == default_index) default_button = b;
  }
  // Remembered so that an owner which was already disabled is not enabled afterwards.
  bool owner_was_enabled = owner && ui_is_enabled(owner);
  if (owner_was_enabled) ui_enable_window(owner, false);
  ui_show_window(box, show::show);
  if (default_button) ui_set_focus(default_button);

  bool quit = !ui_modal_loop(&state.done, box, box_filter, &box);
  // A quit overrides an answer; the result is also 0 when the box was destroyed before any button
  // was pressed.
  std::int32_t result = quit ? 0 : state.answer;
  // The owner is enabled before the box is destroyed, so it can become active again. It may have
  // been destroyed while the loop ran, hence the check.
  if (owner_was_enabled && ui_is_window(owner)) ui_enable_window(owner, true);
  if (ui_is_window(box)) {
    // Detached first, so that messages sent during destruction find no state to write to.
    ui_set_user_data(box, 0);
    ui_destroy_window(box);
  }
  if (owner_was_enabled && ui_is_window(owner) && ui_is_visible(owner)) ui_set_active(owner);
  if (result == 0) echo_unanswered(title, state.text);
  return result;
}
