#pragma once
// The table of open maintenance screens, shared by the modules of the
// maintenance screens: one entry per form that is a maintenance screen.
#include <cstdint>

#include "runtime/core/string_value.h"

struct FormInstance;

struct MaintenanceState {
  std::uint16_t form;   // the form instance, kNoForm when the entry is free
  std::uint16_t flags;  // the window flags (mant_flag bits)
  bool own_file_set;    // the screen selected a file set of its own ("RESTORE" on close)
  bool entering_new;    // a new record is being typed (after NEW)
  std::uint16_t button_flags;  // the set flags of the button row (show_buttons)
};

constexpr std::uint16_t kMaintenanceScreens = 8;

// A new entry for a form; null when the table is full.
MaintenanceState* maintenance_state_add(std::uint16_t form, std::uint16_t flags);
// The entry of the current form; null when it is no maintenance screen.
MaintenanceState* maintenance_state_current();
// Frees the entry of a form.
void maintenance_state_remove(std::uint16_t form);
// The current form instance and its main data file (0 when none).
FormInstance* maintenance_form();
std::uint16_t maintenance_file();
// Shows item result of message 0023 as information (results 1..121), or reports an error (128 and more).
void show_file_result(ResultCode result);
// Runs item 2 of the SET$ option (the statements after a record was cleared for a new entry); 0 or a failure.
ResultCode run_set_statements();
// The text of a SET$ item (1 or 2): enclosing quotes removed, placeholders expanded; a work-stack text.
StringValue set_option_item(std::uint16_t item);

// Steps 6 to 10 of a maintenance action: the record store of the operation's high byte, the move of its
// low byte, the file result shown, the fields refreshed, the new mode and the SET$ statements.
ResultCode maintenance_file_operation(std::uint16_t action, std::uint16_t operation);
// The mode of the current field (with the modified bit while the record differs), stored in the form.
std::uint8_t maintenance_compute_mode();
// Gives the focus to the first field of a kind (1 the key fields of the current index, 2 the others,
// 0 any editable field); 0 when none.
std::uint16_t maintenance_focus_first(std::uint16_t kind);
// The values typed since the record was read written into the file's record buffer.
void maintenance_copy_values(std::uint16_t file);
// The fields and the record cleared for the next entry (the values saved as shown).
void maintenance_clear_screen(std::uint16_t file);
// Whether the screen is taking a new record (after NEW, until the record is stored, left or cleared).
bool maintenance_entering_new();
void maintenance_set_entering_new(bool on);
