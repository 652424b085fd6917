#pragma once
// The printer choice dialog: the print destinations in a list choice dialog,
// the default destination chosen at first, and optionally one more entry at
// the end (the caller's own choice, such as saving as a file).
#include <cstdint>
#include <string>

#include "platform/ui/ui_constants.h"

namespace printer_choice {
constexpr std::int32_t cancelled = -1;    // Esc, Cancel, the close box, or nothing to choose from
constexpr std::int32_t destination = 0;   // *destination holds the chosen destination's name
constexpr std::int32_t extra = 1;         // the extra entry was chosen
}  // namespace printer_choice

// Shows the dialog owned by owner with the title (Windows-1252) and, when extra_entry is not null or
// empty, that entry after the destinations. Returns a printer_choice:: value. The control ids are
// those of ui_choose_from_list (list_dialog_list_id, answer::ok, answer::cancel).
std::int32_t ui_choose_printer(WindowHandle owner, const char* title, const char* extra_entry,
                               std::string* destination);
