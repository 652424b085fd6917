#pragma once
// Accept forms: a field definition turned into a dialog window (kind 5, Dialogx) with one label and
// one input control per field, run modally, and its values collected on confirmation. The same
// building carries the maintenance screens (they install their own action handler) and the till's
// dialogs. The form instance, its screen record and its window are released on every path; a form
// whose building failed is closed and its window destroyed before the error is returned.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"
#include "runtime/screens/form_table.h"

// What accept_form answers. values and condition are work-stack texts left above the caller's mark.
struct AcceptResult {
  std::uint16_t exit_class;  // _LASTKEY when the form ended (0 OK button, 3 cancelled, ...)
  StringValue values;        // the quoted field values, comma-separated (empty when not collected)
  StringValue condition;     // the search condition of comparison targets, joined with "&&"
  ResultCode code;           // 0 confirmed, 122 cancelled, or the error met while building
};

// open_form flags.
namespace form_open {
constexpr std::uint16_t own_grid = 0x40;  // the form's own grid sized to its content; switched off at the end
}  // namespace form_open

// Environment group 9 entries of the forms layer.
namespace form_env {
constexpr std::uint16_t condition = 1;    // (9, 1) the last search condition
constexpr std::uint16_t definition = 6;   // (9, 6) the definition of the last form built
constexpr std::uint16_t last_values = 7;  // (9, 7) the values last confirmed for that definition
}  // namespace form_env

// Builds the form in a new Dialogx window, runs it modally and answers the result record. With collect
// (or an exit class other than 0) the values are assigned and the form is closed; otherwise a form
// confirmed with exit class 0 stays the current form for the caller, who reads and closes it.
AcceptResult accept_form(StringValue title, StringValue definition, bool collect);
// Called by accept_form_using once the form is built, before it runs, with the form's window: adds
// controls of the caller's own (a keypad). 0 lets the form run; another code ends it unrun.
using AcceptPrepare = ResultCode (*)(WindowHandle window);
// accept_form with the form's own screen action handler (null: the default handling) and a preparation
// step (null: none). A preparation that fails closes the form and destroys its window; its code is the
// result code.
AcceptResult accept_form_using(StringValue title, StringValue definition, bool collect, ScreenActionHandler handler,
                               AcceptPrepare prepare);
// Called by accept_form_then with the exit key class; its answer becomes the result code.
using AcceptContinuation = ResultCode (*)(std::uint16_t exit_class);
// accept_form without collect; on 0 or 122 with a continuation the definition is pushed onto
// environment group 32 and the continuation is called. The result code.
ResultCode accept_form_then(StringValue title, StringValue definition, AcceptContinuation continuation);
// Builds the form without running it, in window (0: a new Dialogx window with the form window
// procedure), with the handler (null: default_form_action), and fits the window. 0 or the error (the
// form and a window it created are gone again then).
ResultCode open_form(StringValue title, StringValue definition, std::uint16_t flags, WindowHandle window,
                     ScreenActionHandler handler);
// Parses the definition, builds the screen record and a new current form instance in window, applies
// SCREENSIZE$ with flags 0x40, creates the labels and records the definition. 0 or the error.
ResultCode build_form(StringValue definition, std::uint16_t flags, WindowHandle window);
// Creates the input controls of fields first..last (hidden ones get none): edits, password edits for "P",
// check boxes for "L" while _AUXSTAT has bit 16, read-only for fields that are not editable and for the
// type field. open_form gives every field a control; a screen that edits its BOUNDS$ range as lines
// creates only those before and after the range. 0 or 179.
ResultCode create_field_controls(std::uint16_t first, std::uint16_t last);
// Creates the label control of each field of the current screen (not in the stepped layout).
ResultCode create_field_labels(StringValue field_list);
// Sets every field to its initial value (part 4, else the last confirmed value). 0 or the first error.
ResultCode load_initial_values(StringValue definition);
// Assigns the values of a confirmed form (exit class with key flags 0x02 or 0x40) and closes it; leaves
// the value list and the condition on the work stack (*values, *condition). 0, 122 when not confirmed,
// 126 for a search value that is not a number where a number is compared, or an assignment's code.
ResultCode collect_form_values(StringValue definition, std::uint16_t exit_class, StringValue* values,
                               StringValue* condition);
// A value typed for a numeric operand of a search comparison as the number's own text (machine form,
// _PRECIS decimals); {null, 126} unless it is a sign, digits and at most one decimal point.
StringValue search_number_text(StringValue typed);
// 126 when field n of the current form compares a numeric operand and typed is not empty and no number.
ResultCode search_value_check(std::uint16_t n, StringValue typed);
// The default handling of screen actions (and the fallback of other handlers).
ResultCode default_form_action(ActionCode code);
// The key flags of a key class (0x02 Enter/Tab, 0x20 Esc, 0x04 Shift+Tab, 0x0C Up, 0x14 PgUp, 0x0A Down,
// 0x12 PgDn, 0x40 Ctrl+End, 0x01 F1..F11).
std::uint16_t key_class_flags(std::uint16_t key_class);
