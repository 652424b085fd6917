#pragma once
// Connections to a PostgreSQL server through libpq (loaded on the first connect). Texts travel
// as the runtime keeps them: single-byte Windows-1252, the connection's client encoding, so the
// server (which may store UTF-8) converts at its edge and a field keeps its byte width here.
// The password is handed to libpq only: it is never part of an error text, a log line or a
// path. An empty password leaves libpq to its password file (PGPASSFILE or ~/.pgpass).
//
// Every function returns an sql_status code; the text and SQLSTATE of the last failure of a
// connection stay readable until its next statement.
#include <cstdint>

struct SqlConnection;
struct SqlResult;

namespace sql_status {
constexpr int ok = 0;
constexpr int connection = 1;  // refused or lost (server down, network cut, wrong password)
constexpr int statement = 2;   // the server refused the statement (see sql_error_state)
constexpr int library = 3;     // libpq cannot be loaded
}  // namespace sql_status

// Connection parameters as zero-terminated texts; null or empty: libpq's default. host is a host
// name, an address or a socket folder, optionally followed by ":" and a port number.
struct SqlParameters {
  const char* host;
  const char* dbname;
  const char* user;
  const char* password;
};

// One statement parameter: bytes and length; a negative length is SQL NULL.
struct SqlText {
  const char* bytes;
  int length;
};

// Connects (client encoding WIN1252); *out gets the connection also on failure, for its error
// text, and is always freed with sql_disconnect.
int sql_connect(const SqlParameters& parameters, SqlConnection** out);
void sql_disconnect(SqlConnection* connection);
// Whether the connection is still up as far as libpq knows.
bool sql_connected(const SqlConnection* connection);
// Connects again with the same parameters; ok or connection.
int sql_reconnect(SqlConnection* connection);
// Runs one statement with $1.. parameters (texts); *out (when given) gets the rows of a query and
// is freed with sql_result_free (null on failure). A statement failing because the connection
// went is reported as connection.
int sql_run(SqlConnection* connection, const char* statement, int count, const SqlText* parameters,
            SqlResult** out);
// The server process of the connection (tests); 0 when not connected.
int sql_server_process(const SqlConnection* connection);
// Whether a transaction is open on the connection.
bool sql_in_transaction(const SqlConnection* connection);

int sql_rows(const SqlResult* result);
int sql_columns(const SqlResult* result);
// The value's bytes (not terminated) and their count; null for SQL NULL.
const char* sql_value(const SqlResult* result, int row, int column, int* length);
// Rows touched by an INSERT, UPDATE or DELETE.
long sql_rows_changed(const SqlResult* result);
void sql_result_free(SqlResult* result);

// The last failure's text (one line, never the password) and its five-character SQLSTATE
// ("" when none or not from the server).
const char* sql_error_text(const SqlConnection* connection);
const char* sql_error_state(const SqlConnection* connection);
