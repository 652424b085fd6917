#pragma once
// Saving a document: its header records and its lines, written as one save
// that is on the disk when it returns (on the database server: one unit, stored
// whole or not at all, data_store.h). The parameters (WRITECAB0$, NUMCAB$,
// WRITECABS$, WRITELINS$, SAVED$) come from the screen's option text.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

struct LineGrid;

struct DocumentSave {
  std::uint16_t header_file;  // the screen's main data file; its working record is the header
  std::uint16_t line_file;    // the file of the lines (often the same file, "N_LINE" 0 for the header)
  LineGrid* grid;
  StringValue options;        // the screen's option text
  StringValue selector;       // the update selector of every stored and deleted record
  StringValue check;          // item 1 of the screen's IK$(1) option
};

// Stores the header records as WRITECAB0$/NUMCAB$ or WRITECABS$ say; 0 or the first failure (128 and up).
ResultCode store_document_headers(const DocumentSave* save);
// Trims the grid, deletes the document's old lines, stores the headers and the lines, writes the
// indexes back and forces both files to the disk, then runs SAVED$. 0 or the first failure.
ResultCode save_document(const DocumentSave* save);
// Writes a data file's index back and forces its records to the disk; 0, or 137 (origin 18) when
// the system refuses. A file that is not open gives 0.
ResultCode data_file_sync(std::uint16_t file);
