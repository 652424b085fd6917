#pragma once
// The screen table and the form table: screen records (parsed definitions,
// shared by the form instances that use them) in value table 4, form instances
// in value table 5, and the current form and screen that the form operations
// use implicitly. A screen record carries the control colour table of
// MAX_IDS_ATTR% entries. Form and screen numbers are 0-based; 0xFFFF is none.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"
#include "runtime/core/text_scan.h"
#include "runtime/win/action_code.h"

constexpr std::uint16_t kScreenTable = 4;
constexpr std::uint16_t kFormTable = 5;
constexpr std::uint16_t kNoForm = 0xFFFF;

// A form's screen action handler: receives every screen action, answers a result code.
using ScreenActionHandler = ResultCode (*)(ActionCode code);
// Optional: turns an action the handler did not consume into another one (0: none).
using FormKeyHandler = ActionCode (*)(ActionCode code);
// Optional: told the action with which the form ends; its answer replaces the default result.
using FormExitHook = ResultCode (*)(ActionCode code);

// One entry of a control colour table; control id 0 is a free entry.
struct ControlColour {
  std::uint16_t control_id;
  std::uint16_t colour;
};

struct FieldRecord;

struct ScreenRecord {
  std::uint16_t in_use;
  std::uint16_t references;       // form instances using the record
  std::uint16_t key_map;          // KEYMAP%: 0 or 1
  std::uint16_t attribute_count;  // MAX_IDS_ATTR%
  ControlColour* attributes;      // pool block (owner screens) of attribute_count entries, or null
  // What build_screen records (all zero for a record made by screen_record_create alone).
  std::uint16_t field_count;
  std::uint16_t first_bound;      // BOUNDS$: first and last field of the editable range (0: none)
  std::uint16_t last_bound;
  std::uint16_t type_field;       // BEGINFLD% - 1, at least 0
  std::uint16_t group7_mark;      // entries of environment group 7 when the screen was built
  std::uint8_t main_file;         // FILEDEF$ item after the last field; 0 none
  std::uint8_t index_flags;       // UNICNDX% bit 1, AUTONDX% bit 2
  std::uint16_t values_width;     // sum of the display widths (the length of a value buffer)
  FieldRecord* fields;            // field_count records, inside block
  StringValue options;            // the option text (with the completed FD$ in front), inside block
  StringValue definition;         // the definition text, inside block
  char key[12];                   // the screen key, zero-terminated
  TextSpan set_option;            // SET$ value in options (length 0: none)
  TextSpan check_option;          // item 1 of IK$(1)
  TextSpan relopt_option;         // RELOPT%
  void* block;                    // pool block (owner screens) holding fields and texts
};

namespace form_flag {
constexpr std::uint16_t no_handler = 0x80;  // actions go straight to the default handling
}  // namespace form_flag

struct FormInstance {
  std::uint16_t in_use;
  std::uint16_t screen;
  std::uint8_t main_file;
  std::uint8_t mode;
  std::uint16_t current_field;
  std::uint16_t record_index;
  std::uint16_t flags;
  WindowHandle window;
  ScreenActionHandler action_handler;
  FormKeyHandler key_handler;
  FormExitHook exit_hook;
  void* value_block;             // pool block (owner screens): current values, saved values, two record copies
  std::uint16_t values_length;   // length of each value buffer (the screen's values_width)
  std::uint16_t record_length;   // length of each record copy (0 without a main file)
  std::uint16_t refused_field;   // the field whose typed value was last refused (0: none); blocks confirming
  std::uint8_t ending;           // the form ran its ending step (Esc or OK): the close request only closes
};

// Most entries a colour table may have.
constexpr std::uint16_t kMaxColourAttributes = 4096;

// MAX_IDS_ATTR%: from the option text on top of the option stack (environment group 31), else the
// integer variable MAX_IDS_ATTR; 0 when neither gives it; at most kMaxColourAttributes.
std::uint16_t screen_attribute_count();
// A new screen record with a colour table of attribute_count entries; its number, or 0xFFFF.
std::uint16_t screen_record_create(std::uint16_t attribute_count, std::uint16_t key_map);
// Frees a screen record that no form instance uses (its blocks too). 163 when it is in use or absent.
ResultCode screen_record_release(std::uint16_t screen);
// The record (null when none or free).
ScreenRecord* screen_record_get(std::uint16_t screen);
// A new form instance on a screen record for a window; it becomes the current form. Its number, or 0xFFFF.
std::uint16_t form_create(std::uint16_t screen, WindowHandle window);
// The instance (null when none or free).
FormInstance* form_get(std::uint16_t form);
// Makes a form current (with its screen record and KEYMAP% as _KEYMAP); -1 only answers. The current
// form's number, 0xFFFF when the form does not exist (the current one stays).
std::uint16_t switch_form(std::int16_t form);
// The current form and screen numbers (0xFFFF: none).
std::uint16_t current_form();
std::uint16_t current_screen();
// The form's buffers inside its value block (null when it has none): 0 current values, 1 saved values,
// 2 and 3 the record copies.
char* form_buffer(FormInstance* form, std::uint16_t which);
// Gives the form its value block for the screen's values width and record length, filled with blanks.
// 0, or 145 when the pool refuses.
ResultCode form_allocate_values(FormInstance* form, std::uint16_t values_length, std::uint16_t record_length);
// Installs the handlers on the current form unless it has form_flag::no_handler; 163 without a form.
ResultCode set_form_action_handler(ScreenActionHandler handler, FormKeyHandler key_handler, FormExitHook exit_hook);
// Releases a form (-1: the current one) and, with its last user, its screen record; switches the
// override grid off and resets the grid margins. 163 for no such form.
ResultCode close_form(std::int16_t form);
// Releases every form and screen record (end of run and tests).
void form_tables_reset();
