#pragma once
// The report of a till window that could not be built (its program block or screen does not fit
// the till): shown once, in a stop box on a display and on standard error on the headless one,
// where nobody could answer a box.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// The text of the report for the failing code of the main window's descriptor «program,block,...»:
// message 1022 naming the block and its program file, for 177 message 1023 naming the screen
// file, then the code's own message with its pending detail. On the work stack.
StringValue till_start_failure_text(StringValue descriptor, ResultCode code);
// Shows that text (and clears the pending detail); returns code unchanged.
ResultCode report_till_start_failure(StringValue descriptor, ResultCode code);
