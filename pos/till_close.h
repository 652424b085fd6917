#pragma once
// Closing a sale: "prn" prints the ticket after asking who served, "cta" cashes it and opens the
// drawer; both number the ticket, store it and append it to the register log.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// The seller of the ticket into SELLER$: a list pop-up with two or more names; 122 when left.
ResultCode ask_seller();
// "prn" (print true) and "cta" (print false).
ResultCode close_ticket(bool print);
// Finds the ticket by its number and prints it with the template of the document text («device,template»).
ResultCode print_ticket(std::uint16_t file, StringValue number, StringValue spec);
// Sends OPDRW$ to the device of the document text when it is set; errors are not reported.
void open_cash_drawer(StringValue spec);
