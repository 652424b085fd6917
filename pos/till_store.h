#pragma once
// Storing a closed ticket's header and lines. On the files on disk one document save. On the
// database server (several tills on one database) the save is one unit that the server stores
// whole or not at all, run again after a lost connection (message 0021) and never stored twice:
// its token lives as long as the ticket on screen, so a close given up (Cancel on 0021) and
// tried again later finds the ticket stored if its commit had gone through. A save meeting a
// cash or period closing under way on another till stores nothing (the closing fence).
#include <cstdint>
#include <string>

#include "runtime/core/result_code.h"

struct DocumentSave;

// The number a ticket was given before its save (outside the unit, so that tills numbering at
// once do not queue behind each other's saves) and the period of the ticket file's numbering
// then. A closing committed in between started the numbers again: the save, once it holds the
// closing fence, gives the ticket a number of the new period instead. The number stays the same
// through every try.
struct TicketNumber {
  std::string taken;     // empty: the number is not the till's own (a template's), never taken anew
  std::int64_t period;
  std::string stored;    // the number the last try that ran stored the ticket under
};

// A name of its own for the ticket just numbered, the same through every try to store it.
std::string new_ticket_token();
// Saves the ticket (the document save) under its token; 0 (also when an earlier try, whose answer
// was lost, had stored it) or the failure, with nothing of the ticket stored on the server;
// *fenced tells a failure of 175 because another till's closing was under way. number (kept by the
// caller as long as the ticket's token) tells in stored the number the ticket was stored under.
ResultCode store_ticket(DocumentSave* save, const std::string& token, TicketNumber* number, bool* fenced);
