#pragma once
// Input scripts: the text form of the headless test driver's steps, one step a line, shared by the
// programs that take --script FILE. Blank lines and lines starting with "#" are skipped.
//   click #ID | click "CAPTION"     key NAME (Enter, Esc, Tab, Shift+Tab, Up, Down, Left, Right, PgUp,
//   type TEXT (UTF-8, rest of line)     PgDn, Home, End, Backspace, Delete, F1-F12, one character;
//   scan CODE                           Ctrl+, Shift+ and Alt+ prefixes)
//   wait "TITLE"     expect #ID "TEXT"     screenshot FILE     close (with UiScriptOptions::close_step)
// A step that fails while it runs is reported by the driver as "step N (line L): what failed".
#include <cstddef>
#include <cstdint>
#include <string>

// What a program adds to the common steps.
struct UiScriptOptions {
  bool close_step = false;         // «close»: the active window's close box
  bool hash_ids = false;           // an expect failure names the control «#ID», as the script writes it
  std::string screenshot_folder;   // where a screenshot FILE without a folder goes ("" : as written)
};

// Parses a script and queues its steps on the driver, one driver step per script step; false and *error
// ("line L: what is wrong") for the first line that is no step (nothing is queued then).
bool ui_script_load(const std::string& text, std::string* error, const UiScriptOptions& options = UiScriptOptions{});
// ui_script_load of a file's contents; false with *error when it cannot be read.
bool ui_script_load_file(const char* path, std::string* error);
// The virtual key and display_mod:: modifiers of a key name; false for an unknown name.
bool ui_script_key(const std::string& name, std::uint16_t* key, std::uint8_t* modifiers);
