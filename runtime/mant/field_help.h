#pragma once
// The help of a field (F1 in a maintenance screen): a pop-up menu of the help
// page and the field's selection windows, among them the two built-in
// calculators whose total is written into the field.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"
#include "runtime/win/popup_menu.h"

extern const char kCalculatorNames[];       // "Calculator,Add_Applet"
extern const char kCalculatorDefinition[];  // the Accept module text of the Calculator
extern const char kAddAppletDefinition[];   // the Accept module text of the Add_Applet

// What field_help answers after a window module other than a calculator or help ran.
constexpr ResultCode kWindowModuleRan = 32;

// The window entries of a field: its WINDOWS$ item without enclosing quotes and without its last
// ";" part (the condition); a new work-stack text, empty when the field has none.
StringValue field_window_entries(StringValue windows_item);
// The menu captions, comma-joined: "Ayuda" first when help is offered, then item 9 of every window
// entry (or "Ventana Desconocida %s" with its number). A new work-stack text.
StringValue field_help_captions(StringValue windows_item, bool help_offered);
// The module text of choice (1-based over the captions) for field: the help reference completed with
// the kind Help, a calculator's definition, or the entry completed with MantMain. A new work-stack
// text; 163 for a choice outside the captions.
StringValue field_help_choice(StringValue windows_item, StringValue help, std::uint16_t field, std::uint16_t choice,
                              bool help_offered);
// The help page reference of a field: HELP$ "," field for a single-item HELP$, else HELP$ and the
// field number with two digits (new work-stack text).
StringValue field_help_reference(StringValue help, std::uint16_t field);
// The F1 handling of the current form: 0, 32 after a window module ran, or an error.
ResultCode field_help(std::uint16_t form, MenuPositionFunction position);
