#pragma once
// Screen actions: every key, click, list choice, focus change and close request
// in a runtime window becomes one 16-bit ActionCode (low byte the action, high
// byte its argument) for the form that owns the window. Key classes, the two
// key maps and the control-id ranges that map onto actions.
#include <cstdint>

using ActionCode = std::uint16_t;

namespace action {
constexpr std::uint8_t next_field = 1;       // Enter or Tab
constexpr std::uint8_t previous_field = 2;   // Shift+Tab
constexpr std::uint8_t list_row = 15;        // command ids 1700..1949
constexpr std::uint8_t choice = 16;          // command ids 1500..1699
constexpr std::uint8_t edit_private = 18;    // message 0x88E1 to an edit control
constexpr std::uint8_t help = 19;            // F1
constexpr std::uint8_t redisplay = 20;       // F2
constexpr std::uint8_t cancel = 21;          // Esc
constexpr std::uint8_t end_of_form = 22;     // Ctrl+End
constexpr std::uint8_t window_private = 23;  // message 0x88E0 to a runtime window
constexpr std::uint8_t captured = 24;        // end of a captured input sequence
constexpr std::uint8_t maintenance = 25;     // F3..F11, PgUp, PgDn, ids 3000..3020, 3100, 3101
constexpr std::uint8_t close_request = 28;
constexpr std::uint8_t down = 31;
constexpr std::uint8_t up = 32;
constexpr std::uint8_t keypad = 43;          // ids 3600..3649
constexpr std::uint8_t function_button = 44; // ids 3650 and above
constexpr std::uint8_t focus_received = 91;
constexpr std::uint8_t focus_lost = 92;
constexpr std::uint8_t combo_confirmed = 94;
constexpr std::uint8_t first_focus = 95;
}  // namespace action

// Maintenance action numbers: positions in "NEW,TOP,PRV,RLD,NXT,BOT,FND,SVE,INS,DEL,LST,NLS,BLS,IMP,MDE,DDE,PRN,TSL".
namespace mant {
constexpr std::uint8_t NEW = 1, TOP = 2, PRV = 3, RLD = 4, NXT = 5, BOT = 6, FND = 7, SVE = 8, INS = 9, DEL = 10,
                       LST = 11, NLS = 12, BLS = 13, IMP = 14, MDE = 15, DDE = 16, PRN = 17, TSL = 18;
constexpr std::uint8_t ok_button = 100;
constexpr std::uint8_t index_button = 101;
}  // namespace mant
extern const char kMaintenanceActionList[];

// Control ids of runtime windows.
namespace control_id {
constexpr std::uint16_t first_choice = 1500;   // .. 1699
constexpr std::uint16_t first_list_row = 1700; // .. 1949
constexpr std::uint16_t first_field = 2000;    // field n is 1999 + n, below 3000
constexpr std::uint16_t first_action = 3000;   // 3000 + maintenance action number, .. 3020
constexpr std::uint16_t ok = 3100;
constexpr std::uint16_t index = 3101;
constexpr std::uint16_t choice_list = 3350;
constexpr std::uint16_t first_keypad = 3600;   // .. 3649
constexpr std::uint16_t first_function = 3650;
constexpr std::uint16_t first_label = 4000;
}  // namespace control_id

// Private messages of runtime windows.
constexpr std::uint32_t kWindowPrivateMessage = 0x88E0;
constexpr std::uint32_t kEditPrivateMessage = 0x88E1;

// Key classes with a name (any other key is class 4, an ordinary key).
namespace key_class {
constexpr std::uint16_t enter = 0;
constexpr std::uint16_t escape = 3;
constexpr std::uint16_t ordinary = 4;
constexpr std::uint16_t special = 6;       // virtual key 0xEF
constexpr std::uint16_t shift_tab = 8;
constexpr std::uint16_t tab = 9;
constexpr std::uint16_t f1 = 11;
constexpr std::uint16_t up = 22;
constexpr std::uint16_t page_up = 23;
constexpr std::uint16_t down = 28;
constexpr std::uint16_t page_down = 29;
constexpr std::uint16_t ctrl_end = 32;
constexpr std::uint16_t map_size = 33;
}  // namespace key_class

constexpr ActionCode action_code(std::uint8_t action, std::uint8_t argument) {
  return static_cast<ActionCode>(action | (argument << 8));
}
constexpr std::uint8_t action_of(ActionCode code) { return static_cast<std::uint8_t>(code & 0xFF); }
constexpr std::uint8_t action_argument(ActionCode code) { return static_cast<std::uint8_t>(code >> 8); }

// The key class of a virtual key.
std::uint16_t key_class_of(std::uint16_t virtual_key);
// The ActionCode of a key class in the key map chosen by _KEYMAP (0: none).
ActionCode action_for_key_class(std::uint16_t key_class);
// The ActionCode of a command id by its range, setting _LASTKEY to 4; 0xFFFF outside every range.
ActionCode action_for_command(std::uint16_t control_id);
