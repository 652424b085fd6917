#pragma once
// The till's keys: function keys, numeric keys and article buttons.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"

// Function key i (0..8 of "PRV,NXT,DEL,PGP,PGN,OFF,ADM,PRN,CTA").
ResultCode function_key(std::uint8_t index);
// Numeric key i (0..11 of "7,8,9,4,5,6,1,2,3,0,<<,C") on display field 2.
ResultCode numeric_key(std::uint8_t index);
// Sells the article of button i of the shown page.
ResultCode sell_article(std::uint8_t index);
