#pragma once
// Building a screen record from parsed field records and an option text: the default field variables
// (FD$ completion), the screen parameters read into the records (ASSIGN$, ALARM$, PERFORM$,
// UPDFIELDS$, WINDOWS$, WIDTHS$, TYPES$, CLEAR$, FILEDEF$, EDIT$, NOEDIT$, HIDDEN$, BOUNDS$,
// BEGINFLD%, KEYMAP%, UNICNDX%, AUTONDX%), and the record added to the screen table. The record
// owns one pool block (owner screens) with its fields, option text and definition text.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"
#include "runtime/screens/field_definition.h"

// The options with a completed FD$ in front: field i keeps FD$ item i when not empty, else gets
// "_SCRF<i>$" for types "ABCDF" and "_SCRF<i>#" for the others. A work-stack text, or {null, code}.
StringValue complete_field_variables(StringValue options, const FieldRecord* fields, std::uint16_t count);
// Completes FD$, reads the options into a copy of the records and adds the screen record (key,
// definition and options recorded) to the screen table; *screen gets its number. 0, 145 when the
// pool or table refuses, 159 when the fields' display widths add up to more than 16,384 bytes, or the
// code of an option that cannot be read.
ResultCode build_screen(const FieldRecord* fields, std::uint16_t count, StringValue definition, StringValue options,
                        StringValue key, std::uint16_t* screen);
// The newest screen record whose key equals key (searched from the newest down), or 0xFFFF.
std::uint16_t find_screen_by_key(StringValue key);
// Item n (1-based) of a list option of the current screen's option text (pointing into it; empty
// when absent), by the field's recorded position for the per-field lists.
StringValue screen_field_list_item(std::uint16_t n, std::uint16_t which);
// The value of a screen parameter in the current screen's options (unquoted, pointing into the
// text; empty when absent).
StringValue screen_option(StringValue name);
// The screen variable of field n of the current screen (FD$ item n), empty when none.
StringValue field_variable(std::uint16_t n);
// The field of the current screen whose screen variable is name (compared without case), 0 when none.
std::uint16_t field_by_variable(StringValue name);
// The field record n (1-based) of the current screen, null when none.
FieldRecord* field_record(std::uint16_t n);
// Number of fields of the current screen (0 without one).
std::uint16_t screen_field_count();
