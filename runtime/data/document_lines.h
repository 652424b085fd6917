#pragma once
// Document lines: the lines of a line grid stored as records of a line file,
// whose key is the document's header key followed by the field "N_LINE".
// Records are stored and deleted through the document store function, which
// runs the file's update relations (flags 0x0500 insert and apply, 0x0600
// delete and revert, 0x0700 update).
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

struct LineGrid;

namespace store_flag {
constexpr std::uint16_t apply = 0x0100;
constexpr std::uint16_t revert = 0x0200;
constexpr std::uint16_t store = 0x0400;
constexpr std::uint16_t insert = 0x0500;  // store and apply
constexpr std::uint16_t remove = 0x0600;  // store and revert: deletes the current record
constexpr std::uint16_t update = 0x0700;
constexpr std::uint16_t operation_mask = 0x0700;
}  // namespace store_flag

extern const char kLineNumberField[];  // "N_LINE"

// Stores a record with its updates: (flags, file, selector, check expression) -> 0, 5 or a failure.
using DocumentStoreFunction = ResultCode (*)(std::uint16_t flags, std::uint16_t file, StringValue selector,
                                            StringValue check);
// Installs the store with update relations (null: the plain record operation without statements).
void set_document_store_function(DocumentStoreFunction function);
// Stores through the installed function, or does the plain record operation of the flags.
ResultCode document_store_record(std::uint16_t flags, std::uint16_t file, StringValue selector, StringValue check);

// Sets _LNUM, writes every linked column's cell of the line into its field of buffer 1, then runs statements.
ResultCode grid_line_to_record(std::uint16_t file, LineGrid* grid, std::uint16_t line, StringValue statements);
// For each line from first to last: _LNUM, the line number into "N_LINE" when the file has it,
// grid_line_to_record, and with insert the record stored as new (0x0500). Stops at the first failure.
ResultCode write_document_lines(std::uint16_t file, LineGrid* grid, std::uint16_t first, std::uint16_t last,
                                bool with_insert, StringValue statements, StringValue selector, StringValue check);
// Deletes (0x0600) every record whose current key starts with prefix, the first one found each time.
ResultCode delete_document_lines(std::uint16_t file, StringValue prefix, StringValue selector, StringValue check);
// The current key's value in buffer 1 without its "N_LINE" part, followed for a line of 0 or more by the
// number as "N_LINE" stores it (0 gives blanks); line -1 adds nothing. A new work-stack text.
StringValue document_line_key(std::uint16_t file, std::int32_t line);
