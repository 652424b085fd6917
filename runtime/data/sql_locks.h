#pragma once
// Exclusive opens on the database: a named lock held as a session advisory lock of the
// connection. The server lets go of it when the connection ends, so a till that is killed or cut
// off leaves no lock behind (unlike a lock file, nothing has to be taken over by hand). A lost
// connection loses the session's locks too: the names held are taken again on the new session.
#include <string>
#include <vector>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Takes the lock name without waiting; 0, 175 with the detail naming it when another connection
// holds it, or 162.
ResultCode sql_lock_take(StringValue name);
// Lets go of a lock taken by sql_lock_take; 0 or 162 (a lock not held is no failure).
ResultCode sql_lock_release(StringValue name);
// The names this process holds (taken and not released), in the order taken.
const std::vector<std::string>& sql_locks_held();
