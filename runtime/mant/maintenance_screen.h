#pragma once
// Maintenance screens: a form bound to a data file in a MantDlg window, with a
// row of action buttons, a status line and an index button. The screen shows
// one record; the eighteen maintenance actions search it by key or by a search
// form, page through the file in key order, create, change, save and delete
// records, and switch the index.
//
// State: one entry per open maintenance screen (the form it belongs to, its
// window flags, whether it selected a file set of its own); the mode and the
// current index live in the form instance. The entry is released when the form
// closes, on every path. A failed store or move is shown to the user and leaves
// the data file as the file layer left it; nothing is half-written by this module.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"
#include "runtime/win/action_code.h"

// Control ids of the status line and the index button.
constexpr std::uint16_t kStatusControl = 1481;
constexpr std::uint16_t kIndexButton = 3101;

// Opens a maintenance screen for a program reference («program[;key],block,columns,rows,file,,flags,,,rows
// limit») and runs it until it closes, in window (0: a new MantDlg window). 0 or the first error, which
// is shown to the user and leaves no window behind (164 for a missing screen file); 179 when no window
// could be made.
ResultCode open_maintenance_window(StringValue reference, std::uint16_t default_flags, WindowHandle window);
// The action handler of maintenance screens (installed on the form).
ResultCode maintenance_window_action(ActionCode code);
// The maintenance actions proper (after the default handling of 29 and 95). Field moves follow the
// mode: while searching, moving forward from the last key field searches by key (41); in the editing
// modes moving forward from the last field, or Ctrl+End, saves (42).
ResultCode maintenance_action(ActionCode code);
// The generic path of a maintenance action (NEW, TOP, PRV, RLD, NXT, BOT, SVE, INS, DEL, LST, BLS).
ResultCode run_file_action(std::uint16_t action);
// Creates the button row of a set (flags bit 1 or 2 choose it, bit 0x40 centres the row) with the captions.
ResultCode show_buttons(std::uint16_t set_flags, StringValue captions);
// Records the mode (-1 keeps it), enables buttons and field controls for it and writes the status line.
ResultCode update_maintenance_status(std::int16_t mode, StringValue text);
// Switches the current form to the next index of its file (wrapping to 1); the index number.
std::uint16_t next_index();
// The search form over the fields of the main file; 0, a file result shown to the user, or an error.
ResultCode find_record();
// Whether field n of the current form is bound to a field of the current index's key.
bool is_key_field(std::uint16_t n);
// Forgets every maintenance screen (end of run and tests).
void maintenance_screens_reset();
