#pragma once
// Dates (packed year*10000+month*100+day, canonical «YYYYMMDD») and times of day (milliseconds).
#include <cstdint>

#include "runtime/core/string_value.h"

namespace date_unit {
constexpr std::uint16_t day = 1;
constexpr std::uint16_t month = 2;
constexpr std::uint16_t year = 4;
constexpr std::uint16_t packed = 15;
}  // namespace date_unit

// Whether year, month and day form a valid date.
bool date_valid(std::int32_t year, std::int32_t month, std::int32_t day);
// Days of a month (February 29 in every year divisible by 4).
std::int32_t date_month_length(std::int32_t year, std::int32_t month);
// Canonical date of a typed date; the empty text when invalid.
StringValue date_parse(StringValue text);
// Canonical text of a packed date; the empty text when invalid.
StringValue date_from_packed(std::int32_t packed);
// Packed date of a canonical text; 0 when it is not eight digits.
std::int32_t date_to_packed(StringValue canonical);
// Part of a canonical date: 1 day, 2 month, 4 year, 15 packed.
std::int32_t date_part(StringValue canonical, std::uint16_t part);
// Kind 0 canonical, 1 «DD-MM-YY», 2 «DD-MM-YYYY», 3 "[M] [Y]" short month, 4 the long pattern.
StringValue date_format(StringValue text, std::uint16_t kind);
// Packed local date of today.
std::int32_t date_today();
// Packed date moved by amount units (day, month, year).
std::int32_t date_add(StringValue canonical, std::int32_t amount, std::uint16_t unit);
// First date minus the other packed date in units; 0 when either date is invalid.
std::int32_t date_difference(StringValue canonical, std::int32_t other_packed, std::uint16_t unit);
// Four-digit year of a two-digit year by _BYEAR and _BKYEAR.
std::int32_t expand_year(std::int32_t yy);
// Milliseconds since midnight of a time text; the current time for an empty text.
std::int32_t time_parse(StringValue text);
// Milliseconds of the local time now.
std::int32_t time_now();
// «HHMM»; flag 1 ":" separators, 2 seconds, 4 "." and milliseconds.
StringValue time_format(std::int32_t milliseconds, std::uint16_t flags);
