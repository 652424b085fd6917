#pragma once
// The command line: taken once at start-up, normalised and kept in environment
// entry (0, 1); options are looked up in it by number or by name with the
// «/NAME:value» syntax ("-" and "--" were turned into "/").
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

extern const char kOptionList[];  // "?;HELP,APNAME,APSTART,DPATH,...,PASSW"

namespace option {
constexpr std::uint16_t help = 1;
constexpr std::uint16_t apname = 2;
constexpr std::uint16_t apstart = 3;
constexpr std::uint16_t dpath = 4;
constexpr std::uint16_t scrwid = 5;
constexpr std::uint16_t scrhig = 6;
constexpr std::uint16_t input = 7;
constexpr std::uint16_t output = 8;
constexpr std::uint16_t file = 9;
constexpr std::uint16_t index = 10;
constexpr std::uint16_t device = 11;
constexpr std::uint16_t run = 12;
constexpr std::uint16_t mode = 13;
constexpr std::uint16_t trace = 14;
constexpr std::uint16_t config = 15;
constexpr std::uint16_t host = 16;
constexpr std::uint16_t database = 17;
constexpr std::uint16_t user = 18;
constexpr std::uint16_t passw = 19;
}  // namespace option

// Argument count that marks a single command-line text instead of a vector.
constexpr std::uint16_t kCommandLineText = 0xFFFF;

// Entries 1..count-1 joined by one blank; a last character of code 13 or lower is dropped.
StringValue join_arguments(std::uint16_t count, const char* const* arguments);
// Trimmed, blank runs cut to one, " --" and " -" turned into " /".
StringValue normalise_command_line(StringValue text);
// Takes the command line (text when count is kCommandLineText, else the argument vector), normalises it
// and stores it in (0, 1). 158 (recorded once) when it cannot be taken or has an unclosed quote.
ResultCode command_line_set(std::uint16_t count, StringValue text, const char* const* arguments);
// The command line in force (points into the store).
StringValue command_line();
// Item n of the option list; empty outside 1..19. Points into a static text.
StringValue option_name(std::uint16_t number);
// The option's value (normalised token), or the empty text; retried once with the name's letters changed.
StringValue command_line_option_by_name(StringValue name);
// Value of option number n; for 0 and 1 a present empty value reads "YES".
StringValue command_line_option(std::uint16_t number);
// 1-based position of option n's value in a comma list, 0 when absent.
std::uint16_t command_line_option_position(std::uint16_t number, StringValue list);
// The TRACE option as a number with bit 0x1 forced on (1 without the option).
std::uint16_t command_line_trace_flags();
