#pragma once
// The till's application events: the start-up load of the shop's configuration,
// its language variables and printer codes, and the run state file.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Application callback: low four bits 2 run the start-up load, 3 mark the run ended, others do nothing.
ResultCode pos_application_event(std::uint16_t event);
// Configuration items 2 to 5, then the language variables; the first failing code.
ResultCode load_pos_configuration();
// Loads one configuration item ("name" or "name;1" for a required file).
ResultCode load_configuration_item(StringValue item);
// "name=message number" lines of TP\LANGVARS.DAT: each variable gets the message's text.
ResultCode load_language_variables();
// OPDRW$ and PAPCT$: a comma list of decimal codes becomes the bytes of those codes.
ResultCode convert_device_code_variables();
// First character of the run state file as a number (0 when missing).
std::uint16_t run_state();
// Writes "1" (started) or "0" (ended) at the start of the run state file; 131 when it fails.
ResultCode set_run_state(char state);
// Marks the run started; after an interrupted run shows message 0115 and the data recovery choice instead.
ResultCode mark_run_started();
