#pragma once
// The built-in Spanish message catalogue: four tab-separated tables of entries
// "NNNN text", held in the source as UTF-8 and converted to Windows-1252 once.
// Tables 1 to 3 are the runtime's; table 4 (from 1001) belongs to the
// application, which registers it at start.
#include <cstdint>

#include "runtime/core/string_value.h"

// Table 1..4 that holds a number text (by text comparison with "0040", "0089" and "0999").
std::uint16_t builtin_message_table(StringValue number);
// Built-in text of a four-digit number text; the empty text for a gap or a text without a number.
StringValue builtin_message_text(StringValue number);
// Table n (1..4) as one Windows-1252 text of tab-separated entries (empty for another n, and
// table 4 until the application registered it).
StringValue builtin_message_table_text(std::uint16_t n);
// Installs the application's table 4: UTF-8 entries "NNNN text" separated by tabs, copied and
// converted to Windows-1252 now; null empties it.
void builtin_messages_register_application(const char* entries_utf8);
