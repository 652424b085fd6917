#pragma once
// Document screens: a maintenance screen whose BOUNDS$ range holds the fields of a
// document's lines. The header fields are a record of the screen's main data file; the
// lines are records of the same file whose key is the header's key followed by "N_LINE"
// (the header has none). While a document is edited its lines live in a line grid built
// from the range's fields; the range's input controls edit the current line and a list
// under them shows every line.
//
// State: one entry per open document screen (its form, the grid, the insertion mode,
// the list control). The grid is freed when the screen closes, on every path. The
// document reaches the file only through save_document (old lines deleted with their
// update relations reverted, header and lines stored with them applied, both on the disk
// when it answers) and the document delete; a failure is shown and the screen keeps what
// was typed, so nothing typed is lost.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"

// Control id of the list of lines.
constexpr std::uint16_t kDocumentLinesControl = 1482;

// Whether the current maintenance screen edits a document's lines (its screen has a BOUNDS$ range).
bool document_screen();
// Builds the grid of the range's fields (LNASSIGN$, MAXLIN%) and the list of lines below them, for the
// current maintenance screen in window. 0, or the grid's or the window system's error.
ResultCode document_open(WindowHandle window);
// Frees the grid of a form's document screen (nothing for other forms).
void document_close(std::uint16_t form);
// Forgets every document screen (end of run and tests).
void document_screens_reset();

// After the header was read: its lines into the grid (READLINS$ run per line), the first line shown.
ResultCode document_load();
// An empty document: the grid reset, the line fields cleared, the list emptied.
void document_clear();
// Whether the record in the main file's working buffer is a line (its "N_LINE" not 0).
bool document_is_line_record(std::uint16_t file);
// Whether the document screen finishes a line by opening a blank one after it (MDE switches it).
bool document_insertion();
// Whether the current field lies in the line range.
bool document_in_lines();

// The document's own handling of a maintenance action (SVE, INS, DEL, IMP, MDE, DDE, PRN, TSL); *handled
// tells whether the action was the document's. 0, a file result shown to the user, or an error.
ResultCode document_action(std::uint16_t action, bool* handled);
// Field moves inside the line range: forward past the last line field finishes the line and goes to the
// next one (a blank one after the last), back before the first goes to the header; true when handled.
bool document_navigate(std::int16_t direction, ResultCode* code);
// Up and Down inside the line range: the line stored, the previous or next line shown; true when handled.
bool document_line_move(std::int16_t direction, ResultCode* code);
// Ctrl+End inside the line range: the line stored, the first field after the range focused, or the
// document saved when there is none; true when handled.
bool document_end_lines(ResultCode* code);
