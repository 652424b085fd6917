#pragma once
// libpq, loaded when the first database connection is asked for instead of when the program
// starts: programs that never use a database do not load it and the libraries behind it (TLS,
// Kerberos, LDAP). The functions platform/sql calls are reached through one table.
#include <libpq-fe.h>

#define TALLYRA_LIBPQ_FUNCTIONS(X)                                                                 \
  X(PQconnectdbParams) X(PQstatus) X(PQerrorMessage) X(PQfinish) X(PQreset) X(PQexecParams)         \
  X(PQresultStatus) X(PQresultErrorField) X(PQntuples) X(PQnfields) X(PQgetvalue) X(PQgetlength)    \
  X(PQgetisnull) X(PQclear) X(PQcmdTuples) X(PQtransactionStatus) X(PQclientEncoding)              \
  X(pg_encoding_to_char) X(PQbackendPID) X(PQsetNoticeProcessor)

struct LibpqLibrary {
#define TALLYRA_LIBPQ_POINTER(name) decltype(&::name) name;
  TALLYRA_LIBPQ_FUNCTIONS(TALLYRA_LIBPQ_POINTER)
#undef TALLYRA_LIBPQ_POINTER
};

// The loaded library's functions; nullptr (with a line on stderr, once) when libpq cannot be
// loaded or lacks one of them.
const LibpqLibrary* libpq_library();
// True once libpq has been loaded into the process (tests: a program that never connects has not).
bool libpq_loaded();
