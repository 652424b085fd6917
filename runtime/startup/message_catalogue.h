#pragma once
// Message catalogue: every text shown to a user is a four-digit message number
// ("0012") looked up in the current language: a loaded language file first,
// the built-in Spanish catalogue otherwise.
#include <cstdint>

#include "runtime/core/string_value.h"

// Languages by 1-based index, and the file-name suffix of each (item n belongs to language n).
extern const char kLanguageList[];        // "EN,ES,FR,DE,IT"
extern const char kLanguageSuffixList[];  // "_en,_es,_fr,_de,_it"

// Value of the first four characters when they are all decimal digits, else 0.
std::uint16_t message_number(StringValue number);
// Text of a message number ("0012", or "0070 Ayuda" with a default text behind it) in the
// current language, or the empty text; may leave its result on the work stack.
StringValue message_text(StringValue number);
// 1-based position of the current language code (entry 0, 4) in kLanguageList, or 0.
std::uint16_t language_index();
// The name with the suffix of language index (-1: the current one) in front of its first
// extension ("HELP.HLP" -> "HELP_es.HLP", "A.B.C" -> "A_es.B.C"); unchanged for index 0.
StringValue localised_file_name(StringValue name, std::int16_t index);
