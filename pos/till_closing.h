#pragma once
// The cash closing and the period closing: a summary over the articles, a record in "caja", the
// ticket file emptied, the articles reset by WR_EXP$, then the history of cash closings or the
// register log printed and cleared.
#include "runtime/core/result_code.h"

// Menu choice "Cierre Caja": 127 ("No hay datos") without articles or tickets.
ResultCode cash_closing();
// Menu choice "Cierre Periodo"; its result is shown.
ResultCode period_closing();
// The closing summary alone (a yes to "print the cash summary?" at disconnect); nothing changes.
ResultCode print_closing_summary();
// The common part (period false: cash closing).
ResultCode run_closing(bool period);
