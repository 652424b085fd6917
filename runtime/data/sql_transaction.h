#pragma once
// Units of work stored whole or not at all on the database server (a document's header and lines
// with their update relations, a closing). A unit runs between BEGIN and COMMIT; the server undoes
// everything of a unit that did not reach its COMMIT. Each unit carries a token unique to it (the
// till and the document's number, say), stored in the table "tallyra_units" by the unit's own
// transaction: when the connection goes while the COMMIT's answer is on its way, the token tells
// after the reconnect whether the unit was stored, so it is never stored twice.
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// The work of a unit: statements on the runtime's connection; 0 or a failure (then undone).
using SqlUnit = ResultCode (*)(void* context);

// Runs unit as one transaction under token. A lost connection asks the lost handler (message
// 0021 by default) and, while it says so, runs the whole unit again on a new connection unless the
// token shows it stored; a unit that lost a deadlock against another connection runs again too.
// A unit may therefore run more than once: it starts each run from the same state. 0 (stored now,
// or found stored: *already tells which when given), the unit's own failure (nothing stored), or
// 162.
ResultCode sql_transaction_run(StringValue token, SqlUnit unit, void* context, bool* already = nullptr);
// Makes the table of the units' tokens when missing (outside a unit: a unit cannot make it once
// its transaction has begun); 0 or 162.
ResultCode sql_transaction_table_create();
