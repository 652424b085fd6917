#pragma once
// Fatal internal checks: a failed check shows a stop box, appends a framed
// record to "assertions.log" in the current folder and ends the process.
#include <cstdint>

extern const char kAssertionLog[];  // "assertions.log"

// Does nothing when condition is non-zero; otherwise box "Assertion Fail", log record, abnormal exit.
void assert_check(std::uint32_t condition, const char* name);
