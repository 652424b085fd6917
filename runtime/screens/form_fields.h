#pragma once
// The fields of the current form: their values (current and saved buffers of the form instance,
// the input controls, the bound record buffers), formatting by type, the ALARM$ check, navigation
// and focus. Fields are numbered from 1; the input control of field n has id 1999 + n.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Field operation flags of set_field_value and refresh_fields.
namespace field_op {
constexpr std::uint16_t clear = 1;         // refresh: the value is empty; set: no mask for no-clear fields
constexpr std::uint16_t record = 2;        // refresh: fields bound to the current file take the record's text
constexpr std::uint16_t computed = 4;      // refresh: ASSIGN$ fields take their expression's value
constexpr std::uint16_t write_record = 0x10;  // set: main-file fields also write the record buffer
constexpr std::uint16_t perform = 0x20;    // set: PERFORM$ runs
constexpr std::uint16_t update = 0x40;     // set: UPDFIELDS$ lists are refreshed
constexpr std::uint16_t force = 0x80;      // set: store even when unchanged
constexpr std::uint16_t saved = 0x200;     // refresh: the value comes from the saved values
constexpr std::uint16_t typed = 118;       // typed and loaded values
constexpr std::uint16_t recompute = 246;
constexpr std::uint16_t after_move = 230;
}  // namespace field_op

// Sets field n from a text: formats it by the field's mask, normalises it for storage, shows it,
// stores it (and writes the record buffer, runs PERFORM$ and refreshes UPDFIELDS$ as flags say).
// 0, the field's status for a hidden or invalid field, the text's code, or a formatting code.
ResultCode set_field_value(std::uint16_t flags, std::uint16_t n, StringValue text);
// The stored text of field n (pointing into the current values; empty for no field).
StringValue field_value(std::uint16_t n);
// The stored text of field n, trimmed on the right (except type "F"), as a work-stack text.
StringValue field_text(std::uint16_t n);
// The value to show for field n by flags (stored, computed, record or saved); a work-stack text, or
// {null, code} with message 0017 reported.
StringValue field_display_value(std::uint16_t flags, std::uint16_t n);
// set_field_value(flags, n, field_display_value(flags, n)) for each field of a list (numbers or
// screen variables, "," or ";"), in order, until an error.
ResultCode refresh_fields(std::uint16_t flags, StringValue field_list);
// The same for fields first..last (-1: the last field).
ResultCode refresh_all_fields(std::uint16_t flags, std::uint16_t first, std::int16_t last);
// The ALARM$ check of field n: 0 passes; 126 for a false condition (its message text left as the error
// detail, shown by action 30), or the evaluation's code (shown).
ResultCode field_alarm(std::uint16_t n);
// The next editable field from current in a direction (+1, -1), by edit order, wrapping inside the
// BOUNDS$ range (_SCRSTAT bit 16); 0 when there is none.
std::uint16_t next_field(std::uint16_t current, std::int16_t direction);
// Makes field n current (the current field's ALARM$ check when moving forward; action 30 on failure).
// 0 or the refusing code.
ResultCode go_to_field(std::uint16_t n);
// Gives the focus to field n's input control and selects its text.
void focus_field(std::uint16_t n);
// The leaving check of field n: unless the last key was Esc, the control's text is set with flags 118;
// a result above 121 is reported. 0 or the code.
ResultCode check_field_on_leave(std::uint16_t n);
// The input control of field n of the current form (0 when none).
std::uint16_t field_control_id(std::uint16_t n);
// The form's whole current values text (all fields at their offsets), a work-stack text.
StringValue form_values_text();
// Copies the current values to the saved values (after a read or a save).
void save_form_values();
