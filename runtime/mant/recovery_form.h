#pragma once
// The data recovery form "Reorg. Options": four check boxes (UnLock, Reorg.,
// Backup, Restore) whose ticks choose the operations of run_recovery. It opens
// after an interrupted run and whenever a program asks for it.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

extern const char kRecoveryTitle[];  // "Reorg. Options"

// The form's definition for an options word: "'%s:':'L1'::%s" per item, ticked by bit n-1 (a new
// work-stack text).
StringValue recovery_definition(std::uint16_t options);
// Shows the form (UnLock and Reorg. ticked, and Backup when today's backup is missing) and runs the
// chosen operations with the file names in the message pop-up; the message of code 0 when they all
// succeed. _USER01 and _AUXSTAT are as before afterwards. 0 (also when cancelled) or the first error.
ResultCode recovery_options();
