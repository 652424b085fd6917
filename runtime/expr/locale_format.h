#pragma once
// The locale format string (environment entry 0/0): separators, accepted number
// characters, truth characters and words, month names and the long date pattern.
#include <cstdint>

#include "runtime/core/string_value.h"

// The built-in (machine) number and truth text: ".,'0123456789.-D',' NY','  ,NO,YES'".
extern const char kMachineLocaleFormat[];

// The first text of the locale entry (separators, number and truth characters, truth words);
// the built-in default until start-up sets it.
StringValue locale_format();
// The second text of the locale entry (month names, long date pattern); empty when not set.
StringValue locale_dates();
char locale_decimal_separator();
char locale_thousands_separator();
// Item n of the first text after the separators, unquoted: 1 number characters, 2 truth characters, 3 words.
StringValue locale_item(std::uint16_t n);
// Name of month 1..12 from the second text (English names when it is not set).
StringValue locale_month_name(std::uint16_t month);
// The long date pattern of the second text (default "[D] [M] [Y]").
StringValue locale_long_date_pattern();
