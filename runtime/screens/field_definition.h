#pragma once
// Field definitions: the compact text that describes a form, «label:mask:target:initial:assignment»
// items separated by "," and an option text behind " /". This module splits the text, parses its
// items into field records and lays them out on the character grid. It owns no state: the records
// are written into arrays the caller gives, and texts it produces are work-stack texts.
// A malformed item gives its record a non-zero status and stops the parse; nothing is thrown.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"
#include "runtime/core/text_scan.h"

// Most fields a definition or a screen file block may have (control ids 2000..2999).
constexpr std::uint16_t kMaxFormFields = 200;

// Field record flags.
namespace field_flag {
constexpr std::uint16_t no_clear = 1;       // no non-zero CLEAR$ item: the field's text is formatted by its mask
constexpr std::uint16_t bound = 2;          // bound to a data-file field
constexpr std::uint16_t assigned = 4;       // has an ASSIGN$ item (a computed field)
constexpr std::uint16_t main_file = 16;     // bound to the form's main file
constexpr std::uint16_t perform = 32;       // has a PERFORM$ item
constexpr std::uint16_t update = 64;        // has an UPDFIELDS$ item
constexpr std::uint16_t windows = 256;      // has a WINDOWS$ item
constexpr std::uint16_t editable = 512;
constexpr std::uint16_t alarm = 1024;       // has an ALARM$ item
}  // namespace field_flag

// Positions of a field's items in the option text (field_record.list[...]).
namespace field_list {
constexpr std::uint16_t fd = 0, assign = 1, alarm = 2, perform = 3, update = 4, windows = 5, count = 6;
}  // namespace field_list

// Edit order of a hidden field.
constexpr std::uint16_t kHiddenField = 81;
// parse_field_list flag: the stepped layout (no labels, fields side by side).
constexpr std::uint16_t kSteppedLayout = 0x80;

struct FieldRecord {
  ResultCode status;             // 0, or the code that made the item invalid
  std::uint16_t row;             // 1-based row on the form's grid
  std::uint16_t column;          // 1-based column of the input field
  std::uint16_t display_width;   // width of the shown text
  std::uint16_t input_length;    // most characters typed
  std::uint16_t length;          // input length, limited by WIDTHS$ and the room on the row
  std::uint16_t edit_order;      // position in EDIT$ (or the field number); 0 read-only; 81 hidden
  std::uint8_t file;             // data file bound to; 0 none
  std::uint16_t file_field;      // field number within that file
  std::uint16_t flags;           // field_flag bits
  TextSpan list[field_list::count];  // FD$, ASSIGN$, ALARM$, PERFORM$, UPDFIELDS$, WINDOWS$ items in the options
  std::uint16_t value_offset;    // offset of the field's text in the form's value buffers
  char type;                     // type letter of the mask
  std::uint16_t label_column;    // 1-based column of the label (0: no label)
  std::uint16_t label_length;    // length of the evaluated label
};

struct DefinitionParts {
  StringValue fields;   // the field list («;» read as «:» when the definition has no «:» but a «;»)
  StringValue options;  // the option text after " /" (empty without one)
};

// Field list and option list; the field list may be a new work-stack text (the «;» rule).
DefinitionParts split_definition(StringValue definition);
// Parses the items of a field list into out (at most capacity records, *count set). Flag 0x80 selects
// the stepped layout. 0, or the status of the first invalid item (the parse stops there, *count
// includes it); 159 when there are more items than capacity.
ResultCode parse_field_list(StringValue field_list, std::uint16_t flags, FieldRecord* out, std::uint16_t capacity,
                            std::uint16_t* count);
// One field record from one item; label_column is the input column of fields without a position (the
// label column width W). The record's status is the result.
ResultCode parse_field_item(StringValue item, std::uint16_t field_number, std::uint16_t label_column, FieldRecord* out);
// Number of items of a field list ("," outside quotes and outside a «{row,column}» prefix separates).
std::uint16_t field_item_count(StringValue field_list);
// Item n (1-based) of a field list, without its position keywords.
StringValue field_item(StringValue field_list, std::uint16_t n);
// The p-th ":" part (1..5) of an item (empty when absent).
StringValue field_item_part(StringValue item, std::uint16_t p);
// Number of ":" parts of an item (1..5).
std::uint16_t field_item_part_count(StringValue item);
// The label of field n: its evaluated part 1 without the position prefix (the description and comparison
// caption for a dictionary field reference). A work-stack text, or {null, code}.
StringValue field_label(StringValue field_list, std::uint16_t n);
// The screen key: for n fields, the first max(1, 8 / n) characters of each label in turn until the key
// has 8 characters or more. A work-stack text.
StringValue screen_key(StringValue field_list);
// Display width and input length of a type and width (a "D" field shows at most 8 characters).
void field_widths(char type, std::uint16_t width, std::uint16_t* display_width, std::uint16_t* input_length);
// Whether a type letter is shown right-aligned ("NL123456789").
bool field_type_right_aligned(char type);
// Whether a type letter holds numbers ("N", "1".."9" and letters below "A").
bool field_type_numeric(char type);
