// A connection owns its PGconn, a copy of its parameters (to connect again after a loss) and the
// text of its last failure. The copy of the password lives only in this record and is wiped when
// the connection is freed. A lost connection is reported, never retried here: the caller decides
// (the runtime shows its message and tries again).
#include "platform/sql/sql.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sql/libpq_library.h"

// Runs SQL statements on a PostgreSQL server through the libpq function table. sql_connect fills a
// record and passes it to open_connection, which sql_reconnect uses again with the same
// parameters. sql_run sends one statement and can hand out a SqlResult, which the row and value
// functions read until sql_result_free. Connecting and running both rewrite the stored error text
// and state, so these must be read before the next such call.
struct SqlConnection {
  PGconn* pg = nullptr;
  std::string host, port, dbname, user, password;
  std::string error;
  char state[6] = {};
};

struct SqlResult {
  PGresult* pg = nullptr;
};

namespace {

// Server notices (warnings such as releasing a lock not held) are not the program's output.
void ignore_notice(void*, const char*) {}

// Copies both strings, so their source may be freed afterwards. Trailing line breaks and spaces
// are cut and inner breaks become spaces, which leaves one line. Null arguments clear both fields.
// At most 5 characters of state are taken, so the sixth byte stays zero.
void set_error(SqlConnection* c, const char* text, const char* state) {
  c->error = text ? text : "";
  while (!c->error.empty() && (c->error.back() == '\n' || c->error.back() == ' ')) c->error.pop_back();
  for (char& ch : c->error)
    if (ch == '\n') ch = ' ';
  std::memset(c->state, 0, sizeof c->state);
  if (state) std::strncpy(c->state, state, 5);
}

int open_connection(SqlConnection* c) {
  const LibpqLibrary* pq = libpq_library();
  if (!pq) {
    set_error(c, "the database library (libpq) cannot be loaded", nullptr);
    return sql_status::library;
  }
  // The freed pointer is not used again: c->pg is replaced below before any return.
  if (c->pg) pq->PQfinish(c->pg);
  std::vector<const char*> keys, values;
  auto add = [&](const char* key, const std::string& value) {
    // An empty value is left out, so libpq falls back to its own default for that key.
    if (value.empty()) return;
    keys.push_back(key);
    values.push_back(value.c_str());
  };
  add("host", c->host);
  add("port", c->port);
  add("dbname", c->dbname);
  add("user", c->user);
  add("password", c->password);
  keys.push_back("client_encoding");
  values.push_back("WIN1252");
  keys.push_back("connect_timeout");
  values.push_back("10");
  keys.push_back("application_name");
  values.push_back("tallyra");
  keys.push_back(nullptr);
  values.push_back(nullptr);
  c->pg = pq->PQconnectdbParams(keys.data(), values.data(), 0);
  if (!c->pg) {
    set_error(c, "out of memory", nullptr);
    return sql_status::connection;
  }
  if (pq->PQstatus(c->pg) != CONNECTION_OK) {
    // libpq gives an object even for a failed attempt; it stays in c->pg until the next
    // open_connection or sql_disconnect frees it.
    set_error(c, pq->PQerrorMessage(c->pg), nullptr);
    return sql_status::connection;
  }
  pq->PQsetNoticeProcessor(c->pg, ignore_notice, nullptr);
  set_error(c, nullptr, nullptr);
  return sql_status::ok;
}

}  // namespace

// *out is set before connecting, so after a failure the caller still has a record to read the
// error from, to reconnect with, and to free.
int sql_connect(const SqlParameters& parameters, SqlConnection** out) {
  SqlConnection* c = new SqlConnection;
  *out = c;
  c->host = parameters.host ? parameters.host : "";
  std::size_t colon = c->host.rfind(':');
  // Only digits after the last colon count as a port: "db:5433" gives host "db" and port "5433",
  // while "db:" and "db:x" stay whole.
  if (colon != std::string::npos && colon + 1 < c->host.size() &&
      c->host.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
    c->port = c->host.substr(colon + 1);
    c->host.resize(colon);
  }
  c->dbname = parameters.dbname ? parameters.dbname : "";
  c->user = parameters.user ? parameters.user : "";
  c->password = parameters.password ? parameters.password : "";
  return open_connection(c);
}

void sql_disconnect(SqlConnection* c) {
  if (!c) return;
  if (c->pg) {
    if (const LibpqLibrary* pq = libpq_library()) pq->PQfinish(c->pg);
  }
  // The volatile pointer keeps the compiler from dropping writes to memory that is about to be
  // freed.
  volatile char* p = c->password.data();
  for (std::size_t i = 0; i < c->password.size(); ++i) p[i] = 0;
  delete c;
}

bool sql_connected(const SqlConnection* c) {
  const LibpqLibrary* pq = libpq_library();
  // PQstatus gives the last known state without asking the server, so a link cut since the last
  // exchange can still look open.
  return c && c->pg && pq && pq->PQstatus(c->pg) == CONNECTION_OK;
}

int sql_reconnect(SqlConnection* c) { return open_connection(c); }

int sql_run(SqlConnection* c, const char* statement, int count, const SqlText* parameters, SqlResult** out) {
  if (out) *out = nullptr;
  const LibpqLibrary* pq = libpq_library();
  if (!pq) {
    set_error(c, "the database library (libpq) cannot be loaded", nullptr);
    return sql_status::library;
  }
  if (!c->pg || pq->PQstatus(c->pg) != CONNECTION_OK) {
    set_error(c, "no connection to the database server", nullptr);
    return sql_status::connection;
  }
  // Text parameters must end in a zero byte: they are copied once.
  std::vector<std::string> copies(static_cast<std::size_t>(count));
  std::vector<const char*> values(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // A negative length leaves the pointer null, which libpq sends as SQL NULL; length 0 sends an
    // empty string.
    if (parameters[i].length < 0) continue;
    copies[i].assign(parameters[i].bytes, static_cast<std::size_t>(parameters[i].length));
    values[i] = copies[i].c_str();
  }
  PGresult* result = pq->PQexecParams(c->pg, statement, count, nullptr, values.data(), nullptr, nullptr, 0);
  ExecStatusType status = result ? pq->PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
    set_error(c, nullptr, nullptr);
    if (out) {
      *out = new SqlResult{result};
    } else {
      pq->PQclear(result);
    }
    return sql_status::ok;
  }
  // The state points into the result, so set_error has to copy it before PQclear.
  const char* state = result ? pq->PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  set_error(c, pq->PQerrorMessage(c->pg), state);
  if (result) pq->PQclear(result);
  // Class 08 (connection exception) and 57P01..03 (the server shutting down) mean the link is gone.
  bool lost = pq->PQstatus(c->pg) != CONNECTION_OK || std::strncmp(c->state, "08", 2) == 0 ||
              std::strncmp(c->state, "57P0", 4) == 0;
  return lost ? sql_status::connection : sql_status::statement;
}

int sql_server_process(const SqlConnection* c) {
  const LibpqLibrary* pq = libpq_library();
  return sql_connected(c) ? pq->PQbackendPID(c->pg) : 0;
}

bool sql_in_transaction(const SqlConnection* c) {
  const LibpqLibrary* pq = libpq_library();
  if (!c || !c->pg || !pq) return false;
  PGTransactionStatusType t = pq->PQtransactionStatus(c->pg);
  // A block that has failed stays open until it is rolled back, so INERROR counts too.
  return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

int sql_rows(const SqlResult* r) { return r ? libpq_library()->PQntuples(r->pg) : 0; }
int sql_columns(const SqlResult* r) { return r ? libpq_library()->PQnfields(r->pg) : 0; }

// Null with length 0 means SQL NULL or a cell outside the result; an empty text also has length 0
// but a non-null pointer. The pointer belongs to the result and is valid until sql_result_free.
const char* sql_value(const SqlResult* r, int row, int column, int* length) {
  const LibpqLibrary* pq = libpq_library();
  *length = 0;
  if (!r || row < 0 || column < 0 || row >= pq->PQntuples(r->pg) || column >= pq->PQnfields(r->pg) ||
      pq->PQgetisnull(r->pg, row, column))
    return nullptr;
  *length = pq->PQgetlength(r->pg, row, column);
  return pq->PQgetvalue(r->pg, row, column);
}

long sql_rows_changed(const SqlResult* r) {
  if (!r) return 0;
  const char* text = libpq_library()->PQcmdTuples(r->pg);
  // PQcmdTuples gives an empty string for statements that have no row count; they yield 0.
  return text && *text ? std::strtol(text, nullptr, 10) : 0;
}

void sql_result_free(SqlResult* r) {
  if (!r) return;
  libpq_library()->PQclear(r->pg);
  delete r;
}

const char* sql_error_text(const SqlConnection* c) { return c ? c->error.c_str() : ""; }
const char* sql_error_state(const SqlConnection* c) { return c ? c->state : ""; }
