#pragma once
// The parameter catalogue of programs: numbered names (base + position in the
// base's list) whose values come from an option text, then from a variable of
// the same name. With _AUX non-zero, item _AUX of environment entry (9, 8)
// prefixes every name ("B.FD$").
#include <cstdint>

#include "runtime/core/string_value.h"

namespace param {
constexpr std::uint16_t modules = 1;
constexpr std::uint16_t statmsg = 9;
constexpr std::uint16_t screensize = 11;
constexpr std::uint16_t set = 12;
constexpr std::uint16_t open = 13;
constexpr std::uint16_t doc = 17;
constexpr std::uint16_t saved = 20;
constexpr std::uint16_t relopt = 22;
constexpr std::uint16_t keymap = 25;
constexpr std::uint16_t voidmode = 29;
constexpr std::uint16_t numcab = 31;
constexpr std::uint16_t writecab0 = 32;
constexpr std::uint16_t writecabs = 33;
constexpr std::uint16_t writelins = 34;
constexpr std::uint16_t lnins = 39;
constexpr std::uint16_t lndel = 40;
constexpr std::uint16_t bounds = 42;
constexpr std::uint16_t mode = 44;
constexpr std::uint16_t fastfind = 45;
constexpr std::uint16_t beginfld = 47;
constexpr std::uint16_t maxlin = 48;
constexpr std::uint16_t fd = 51;
constexpr std::uint16_t alarm = 52;
constexpr std::uint16_t assign = 53;
constexpr std::uint16_t lnassign = 54;
constexpr std::uint16_t filedef = 55;
constexpr std::uint16_t widths = 58;
constexpr std::uint16_t windows = 60;
constexpr std::uint16_t on_confirm = 62;
constexpr std::uint16_t on_cancel = 63;
constexpr std::uint16_t ik1 = 65;
constexpr std::uint16_t acbound = 93;
constexpr std::uint16_t index = 94;
constexpr std::uint16_t accept_prc = 101;
constexpr std::uint16_t winname = 102;
constexpr std::uint16_t parm_file = 104;
}  // namespace param

// Item 8 of environment group 9: the comma list of parameter prefixes chosen by _AUX.
constexpr std::uint16_t kParameterPrefixEntry = 8;

// The name of a number without prefix (pointing into the catalogue); empty for an unknown number.
StringValue parameter_base_name(std::uint16_t number);
// The number of a name without prefix (exact), 0 when it is none.
std::uint16_t parameter_number(StringValue name);
// The full name (prefix "." name when _AUX selects a prefix) as a new work-stack text; 163 for an unknown number.
StringValue parameter_name(std::uint16_t number);
// The value from options (then without the prefix, then the variable of the name without "%"),
// item 0 or -1 the whole value, else that comma item; a new work-stack text, or {null, code}.
StringValue parameter_value(std::uint16_t number, std::int16_t item, StringValue options);
// text_to_int of current_parameter.
std::int16_t parameter_int(std::uint16_t number, std::int16_t item);
// parameter_value on the current option text (top of environment group 31).
StringValue current_parameter(std::uint16_t number, std::int16_t item);
// parameter_value on the current screen's option text (empty while no screen supplies one).
StringValue screen_parameter(std::uint16_t number, std::int16_t item);

// Gives the option text of the current screen; installed by the forms layer.
using ScreenOptionsFunction = StringValue (*)();
void set_screen_options_function(ScreenOptionsFunction function);
