#pragma once
// Screen files ("PAN"): numbered blocks whose lines hold the fixed texts of a screen, its title and its
// fields at fixed rows and columns; and screens loaded from a program's parameter block and screen
// file block, reused by key while loaded.
//   text line:  "0" row(2) column(2) text          field line: "1" row(2) column(2) file(2) field(2) width(2) type(1)
// A title line (row 1, column 1, text starting with "<") titles the top window.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"
#include "runtime/screens/field_definition.h"

// Receives each text line (kind 0, or any kind other than 1) of a block: the kind digit and the line.
using ScreenTextHandler = ResultCode (*)(std::uint16_t kind, StringValue line);

// load_screen_file flags.
namespace screen_load {
constexpr std::uint16_t missing_ok = 2;  // a missing screen file gives 0 fields, not 164
}  // namespace screen_load

// Reads block n of the program's screen file (program name + ".PAN" in the document folders): text lines
// go to the handler (none: ignored), field lines become records in fields (at most capacity). The number
// of field lines, or the first error: 164 with the file name for a file that cannot be read (unless
// flags 2), the failing line's code with its text as detail.
ResultCode load_screen_file(StringValue program, std::uint16_t block, std::uint16_t flags, FieldRecord* fields,
                            std::uint16_t capacity, std::uint16_t* count, ScreenTextHandler handler);
// One field line to a record; 0 or 177 for a malformed line.
ResultCode parse_screen_field_line(StringValue line, FieldRecord* out);
// The standard text handler: a title line sets the top window's title, another text line becomes a label.
ResultCode show_screen_text(std::uint16_t kind, StringValue line);
// The window title of a screen title text (empty: the application description), as a work-stack text:
// " %s  |  %s  |  %s %s |  " + the maker's web address (none in this build) + two blanks.
StringValue screen_title_text(StringValue title);
// Loads (or reuses, by key) the screen of a program's block in the top window and creates its form
// instance; return_text, when not empty, goes onto environment group 34. 0 or the error.
ResultCode open_program_screen(StringValue program, StringValue key, std::uint16_t block, std::uint16_t flags,
                               StringValue return_text);
