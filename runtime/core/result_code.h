/*
 * Gives the runtime's 16-bit result codes their names and draws the line between notice and error.
 * The values are part of the contract: record_error keeps only codes from 128 on unless it is
 * forced, and result_code_name turns a code into a list position by subtracting 121. Renumbering a
 * constant would therefore change both its class and its text.
 */
#pragma once
// Result codes: 0 success, 1..127 informational, 128 and above errors, 0xFFFF nothing.
#include <cstdint>

using ResultCode = std::uint16_t;

namespace rc {
constexpr ResultCode ok = 0;
constexpr ResultCode cancelled = 122;
constexpr ResultCode empty_expression = 123;
// pool_init returns this when the table already exists; being below 128, it does not count as an
// error.
constexpr ResultCode undefined_warning = 124;
constexpr ResultCode atypical_type = 125;
constexpr ResultCode bad_data = 126;
constexpr ResultCode no_data = 127;
constexpr ResultCode incompatible_types = 128;
constexpr ResultCode loop_failure = 129;
constexpr ResultCode disk_io = 130;
constexpr ResultCode file_io = 131;
constexpr ResultCode procedure = 132;
constexpr ResultCode read_error = 136;
constexpr ResultCode write_error = 137;
constexpr ResultCode open_error = 138;
constexpr ResultCode bad_expression = 140;
// pool_free gives this for a wrong owner tag.
constexpr ResultCode internal = 141;
constexpr ResultCode screen_environment = 143;
constexpr ResultCode out_of_memory = 145;
constexpr ResultCode string_too_long = 146;
constexpr ResultCode syntax_error = 147;
constexpr ResultCode feature_removed = 148;
constexpr ResultCode bad_file_number = 151;
constexpr ResultCode format_failure = 152;
constexpr ResultCode buffer_overflow = 153;
constexpr ResultCode unknown_block = 154;
constexpr ResultCode calculation_error = 155;  // also a number beyond the 64-bit number form
constexpr ResultCode load_string_error = 156;
constexpr ResultCode var_name_error = 157;
constexpr ResultCode bad_command_line = 158;
constexpr ResultCode out_of_bounds = 159;
constexpr ResultCode replace_failed = 160;
constexpr ResultCode file_out_of_bounds = 161;
// integer_to_text answers with this for a radix outside 2 to 36.
constexpr ResultCode data_error = 163;
constexpr ResultCode file_not_found = 164;
constexpr ResultCode file_exists = 165;
constexpr ResultCode files_open_error = 166;
constexpr ResultCode data_out_of_bounds = 168;
constexpr ResultCode file_not_init = 169;
constexpr ResultCode device_timeout = 171;
constexpr ResultCode device_io = 172;
constexpr ResultCode permission_denied = 175;
constexpr ResultCode struct_memory = 176;
constexpr ResultCode screen_struct = 177;
constexpr ResultCode memory_leaks = 178;
constexpr ResultCode control_error = 179;
constexpr ResultCode memory_overflow = 180;
constexpr ResultCode data_exists = 183;
// Lies above 128, so result_is_error is true for it. Where a missing option is no failure, compare
// with 0xFFFF before asking result_is_error.
constexpr ResultCode nothing = 0xFFFF;
}  // namespace rc

// A code below 128 is never an error.
constexpr bool result_is_error(ResultCode code) { return code >= 128; }

// Name of a code from 122 on ("Indefinido" outside 122..185).
const char* result_code_name(ResultCode code);
