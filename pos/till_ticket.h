#pragma once
// The ticket being sold: the ticket lines grid of the till window (grid record 0) built from the
// program block's LNASSIGN$ columns, its list on screen, and the selling, line walking, deletion
// and clearing that the keys do on it.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

struct LineGrid;

// Builds the grid (MAXLIN% lines, 100 when 0), loads the ticket file's update relations and creates
// the ticket list below the article buttons. 0 or the failing code.
ResultCode open_ticket(WindowHandle window);
// Releases the grid (and forgets the list).
void close_ticket_grid();
// The grid (null while none is built).
LineGrid* ticket_grid();
// The ticket file: the current data file of the till.
std::uint16_t ticket_file();
// Sells the article whose code is given: the price or refund pop-up first when WINDOWS$ asks, then
// the screen fields from field 2 on recomputed (field operation 246) and stored as a new line.
ResultCode sell_article_code(StringValue code);
// PRV (-1) and NXT (+1); the line then shown in the screen fields.
ResultCode move_ticket_line(std::int16_t step);
// DEL through LNDEL$ (condition, statement).
ResultCode delete_ticket_line();
// Numeric key "C": clears a ticket with lines, else offers to cancel the last ticket.
ResultCode clear_ticket_or_cancel_last();
// Empties the grid and clears every screen field (the ticket is done).
void clear_ticket();
// Cancels the last ticket of the ticket file after the question 1012.
ResultCode cancel_last_ticket();
// Shows the lines in the list and display field 1 as the block computes it (empty without lines).
void refresh_ticket_view();
// The ticket's total (fixed-point, _PRECIS decimals), also kept in the variable TOTAL#.
std::int64_t ticket_total();
// Reads an amount typed by the user: digits with at most one "." and an optional leading "-"; the
// number's own display text, or {null, 126} for anything else (nothing of the text is run).
StringValue amount_text(StringValue typed);
// The ticket file's update selector (for document writing and deletion).
StringValue ticket_update_selector();
