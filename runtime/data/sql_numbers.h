#pragma once
// Numbers handed out once across every till on one database (ticket numbers: "last record plus
// one"). Each named series is a row of the table "tallyra_numbers"; taking a number updates that
// row in one statement, so two tills taking at the same moment wait for each other on the row and
// get different numbers, and a number taken is never handed out again, also when the process
// that took it dies before using it.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// The next number of the series name: one more than the larger of the series' last number and
// floor (the last number the data already holds). 0 with *out set, or 162.
ResultCode sql_number_take(StringValue name, std::int64_t floor, std::int64_t* out);
// The series' last number, 0 when it has none (never taken, or forgotten); 0 with *out set, or 162.
ResultCode sql_number_read(StringValue name, std::int64_t* out);
// Forgets the series name (its next number is then one more than the floor given); 0 or 162 (also
// when the table is missing: sql_number_table_create makes it).
ResultCode sql_number_forget(StringValue name);
// Makes the table of the series when missing (before any unit: a take inside a unit cannot make
// it once the unit's transaction has begun); 0 or 162.
ResultCode sql_number_table_create();
