#pragma once
// LastError: the first error (128 or more) since the record was last cleared,
// with the ErrorOrigin of the module that recorded it.
#include <cstdint>

#include "runtime/core/string_value.h"

namespace origin {
constexpr std::uint16_t string_init = 1;
constexpr std::uint16_t string_assign = 2;
constexpr std::uint16_t str_concat = 3;
constexpr std::uint16_t var_assign = 4;
constexpr std::uint16_t sql_connect = 5;
constexpr std::uint16_t sql_exec = 6;
constexpr std::uint16_t memory = 8;
constexpr std::uint16_t exp_exec = 11;
constexpr std::uint16_t buffer_field = 13;
constexpr std::uint16_t dyn_strings = 14;
constexpr std::uint16_t format_strings = 16;
constexpr std::uint16_t streams = 17;
constexpr std::uint16_t data_file = 18;
}  // namespace origin

// Stores {code, origin} when flag is set and the record is clear and code >= 128,
// or when flag is 2 (forced); returns result when flag is non-zero, else 0.
ResultCode record_error(std::uint16_t flag, std::uint16_t origin, ResultCode code, ResultCode result);
// Code in the low 16 bits, origin in the high 16 bits.
std::uint32_t last_error();
// record_error(flag, origin, code, code); an error value when that is non-zero, else value.
StringValue error_or_value(std::uint16_t flag, std::uint16_t origin, ResultCode code, StringValue value);
// Name of an origin number from the origin list ("" when unknown).
const char* error_origin_name(std::uint16_t origin);
