#pragma once
// The database server as the data files' backend (data_file_backend.h): each data file is its
// table (sql_tables.h), made when missing at open; an exclusive open is the table's advisory lock.
#include "runtime/data/data_file_backend.h"

const DataFileBackend* sql_data_file_backend();
