#pragma once
// Error reporting: the text shown for a result code, the standard code message
// box, and yes/no questions answered with the catalogue's answer letters.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Callback of a question: receives kAnswerYes or kAnswerNo, returns the question's result.
using QuestionCallback = ResultCode (*)(std::uint16_t answer);
constexpr std::uint16_t kAnswerYes = 0xC50;  // 3152
constexpr std::uint16_t kAnswerNo = 0xC51;

// Short text of a code: 0 message 0005, 1..120 message 0008, 121/126 the pending detail
// (else the name), others the code's name; 0xFFFF stands for LastError's code when set.
StringValue code_text(ResultCode code);
// Full text shown for a code: from 128 "Error " + name + "(origin)" + ": detail".
StringValue code_message(ResultCode code);
// Shows code_message in a kind 1 (below 128) or kind 3 box, then clears the pending detail; returns 0.
ResultCode show_code_message(ResultCode code);
// The same after removing hook 24.
ResultCode show_code_message_unhooked(ResultCode code);
// Kind 5 box without caption; 1 when answered with the yes letter, else 0.
std::uint16_t ask_yes_no(StringValue text);
// Kind 5 box; with a callback its result for kAnswerYes/kAnswerNo, else 1 for yes and 0 for no.
ResultCode ask_yes_no_event(StringValue text, StringValue caption, QuestionCallback callback);
// 1 when the first non-blank character is one of the yes letters of message 0011, else 0.
std::uint16_t is_yes_letter(StringValue text);
