#pragma once
// The screen table and the form table: screen records (parsed definitions,
// shared by the form instances that use them) in value table 4, form instances
// in value table 5, and the current form and screen that the form operations
// use implicitly. A screen record carries the control colour table of
// MAX_IDS_ATTR% entries. Form and screen numbers are 0-based; 0xFFFF is none.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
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

struct ScreenRecord {
  std::uint16_t in_use;
  std::uint16_t references;       // form instances using the record
  std::uint16_t key_map;          // KEYMAP%: 0 or 1
  std::uint16_t attribute_count;  // MAX_IDS_ATTR%
  ControlColour* attributes;      // pool block (owner screens) of attribute_count entries, or null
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
  void* value_block;
};

// Most entries a colour table may have.
constexpr std::uint16_t kMaxColourAttributes = 4096;

// MAX_IDS_ATTR%: from the option text on top of the option stack (environment group 31), else the
// integer variable MAX_IDS_ATTR; 0 when neither gives it; at most kMaxColourAttributes.
std::uint16_t screen_attribute_count();
// A new screen record with a colour table of attribute_count entries; its number, or 0xFFFF.
std::uint16_t screen_record_create(std::uint16_t attribute_count, std::uint16_t key_map);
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
// Installs the handlers on the current form unless it has form_flag::no_handler; 163 without a form.
ResultCode set_form_action_handler(ScreenActionHandler handler, FormKeyHandler key_handler, FormExitHook exit_hook);
// Releases a form (-1: the current one) and, with its last user, its screen record; switches the
// override grid off and resets the grid margins. 163 for no such form.
ResultCode close_form(std::int16_t form);
// Releases every form and screen record (end of run and tests).
void form_tables_reset();
