#pragma once
// Document lines: the lines of a line grid stored as records of a line file,
// whose key is the document's header key followed by the field "N_LINE".
// Records are stored and deleted with their update relations
// (store_record_with_updates: 0x0500 insert and apply, 0x0600 delete and revert).
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"
#include "runtime/data/update_relations.h"

struct LineGrid;

extern const char kLineNumberField[];  // "N_LINE"

// Sets _LNUM, writes every linked column's cell of the line into its field of buffer 1, then runs statements.
ResultCode grid_line_to_record(std::uint16_t file, LineGrid* grid, std::uint16_t line, StringValue statements);
// For each line from first to last: _LNUM, the line number into "N_LINE" when the file has it,
// grid_line_to_record, and with insert the record stored as new (0x0500). Stops at the first failure.
ResultCode write_document_lines(std::uint16_t file, LineGrid* grid, std::uint16_t first, std::uint16_t last,
                                bool with_insert, StringValue statements, StringValue selector, StringValue check);
// Deletes (0x0600) every record whose current key starts with prefix, the first one found each time;
// on the database server as one unit (all of them or none).
ResultCode delete_document_lines(std::uint16_t file, StringValue prefix, StringValue selector, StringValue check);
// The current key's value in buffer 1 without its "N_LINE" part, followed for a line of 0 or more by the
// number as "N_LINE" stores it (0 gives blanks); line -1 adds nothing. A new work-stack text.
StringValue document_line_key(std::uint16_t file, std::int32_t line);
