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
// lost (when given) tells whether the failure was the connection going.
ResultCode sql_database_run(const char* statement, int count, const SqlText* parameters, SqlResult** out,
                            bool* lost = nullptr);
// Closes the connection (shutdown and tests).
void sql_database_close();
