#pragma once
// The amount pop-up of the till: an Accept form titled with the prompt, of one numeric field
// ("' ':'212'::0" on a grid of 12 by 8), with its own keypad "7 8 9 4 5 6 1 2 3 0 . C", run modally
// over the till window.
#include <cstdint>
#include <string>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"
#include "runtime/win/action_code.h"

// The pop-up's field definition.
constexpr const char kAmountDefinition[] = "' ':'212'::0 /SCREENSIZE$='12,8'";

struct AmountAnswer {
  ResultCode code;   // 0 confirmed, 122 cancelled, or the error met while building
  std::string text;  // the field's value when confirmed (quotes and blanks removed)
};

// Shows the pop-up and runs it until it is confirmed (OK, Enter) or cancelled (Esc, close box). A
// font scale of -1 keeps the current font; another non-zero value scales it to that percentage of
// the current character size while the pop-up is open.
AmountAnswer ask_amount(StringValue prompt, std::int16_t font_scale);
// The pop-up's screen action handler: key j of the decimal keypad on the field's value; every other
// action (OK, Enter, Esc, close) is the form's default handling.
ResultCode amount_keypad_action(ActionCode code);
// The WINDOWS$ prompts of a sale: for item 1 (message 1009) then item 2 (1010) whose condition
// holds, the pop-up; the amount read as a number goes into the item's statement in place of "%s"
// and is run. 0, 122 when cancelled or left empty, 126 when the text is not a number, or the
// statement's code.
ResultCode run_amount_prompts();
// The next value and weight of the decimal keypad for a key caption (tests).
std::int64_t decimal_key_value(std::int64_t value, std::uint16_t* weight, const char* caption, bool* empty);
