#pragma once
// The runtime's one database connection, made from the connection settings (environment entry
// 0, 11: host, database, user, password) on first use and kept until sql_database_close. A
// failure is 162 recorded with origin SQLCONNECT or SQLEXEC and the server's reason as the
// detail (never the password); the layer that talks to the user shows message 0021.
#include <cstdint>

#include "platform/sql/sql.h"
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

constexpr ResultCode kSqlError = 162;

// Fills entry 0, 11 when it is empty: from the command-line options HOST, DATABASE, USER and
// PASSW, else from the process environment entries DATABASE_HOST, DATABASE_DBNAME,
// DATABASE_USER and DATABASE_PASSW. Nothing is set when neither names a host or a database.
void sql_settings_load();
// Whether entry 0, 11 names a host or a database (the data files then live on the server).
bool sql_configured();
// Connects when not connected; 0 or 162.
ResultCode sql_database_connect();
// The connection, null before a successful sql_database_connect.
SqlConnection* sql_database();
// Runs one statement (connecting first when needed); 0 or 162. *out as sql_run gives it.
// When the connection is lost or refused the lost handler is asked, and while it says so the
// statement is run again on a new connection; but a statement inside a transaction is not: the
// server has undone the transaction, so the caller runs its whole transaction again (nothing is
// stored twice); while a unit is open (sql_database_set_unit_open) a gone connection fails the
// statement at once, without a new connection or a question. lost (when given) tells whether the
// failure was the connection going.
ResultCode sql_database_run(const char* statement, int count, const SqlText* parameters, SqlResult** out,
                            bool* lost = nullptr);
// What to do when the connection is lost or refused: true to connect and try again. attempt counts
// from 1; reason is the server's or libpq's text. The default (also for a null handler) shows
// message 0021 with the reason in a Retry/Cancel box; without a window system it gives up.
using SqlLostHandler = bool (*)(std::uint16_t attempt, StringValue reason);
void sql_database_set_lost_handler(SqlLostHandler handler);
// The default handler.
bool sql_lost_ask(std::uint16_t attempt, StringValue reason);
// The server's reason as one line for the user and the error detail: line breaks, tabs and other
// control bytes become blanks, a run of blanks one blank, none at either end; a new work-stack
// text ({null, 145} when it does not fit). Handlers and the detail get their reason through it.
StringValue sql_reason_line(StringValue reason);
// Asks the installed handler (or the default) about the current loss; true to try again.
bool sql_database_ask_lost(std::uint16_t attempt);
// Runs a CREATE ... IF NOT EXISTS that other tills may run at the same moment: a loser's unique
// violation, duplicate table or duplicate type is waited out (the winner's table is seen once
// it commits). 0 or 162.
ResultCode sql_database_create(const char* statement);
// Whether a unit of work is open (set by sql_transaction_run between its BEGIN and its end): its
// statements belong to its transaction even once the connection has gone.
void sql_database_set_unit_open(bool open);
bool sql_database_unit_open();
// Counts the units opened so far: tells one unit (or one try of it) from the next.
std::uint64_t sql_database_unit_serial();
// Closes the connection (shutdown and tests).
void sql_database_close();
// Told about the server session: a new session after a lost one (true: what the old session held
// is to be taken again), or the connection closed (false: whatever it held is gone). One hook.
using SqlSessionHook = void (*)(bool reconnected);
void sql_database_set_session_hook(SqlSessionHook hook);
