#pragma once
// The closing fence: keeps the tickets other tills store apart from a closing run at the same
// time on one database server. Every ticket save takes the fence shared inside its unit; a
// closing holds it exclusive from before it reads the tickets for its summary until its changes
// are committed or given up, so no ticket can be stored between the summary and the emptying of
// the ticket file (it would be counted nowhere and deleted). On the server the fence is an
// advisory lock of the whole database (one shop): the server lets go of it when the closing
// till's connection ends (a killed or cut-off till leaves no fence behind). On the files every
// call is nothing to do (one till per folder, kept so by the folder's own lock).
#include "runtime/core/result_code.h"

// The result of a fence that another till holds (a closing under way).
constexpr ResultCode kFenceHeld = 175;

// Inside a unit: takes the fence shared until the unit ends (commit or undo), without waiting
// (once per unit: a second call in the same unit asks the server nothing).
// 0, 175 (recorded, the detail naming the fence) while a closing holds it or waits for it, or 162.
ResultCode data_fence_shared();
// Names a data file whose records only change under the fence (the till's ticket file): on the
// server every store of one of its records (a save from any screen, a delete) takes the fence
// shared inside its unit, so a closing under way refuses it whole. Kept by logical name; 0 names none.
void data_fence_cover(std::uint16_t file);
// Inside a unit, before storing a record of file: the fence shared when file is the covered one,
// else nothing. 0, 175 or 162 as data_fence_shared.
ResultCode data_fence_for(std::uint16_t file);
// Takes the fence exclusive for this till, waiting a few seconds at most for the saves under way
// to end. 0, 175 (recorded) when another closing holds it or the saves did not end in time, or
// 162. Taken twice it is held once.
ResultCode data_fence_exclusive();
// Whether this till holds the fence exclusive: taken and not let go, and its server session not
// lost since (a new session holds nothing). Always true on the files.
bool data_fence_held();
// Lets go of the exclusive fence; nothing when it is not held (a lost session let go of it).
void data_fence_release();
