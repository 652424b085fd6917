#pragma once
// Numbers of the window system: messages, styles, control messages and
// notifications, virtual keys, show modes, scroll requests, system metrics and
// colours, message-box styles and answers. They have the values of the window
// system the runtime was written for, so that numbers kept in the runtime's
// tables (private messages 0x88E0, style bit 0x80, ...) mean the same here.
#include <cstdint>

using WindowHandle = std::uint16_t;  // 0 = none
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using WindowProcedure = LResult (*)(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);

// Packing helpers of message parameters.
constexpr WParam make_wparam(std::uint16_t low, std::uint16_t high) {
  return static_cast<WParam>(low) | (static_cast<WParam>(high) << 16);
}
constexpr LParam make_lparam(std::int32_t low, std::int32_t high) {
  return static_cast<LParam>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(low)) |
                             (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16));
}
constexpr std::uint16_t low_word(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t high_word(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }
// Signed coordinates packed in an lparam (mouse messages).
constexpr std::int32_t lparam_x(LParam l) { return static_cast<std::int16_t>(low_word(static_cast<std::uintptr_t>(l))); }
constexpr std::int32_t lparam_y(LParam l) { return static_cast<std::int16_t>(high_word(static_cast<std::uintptr_t>(l))); }

// Messages. Parameters are those of the window system unless said otherwise.
namespace msg {
constexpr std::uint32_t null = 0x0000;
constexpr std::uint32_t create = 0x0001;          // lparam: const CreateInfo*; -1 result refuses
constexpr std::uint32_t destroy = 0x0002;
constexpr std::uint32_t move = 0x0003;            // lparam: client x, y (parent client coordinates)
constexpr std::uint32_t size = 0x0005;            // lparam: client width, height
constexpr std::uint32_t activate = 0x0006;        // wparam 1 active, 0 inactive; lparam: other window
constexpr std::uint32_t set_focus = 0x0007;       // wparam: window that lost the focus
constexpr std::uint32_t kill_focus = 0x0008;      // wparam: window that gets the focus
constexpr std::uint32_t enable = 0x000A;          // wparam 1 enabled, 0 disabled
constexpr std::uint32_t set_redraw = 0x000B;
constexpr std::uint32_t set_text = 0x000C;        // lparam: const char* zero-terminated (Windows-1252)
constexpr std::uint32_t get_text = 0x000D;        // wparam: capacity, lparam: char* buffer; result length
constexpr std::uint32_t get_text_length = 0x000E;
constexpr std::uint32_t paint = 0x000F;
constexpr std::uint32_t close = 0x0010;
constexpr std::uint32_t quit = 0x0012;            // wparam: exit code
constexpr std::uint32_t erase_background = 0x0014;  // wparam: GfxDc; non-zero result: erased
constexpr std::uint32_t show_window = 0x0018;     // wparam 1 shown, 0 hidden
constexpr std::uint32_t draw_item = 0x002B;       // wparam: control id, lparam: DrawItem*
constexpr std::uint32_t set_font = 0x0030;        // wparam: GfxFont, lparam: redraw
constexpr std::uint32_t get_font = 0x0031;
constexpr std::uint32_t nc_destroy = 0x0082;
constexpr std::uint32_t key_down = 0x0100;        // wparam: virtual key, lparam bit 30: key was down
constexpr std::uint32_t key_up = 0x0101;
constexpr std::uint32_t character = 0x0102;       // wparam: Windows-1252 character
constexpr std::uint32_t command = 0x0111;         // wparam: id | notification << 16, lparam: control
constexpr std::uint32_t timer = 0x0113;           // wparam: timer id
constexpr std::uint32_t hscroll = 0x0114;         // wparam: request | position << 16, lparam: bar control or 0
constexpr std::uint32_t vscroll = 0x0115;
constexpr std::uint32_t ctl_colour_edit = 0x0133;     // wparam: GfxDc, lparam: control; result GfxBrush
constexpr std::uint32_t ctl_colour_listbox = 0x0134;
constexpr std::uint32_t ctl_colour_button = 0x0135;
constexpr std::uint32_t ctl_colour_static = 0x0138;
constexpr std::uint32_t mouse_move = 0x0200;      // wparam: mk:: bits, lparam: client x, y
constexpr std::uint32_t left_down = 0x0201;
constexpr std::uint32_t left_up = 0x0202;
constexpr std::uint32_t left_double = 0x0203;
constexpr std::uint32_t right_down = 0x0204;
constexpr std::uint32_t right_up = 0x0205;
constexpr std::uint32_t mouse_wheel = 0x020A;     // wparam high word: signed steps x 120
constexpr std::uint32_t capture_changed = 0x0215; // lparam: window that gains the capture
constexpr std::uint32_t cut = 0x0300;
constexpr std::uint32_t copy = 0x0301;
constexpr std::uint32_t paste = 0x0302;
constexpr std::uint32_t clear = 0x0303;
constexpr std::uint32_t user = 0x0400;            // first message number free for windows
constexpr std::uint32_t app = 0x8000;             // first message number free for applications
}  // namespace msg

// Mouse key bits of mouse messages.
namespace mk {
constexpr WParam left = 0x01;
constexpr WParam right = 0x02;
constexpr WParam shift = 0x04;
constexpr WParam control = 0x08;
}  // namespace mk

// Window styles.
namespace ws {
constexpr std::uint32_t overlapped = 0x00000000;   // top-level with caption, border and close box
constexpr std::uint32_t modal_frame = 0x00000080;  // dialog modal frame; the runtime's modal flag
constexpr std::uint32_t tab_stop = 0x00010000;
constexpr std::uint32_t group = 0x00020000;
constexpr std::uint32_t minimize_box = 0x00020000;
constexpr std::uint32_t thick_frame = 0x00040000;
constexpr std::uint32_t sys_menu = 0x00080000;     // close box
constexpr std::uint32_t hscroll = 0x00100000;
constexpr std::uint32_t vscroll = 0x00200000;
constexpr std::uint32_t dlg_frame = 0x00400000;
constexpr std::uint32_t border = 0x00800000;
constexpr std::uint32_t caption = 0x00C00000;      // border | dlg_frame
constexpr std::uint32_t maximize = 0x01000000;
constexpr std::uint32_t disabled = 0x08000000;
constexpr std::uint32_t visible = 0x10000000;
constexpr std::uint32_t child = 0x40000000;
constexpr std::uint32_t popup = 0x80000000;
}  // namespace ws

// Extended window styles.
namespace ws_ex {
constexpr std::uint32_t dlg_modal_frame = 0x00000001;
constexpr std::uint32_t topmost = 0x00000008;
constexpr std::uint32_t client_edge = 0x00000200;  // sunken 2-pixel edge
constexpr std::uint32_t static_edge = 0x00020000;  // sunken 1-pixel edge
}  // namespace ws_ex

// Class styles.
namespace cs {
constexpr std::uint32_t vredraw = 0x0001;
constexpr std::uint32_t hredraw = 0x0002;
constexpr std::uint32_t dbl_clks = 0x0008;
}  // namespace cs

// "BUTTON" styles (low 4 bits: the kind), messages, states and notifications.
namespace bs {
constexpr std::uint32_t push_button = 0x0;
constexpr std::uint32_t def_push_button = 0x1;
constexpr std::uint32_t check_box = 0x2;
constexpr std::uint32_t auto_check_box = 0x3;
constexpr std::uint32_t owner_draw = 0xB;
constexpr std::uint32_t type_mask = 0xF;
constexpr std::uint32_t bitmap = 0x80;   // shows the image of bm::set_image instead of the text
}  // namespace bs
namespace bm {
constexpr std::uint32_t get_check = 0x00F0;
constexpr std::uint32_t set_check = 0x00F1;   // wparam: 0 or 1
constexpr std::uint32_t get_state = 0x00F2;   // result: check | state::pushed | state::focus
constexpr std::uint32_t set_state = 0x00F3;   // wparam: 1 shown pressed, 0 normal
constexpr std::uint32_t set_style = 0x00F4;
constexpr std::uint32_t click = 0x00F5;       // as if clicked
constexpr std::uint32_t get_image = 0x00F6;
constexpr std::uint32_t set_image = 0x00F7;   // lparam: GfxBitmap (not owned by the button)
constexpr std::uint32_t checked = 1;
constexpr std::uint32_t state_pushed = 0x0004;
constexpr std::uint32_t state_focus = 0x0008;
}  // namespace bm
namespace bn {
constexpr std::uint16_t clicked = 0;
constexpr std::uint16_t double_clicked = 5;
}  // namespace bn

// Owner-drawn item record passed with msg::draw_item.
namespace oda {
constexpr std::uint32_t draw_entire = 1;
constexpr std::uint32_t select = 2;
constexpr std::uint32_t focus = 4;
}  // namespace oda
namespace ods {
constexpr std::uint32_t selected = 0x0001;
constexpr std::uint32_t grayed = 0x0002;
constexpr std::uint32_t disabled = 0x0004;
constexpr std::uint32_t checked = 0x0008;
constexpr std::uint32_t focus = 0x0010;
constexpr std::uint32_t default_ = 0x0020;
}  // namespace ods
namespace odt {
constexpr std::uint32_t listbox = 2;
constexpr std::uint32_t button = 4;
}  // namespace odt

// "EDIT" styles, messages and notifications.
namespace es {
constexpr std::uint32_t left = 0x0000;
constexpr std::uint32_t center = 0x0001;
constexpr std::uint32_t right = 0x0002;
constexpr std::uint32_t multiline = 0x0004;
constexpr std::uint32_t uppercase = 0x0008;
constexpr std::uint32_t password = 0x0020;
constexpr std::uint32_t auto_vscroll = 0x0040;
constexpr std::uint32_t auto_hscroll = 0x0080;
constexpr std::uint32_t read_only = 0x0800;
constexpr std::uint32_t want_return = 0x1000;
constexpr std::uint32_t number = 0x2000;   // digits only
}  // namespace es
namespace em {
constexpr std::uint32_t get_sel = 0x00B0;        // result: start | end << 16
constexpr std::uint32_t set_sel = 0x00B1;        // wparam start, lparam end (-1: end of text); caret at end
constexpr std::uint32_t get_line_count = 0x00BA;
constexpr std::uint32_t replace_sel = 0x00C2;    // lparam: const char* zero-terminated
constexpr std::uint32_t limit_text = 0x00C5;     // wparam: limit in bytes (0: 65535)
constexpr std::uint32_t get_limit_text = 0x00D5;
constexpr std::uint32_t set_read_only = 0x00CF;  // wparam: 1 read-only
constexpr std::uint32_t get_caret = 0x00D7;      // our own: caret position
}  // namespace em
namespace en {
constexpr std::uint16_t set_focus = 0x0100;
constexpr std::uint16_t kill_focus = 0x0200;
constexpr std::uint16_t change = 0x0300;
constexpr std::uint16_t max_text = 0x0501;
}  // namespace en

// "STATIC" styles.
namespace ss {
constexpr std::uint32_t left = 0x0;
constexpr std::uint32_t center = 0x1;
constexpr std::uint32_t right = 0x2;
constexpr std::uint32_t notify = 0x100;
constexpr std::uint32_t center_image = 0x200;
}  // namespace ss

// "LISTBOX" styles, messages and notifications. Rows are Windows-1252 texts.
namespace lbs {
constexpr std::uint32_t notify = 0x0001;   // notifications are always sent; kept for callers
constexpr std::uint32_t sort = 0x0002;
constexpr std::uint32_t no_integral_height = 0x0100;  // keep the given height (a part of a row may show)
}  // namespace lbs
namespace lb {
constexpr std::uint32_t add_string = 0x0180;      // lparam: const char*; result: row index
constexpr std::uint32_t insert_string = 0x0181;   // wparam: row (-1: end)
constexpr std::uint32_t delete_string = 0x0182;   // wparam: row; result: rows left
constexpr std::uint32_t reset_content = 0x0184;
constexpr std::uint32_t set_cur_sel = 0x0186;     // wparam: row (-1: none)
constexpr std::uint32_t get_cur_sel = 0x0188;     // result: row or -1
constexpr std::uint32_t get_text = 0x0189;        // wparam: row, lparam: char* (room for get_text_len + 1)
constexpr std::uint32_t get_text_len = 0x018A;
constexpr std::uint32_t get_count = 0x018B;
constexpr std::uint32_t get_top_index = 0x018E;
constexpr std::uint32_t set_top_index = 0x0197;
constexpr std::uint32_t set_item_height = 0x01A0;  // lparam: height in pixels
constexpr std::uint32_t get_item_height = 0x01A1;
constexpr LResult err = -1;
}  // namespace lb
namespace lbn {
constexpr std::uint16_t sel_change = 1;
constexpr std::uint16_t dbl_clk = 2;
}  // namespace lbn

// Virtual keys.
namespace vk {
constexpr std::uint16_t back = 0x08;
constexpr std::uint16_t tab = 0x09;
constexpr std::uint16_t enter = 0x0D;
constexpr std::uint16_t shift = 0x10;
constexpr std::uint16_t control = 0x11;
constexpr std::uint16_t alt = 0x12;
constexpr std::uint16_t escape = 0x1B;
constexpr std::uint16_t space = 0x20;
constexpr std::uint16_t prior = 0x21;   // Page Up
constexpr std::uint16_t next = 0x22;    // Page Down
constexpr std::uint16_t end = 0x23;
constexpr std::uint16_t home = 0x24;
constexpr std::uint16_t left = 0x25;
constexpr std::uint16_t up = 0x26;
constexpr std::uint16_t right = 0x27;
constexpr std::uint16_t down = 0x28;
constexpr std::uint16_t insert = 0x2D;
constexpr std::uint16_t del = 0x2E;
constexpr std::uint16_t digit_0 = 0x30;  // '0'..'9' are 0x30..0x39
constexpr std::uint16_t letter_a = 0x41; // 'A'..'Z' are 0x41..0x5A
constexpr std::uint16_t numpad_0 = 0x60; // numeric pad 0..9 are 0x60..0x69
constexpr std::uint16_t multiply = 0x6A;
constexpr std::uint16_t add = 0x6B;
constexpr std::uint16_t subtract = 0x6D;
constexpr std::uint16_t decimal = 0x6E;
constexpr std::uint16_t divide = 0x6F;
constexpr std::uint16_t f1 = 0x70;       // F1..F12 are 0x70..0x7B
constexpr std::uint16_t f12 = 0x7B;
constexpr std::uint16_t oem_1 = 0xBA;    // ;
constexpr std::uint16_t oem_plus = 0xBB;
constexpr std::uint16_t oem_comma = 0xBC;
constexpr std::uint16_t oem_minus = 0xBD;
constexpr std::uint16_t oem_period = 0xBE;
constexpr std::uint16_t oem_2 = 0xBF;    // /
constexpr std::uint16_t oem_4 = 0xDB;    // [
constexpr std::uint16_t oem_5 = 0xDC;    // backslash
constexpr std::uint16_t oem_6 = 0xDD;    // ]  (Ctrl+] gives character 0x1D)
constexpr std::uint16_t oem_7 = 0xDE;    // '
}  // namespace vk

// Show modes of ui_show_window.
namespace show {
constexpr std::int32_t hide = 0;
constexpr std::int32_t normal = 1;
constexpr std::int32_t minimised = 2;
constexpr std::int32_t maximised = 3;
constexpr std::int32_t no_activate = 4;
constexpr std::int32_t show = 5;
constexpr std::int32_t restore = 9;
}  // namespace show

// Scroll bars and requests (low word of wparam of msg::hscroll / msg::vscroll).
namespace sb {
constexpr std::int32_t horz = 0;
constexpr std::int32_t vert = 1;
constexpr std::uint16_t line_up = 0;     // also line left
constexpr std::uint16_t line_down = 1;   // also line right
constexpr std::uint16_t page_up = 2;
constexpr std::uint16_t page_down = 3;
constexpr std::uint16_t thumb_position = 4;
constexpr std::uint16_t thumb_track = 5;
constexpr std::uint16_t top = 6;
constexpr std::uint16_t bottom = 7;
constexpr std::uint16_t end_scroll = 8;
}  // namespace sb

// Positions of ui_set_window_pos.
namespace swp {
constexpr std::uint32_t no_size = 0x0001;
constexpr std::uint32_t no_move = 0x0002;
constexpr std::uint32_t no_zorder = 0x0004;
constexpr std::uint32_t no_redraw = 0x0008;
constexpr std::uint32_t no_activate = 0x0010;
constexpr std::uint32_t frame_changed = 0x0020;
constexpr std::uint32_t show_window = 0x0040;
constexpr std::uint32_t hide_window = 0x0080;
constexpr WindowHandle top = 0;          // insert_after values
constexpr WindowHandle bottom = 1;
constexpr WindowHandle topmost = 0xFFFF;
constexpr WindowHandle not_topmost = 0xFFFE;
}  // namespace swp

// The default position or size of ui_create_window.
constexpr std::int32_t use_default = static_cast<std::int32_t>(0x80000000u);

// System metrics of ui_system_metric.
namespace metric {
constexpr std::int32_t cx_screen = 0;
constexpr std::int32_t cy_screen = 1;
constexpr std::int32_t cx_vscroll = 2;
constexpr std::int32_t cy_hscroll = 3;
constexpr std::int32_t cy_caption = 4;
constexpr std::int32_t cx_border = 5;
constexpr std::int32_t cy_border = 6;
constexpr std::int32_t cx_dlg_frame = 7;
constexpr std::int32_t cy_dlg_frame = 8;
constexpr std::int32_t cx_icon = 11;
constexpr std::int32_t cy_icon = 12;
constexpr std::int32_t cy_menu = 15;
constexpr std::int32_t cx_full_screen = 16;   // client area of a maximised window
constexpr std::int32_t cy_full_screen = 17;
constexpr std::int32_t cx_frame = 32;
constexpr std::int32_t cy_frame = 33;
constexpr std::int32_t cx_double_click = 36;
constexpr std::int32_t cy_double_click = 37;
constexpr std::int32_t cx_edge = 45;
constexpr std::int32_t cy_edge = 46;
constexpr std::int32_t cx_maximised = 61;
constexpr std::int32_t cy_maximised = 62;
// Ours: the least height of a button a finger can hit. 44 pixels on a screen of a till's size (600
// pixels high or more); on a smaller screen it shrinks in proportion, so that dialogs still fit.
constexpr std::int32_t cy_touch_button = 100;
}  // namespace metric

// System colours of ui_system_colour / ui_system_brush.
namespace syscolour {
constexpr std::int32_t desktop = 1;
constexpr std::int32_t active_caption = 2;
constexpr std::int32_t inactive_caption = 3;
constexpr std::int32_t window = 5;
constexpr std::int32_t window_frame = 6;
constexpr std::int32_t window_text = 8;
constexpr std::int32_t caption_text = 9;
constexpr std::int32_t highlight = 13;
constexpr std::int32_t highlight_text = 14;
constexpr std::int32_t button_face = 15;
constexpr std::int32_t button_shadow = 16;
constexpr std::int32_t gray_text = 17;
constexpr std::int32_t button_text = 18;
constexpr std::int32_t inactive_caption_text = 19;
constexpr std::int32_t button_highlight = 20;
constexpr std::int32_t dark_shadow = 21;
constexpr std::int32_t count = 22;
}  // namespace syscolour

// Message-box styles (buttons | icon | default button) and answers.
namespace mb {
constexpr std::uint32_t ok = 0x0;
constexpr std::uint32_t ok_cancel = 0x1;
constexpr std::uint32_t abort_retry_ignore = 0x2;
constexpr std::uint32_t yes_no_cancel = 0x3;
constexpr std::uint32_t yes_no = 0x4;
constexpr std::uint32_t retry_cancel = 0x5;
constexpr std::uint32_t buttons_mask = 0xF;
constexpr std::uint32_t icon_stop = 0x10;
constexpr std::uint32_t icon_question = 0x20;
constexpr std::uint32_t icon_exclamation = 0x30;
constexpr std::uint32_t icon_information = 0x40;
constexpr std::uint32_t icon_mask = 0xF0;
constexpr std::uint32_t default_button2 = 0x100;
constexpr std::uint32_t default_button3 = 0x200;
}  // namespace mb
namespace answer {
constexpr std::int32_t ok = 1;
constexpr std::int32_t cancel = 2;
constexpr std::int32_t abort = 3;
constexpr std::int32_t retry = 4;
constexpr std::int32_t ignore = 5;
constexpr std::int32_t yes = 6;
constexpr std::int32_t no = 7;
}  // namespace answer

// Pop-up menu tracking flags.
namespace tpm {
constexpr std::uint32_t left_align = 0x0000;
constexpr std::uint32_t center_align = 0x0004;
constexpr std::uint32_t right_align = 0x0008;
constexpr std::uint32_t top_align = 0x0000;
constexpr std::uint32_t vcenter_align = 0x0010;
constexpr std::uint32_t bottom_align = 0x0020;
constexpr std::uint32_t return_cmd = 0x0100;   // return the chosen id instead of posting msg::command
}  // namespace tpm
