#pragma once
// The tables that hold data files on the database server. Each file of the dictionary is one
// table named by its logical name: the record number in column "_rec" (the primary key), one
// text column per field holding the field's bytes as stored (Windows-1252 through the client
// encoding, padding included, so a record comes back byte for byte), and per key a column
// "_keyN" with the key's value as bytes (bytea: the server orders it as the index orders the
// key) and an index on it. Deleted records are not stored.
#include <cstdint>
#include <string>

#include "platform/sql/sql.h"
#include "runtime/core/result_code.h"

// The table's name as the server spells it (the logical name, quoted); "" for an undefined file.
std::string sql_table_name(std::uint16_t file);
// The sequence that hands out the table's record numbers (the logical name and " _rec", quoted:
// no logical name holds a blank, so it never meets a table's name).
std::string sql_record_sequence(std::uint16_t file);
// The column list "_rec", then the field columns, as a SELECT of the table names them.
std::string sql_record_columns(std::uint16_t file);
// Row r of a result whose columns are sql_record_columns: the record number and the record's
// bytes into out (L bytes); false when the row is no record of this dictionary.
bool sql_row_record(std::uint16_t file, const SqlResult* result, int r, std::uint32_t* number, char* out);
// Key key's value of record bytes, as the hexadecimal digits a decode($n, 'hex') parameter takes.
std::string sql_key_hex(std::uint16_t file, std::uint16_t key, const char* record);
// Stores record bytes as row number (an INSERT, or an UPDATE of the row when update is set);
// 0, 1 when an update finds no such row, or 162.
ResultCode sql_row_store(std::uint16_t file, std::uint32_t number, const char* record, bool update);
// Creates the table, its key indexes and its record-number sequence when missing, and moves the
// sequence past the table's largest record number (rows stored with numbers of their own: a
// push); 0 or 162. Other tills making the same table at the same moment are waited out.
ResultCode sql_table_create(std::uint16_t file);
// Deletes every row of the table (which must exist); 0 or 162.
ResultCode sql_table_empty(std::uint16_t file);
// Creates the missing tables of every file of the dictionary; 0 or the first failure.
ResultCode sql_tables_create();
// 0 when the table has the columns the dictionary gives the file (the detail names what is
// missing or too many otherwise, with 163); 162 when the server cannot be asked.
ResultCode sql_table_check(std::uint16_t file);
// Replaces the table's rows by the live records of the open data file and reads them back, record
// for record, in one transaction: nothing changes on the server unless every record arrived
// whole. 0, 162, or 136 when a record read back differs (the detail names it). count gets the
// records copied.
ResultCode sql_table_push(std::uint16_t file, std::uint32_t* count);
// Replaces the data file's records by the table's rows, each at its record number (the numbers
// between them deleted records), and reads them back record for record: the file must be closed
// and is left closed. 0, 162, 136 (a row that is no record of this dictionary: the detail names
// it), or the data file's own failure. count gets the records copied.
ResultCode sql_table_pull(std::uint16_t file, std::uint32_t* count);
