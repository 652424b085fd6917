#pragma once
// Language file: "QZ_LANG_<code>.MSJ" next to the application replaces the
// built-in catalogue for the whole run. It is looked for once, at the first
// message lookup; its texts are kept concatenated in environment entry (9, 2).
#include <cstdint>

#include "runtime/core/string_value.h"

namespace language_state {
constexpr std::uint16_t not_tried = 0;
constexpr std::uint16_t failed = 1;
constexpr std::uint16_t loaded = 2;
}  // namespace language_state

// Most end-offset slots a loaded table holds; a file of this many lines or more is not loaded.
constexpr std::uint16_t kLanguageSlots = 256;
// File-name mask, "%s" replaced by the language code ("*" when none is set).
extern const char kLanguageFileMask[];  // "QZ_LANG_%s.MSJ"

// Looks for the language file and loads it (state 0 -> 1, then 2 on success); returns the state.
std::uint16_t load_language_file();
// Current state: language_state::not_tried, failed or loaded.
std::uint16_t language_file_state();
// Loaded text of message n (empty for a number the file skips), copied onto the work stack;
// {null, 0xFFFF} when nothing is loaded or n lies outside the numbers the file covers.
StringValue language_loaded_text(std::uint16_t n);
// First and last message numbers of the loaded file (0xFFFF, 0 when none is loaded).
std::uint16_t language_first_number();
std::uint16_t language_last_number();
// Returns to "not tried" and forgets the loaded table (for a new run of the runtime in tests).
void language_file_reset();
