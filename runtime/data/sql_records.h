#pragma once
// Record operations on a data file's table: what a data file on the server does where a file on
// disk reads, seeks and writes. Records travel as the data file keeps them (L bytes); a place in
// a key's order is the pair (key value, record number), so equal keys stand in record-number
// order. Every function returns 0, a positioning status (1 not found, 2 none) or 162.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Record number's bytes into out; 1 when the table has no such row.
ResultCode sql_record_read(std::uint16_t file, std::uint32_t number, char* out);
// The first record in key order whose key value is not below value: 0 when its key starts with
// value, 1 when it does not (positioned on the next), 2 when there is none. *number and out get it.
ResultCode sql_record_seek(std::uint16_t file, std::uint16_t key, StringValue value, std::uint32_t* number, char* out);
// The record after (direction +1) or before (-1) record from (bytes record) in key order; from
// kNoRecord gives the first or the last. 0, or 2 at the end.
ResultCode sql_record_step(std::uint16_t file, std::uint16_t key, std::uint32_t from, const char* record,
                           int direction, std::uint32_t* number, char* out);
// Stores record as a new row under a number taken once across every till (the table's sequence,
// kept past its largest record number); *number gets it.
ResultCode sql_record_insert(std::uint16_t file, const char* record, std::uint32_t* number);
// Stores record over row number; 1 when the row is gone.
ResultCode sql_record_update(std::uint16_t file, std::uint32_t number, const char* record);
// Deletes row number; 1 when it was already gone.
ResultCode sql_record_delete(std::uint16_t file, std::uint32_t number);
// The record number at position (from 0) of key's order; 0, or 2 past the end. Counted from the
// start (OFFSET) on purpose: a position means the n-th record now, whatever other tills stored
// meanwhile, and nothing walks a table by position (screens, grids and ranges step from the
// current record by its key and number, which the key indexes serve); only checks ask for it.
ResultCode sql_record_at(std::uint16_t file, std::uint16_t key, std::uint32_t position, std::uint32_t* number);
// Rows of the table (the live records).
ResultCode sql_record_count(std::uint16_t file, std::uint32_t* count);
