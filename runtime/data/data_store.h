#pragma once
// Where the data files live: the files on disk (the default) or the database server named by
// the connection settings (environment entry 0, 11), chosen once at start. The operations here
// mean the same on both, so the layers above never ask which one is in use:
// - a unit of work (a document, a closing) is stored whole or not at all on the server, and
//   simply runs on the files;
// - a document number ("last record plus one") is handed out once across every till sharing the
//   server; on the files it is the last number plus one;
// - emptying a data file deletes its records (the files on disk, or the table's rows), and its
//   numbering starts again at 1.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Bit of _AUXSTAT set while the data files live on the server.
constexpr std::uint16_t kAuxStatServer = 0x800;

// When entry 0, 11 names a server: connects (a failure shows message 0021 with the reason, Retry
// tries again), creates the tables the dictionary defines and the server lacks, installs the
// server as the data files' backend and sets bit 0x800 of _AUXSTAT. Nothing happens when no
// server is configured. 0, or 162 once the connection was refused and not retried (the detail
// holds the server's reason, never the password); the files on disk stay in use then.
ResultCode data_store_start();
// Back to the files on disk: the backend removed, bit 0x800 cleared (data files must be closed).
void data_store_stop();
// Whether the data files live on the server.
bool data_store_on_server();

// The work of a unit; 0 or a failure (on the server everything it stored is then undone).
using DataUnit = ResultCode (*)(void* context);
// Runs unit once. On the server it is one transaction under token (an empty token: one made for
// this call), run again whole after a lost connection that the user retries, and never stored
// twice (sql_transaction.h); a unit started inside another one is part of the outer one. 0 or the
// unit's failure; *already (when given) tells that the token was found stored and the unit did
// not run.
ResultCode data_unit_run(StringValue token, DataUnit unit, void* context, bool* already = nullptr);
// Whether a unit is running on the server (a transaction is open).
bool data_unit_open();

// The next document number of file, whose last record holds the number last (0 when empty): on
// the files last + 1; on the server one more than the larger of last and every number any till
// has taken from this file since it was last emptied, so two tills taking at the same moment get
// different numbers. 0 with *out set, or 162.
ResultCode data_number_take(std::uint16_t file, std::int64_t last, std::int64_t* out);
// The period of file's numbering: on the server how many times the file has been emptied (0
// before the first time), on the files always 0. A number taken in one period belongs to it: once
// the period has moved on, the numbering started again and that number is handed out anew. Read
// it before taking a number. 0 with *out set, or 162.
ResultCode data_number_period(std::uint16_t file, std::int64_t* out);
// Deletes every record of file (which is closed first when open, and left closed); its numbering
// starts again. On the files the data and index files are deleted; on the server the table's rows
// and the file's number series go, and its period moves on, in one transaction. 0, 131 (a file that stays), or 162.
ResultCode data_file_empty(std::uint16_t file);
