#pragma once
// The screen modes of maintenance screens and the button sets that go with
// them: which mode a field position means, the mode texts, the three button
// sets with their captions and the masks that disable buttons by mode.
#include <cstdint>

#include "runtime/core/string_value.h"

namespace mant_mode {
constexpr std::uint8_t header = 0;         // before the type field
constexpr std::uint8_t document_type = 1;  // on the type field
constexpr std::uint8_t search = 2;         // a key field of the current index
constexpr std::uint8_t editing = 3;        // any other field
constexpr std::uint8_t lines = 4;          // inside the line range
constexpr std::uint8_t summary = 5;        // after the line range
constexpr std::uint8_t saved = 6;          // no current field
constexpr std::uint8_t modified = 8;       // added while the record differs from the one read
}  // namespace mant_mode

// Window flag bits that choose the button set.
namespace mant_flag {
constexpr std::uint16_t navigation_set = 0x01;  // "NEW,TOP,PRV,NXT,BOT,FND,SVE,DEL"
constexpr std::uint16_t document_set = 0x02;    // "NEW,FND,SVE,INS,DEL,IMP,DDE,PRN"
constexpr std::uint16_t maintenance = 0x04;     // title "Mantenimiento de Ficheros"; an initial record
constexpr std::uint16_t delete_screen = 0x08;   // the program's screen file is deleted once built
constexpr std::uint16_t own_file_set = 0x10;    // OPEN$ and the main file selected as the screen's file set
constexpr std::uint16_t keep_record = 0x20;     // no initial record move: fields refreshed with flags 6
constexpr std::uint16_t centred = 0x40;         // show_buttons: the row centred on the grid
}  // namespace mant_flag

// Where the current field lies on the screen.
struct FieldPlace {
  std::uint16_t field;       // current field, 0 for none
  std::uint16_t type_field;  // BEGINFLD% - 1, 0 for none
  std::uint16_t first_line;  // editable range (BOUNDS$), 0 for none
  std::uint16_t last_line;
  bool key_field;            // the field is bound to a field of the current index's key
};

// The mode of a field place (0..6), without the modified bit.
std::uint8_t screen_mode(const FieldPlace& place);
// The mode text: item min(mode, 8) + 1 of message 0027 (a new work-stack text).
StringValue mode_text(std::uint8_t mode);

// A button set: its action names and the disabling mask of each button.
struct ButtonSet {
  const char* actions;         // comma list of maintenance action names
  const char* captions;        // message number of the captions
  std::uint16_t masks[8];      // bit m disables the button in mode m; 0 never touched
};

// The set chosen by flags (bit 1 the navigation set, bit 2 the document set, else the line set).
const ButtonSet& button_set(std::uint16_t flags);
// Number of the button's action (1..18) from its position (1..8) in a set; 0 outside.
std::uint16_t button_action(const ButtonSet& set, std::uint16_t position);
// The captions of a set as a comma list (new work-stack text): environment entry (0, 9) when set,
// the symbols of the navigation set on a grid of 30 columns or fewer, else the set's message.
StringValue button_captions(const ButtonSet& set, std::int16_t grid_columns);
// Whether a button of that mask is enabled in mode (mask bit mode clear; a modified mode counts as the
// mode it was modified in).
bool button_enabled(std::uint16_t mask, std::uint8_t mode);
// A maintenance action's number from its name or alias (NEXT, PREVIOUS, BOTTOM), upper-cased; 0 when none.
std::uint16_t maintenance_action_number(StringValue name);
