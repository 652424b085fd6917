#pragma once
// The pending error detail: a human-readable text (a file or field name) that
// goes with a failure, kept in environment entry (9, 9) and shown with the
// code's message.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Sets (append 0) or extends (append non-zero, behind "\r\n") the detail and returns code unchanged;
// an extended detail keeps at most 1,024 bytes of its older text; the stored detail is cut to kErrorDetailMax.
// Needs no work-stack room and leaves the stack as it found it.
ResultCode report_error(ResultCode code, StringValue text, std::uint16_t append);
// The pending detail (points into the environment store; empty when none).
StringValue error_detail_text();
// Sets the detail to the empty text (other entries of group 9 keep their places).
void error_detail_clear();
// Longest older detail kept in front of an appended text.
constexpr std::uint16_t kErrorDetailKeep = 1024;
// Longest detail stored; longer texts keep their first bytes (a detail names a file or a field).
constexpr std::uint16_t kErrorDetailMax = 4096;
