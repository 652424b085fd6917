/*
 * Turns the start-up arguments into one normalised text in the environment store and answers
 * option queries from that text. command_line_set joins an argument vector or takes a ready text,
 * normalises it and stores it. The lookups read the stored line again on each call, so they find
 * nothing until it has been set. A lookup by number first fetches the option's names from the
 * list, then searches for each name in turn. Intermediate texts live on the work stack, which is
 * why functions take a mark first and release or return to it.
 */
#include "runtime/startup/command_line.h"

#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/option_scan.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/environment_store.h"

// An item's position is its option number, so the order must match the constants in namespace
// option. A ";" separates alternative names of one option: "?" and "HELP" are both number 1.
const char kOptionList[] =
    "?;HELP,APNAME,APSTART,DPATH,SCRWID,SCRHIG,INPUT,OUTPUT,FILE,INDEX,DEVICE,RUN,MODE,TRACE,CONFIG,HOST,"
    "DATABASE,USER,PASSW";

namespace {
constexpr std::uint16_t kOptionCount = 19;
// Origin recorded for a command line that cannot be taken: "ExecRunTime".
constexpr std::uint16_t kOriginRunTime = 9;

ResultCode bad_command_line() {
  return record_error(1, kOriginRunTime, rc::bad_command_line, rc::bad_command_line);
}

// Whether a quote (' or ") opens a section that the text never closes.
bool has_unclosed_quote(StringValue text) {
  // Holds the quote character still waiting for its partner, or 0. The other kind of quote is
  // plain text inside a section, so "it's" in double quotes is closed, while a bare it's is not.
  char open = 0;
  for (std::uint16_t i = 0; i < text.length; ++i) {
    char c = text.pointer[i];
    if (open) {
      if (c == open) open = 0;
    } else if (c == '\'' || c == '"') {
      open = c;
    }
  }
  return open != 0;
}

// The value of one option name (as written, then with its letters changed) as a token;
// *present tells whether the option was found at all.
StringValue lookup(StringValue line, StringValue name, bool* present) {
  *present = false;
  if (string_value_code(name) || name.length == 0) return StringValue{line.pointer, 0};
  TextSpan span{};
  if (option_locate(line, name, false, &span) == 0) {
    *present = true;
    return option_token(line, name);
  }
  StackMark mark = work_stack_mark();
  // The first byte picks the direction for the whole name: "TRACE" and "Trace" (84 is below 97)
  // are retried as "trace", and "trace" as "TRACE".
  bool to_lower = static_cast<unsigned char>(name.pointer[0]) < 97;
  StringValue other = text_change_case(name, to_lower ? text_case::lower : text_case::upper);
  if (string_value_code(other) || option_locate(line, other, false, &span) != 0) {
    work_stack_release(mark);
    return StringValue{line.pointer, 0};
  }
  *present = true;
  return work_stack_return(mark, option_token(line, other));
}

// Option number n looked up under each of its ";"-separated names.
StringValue option_lookup(std::uint16_t number, bool* present) {
  *present = false;
  StringValue names = option_name(number);
  StringValue line = command_line();
  std::uint32_t offset = 0;
  StringValue name{};
  // The first name found wins, even with an empty value, so a later alternative is not consulted.
  while (list_item_next(names, ';', &offset, &name)) {
    StringValue value = lookup(line, name, present);
    if (*present) return value;
  }
  return StringValue{line.pointer, 0};
}
}  // namespace

StringValue join_arguments(std::uint16_t count, const char* const* arguments) {
  StackMark mark = work_stack_mark();
  std::uint32_t total = 0;
  // Measures exactly what the second loop writes. Entry 0 is skipped, and a null entry adds no
  // text but keeps its blank: "/RUN:x", null, "/MODE:1" gives 6 + 1 + 7 + 1 = 15.
  for (std::uint16_t i = 1; i < count && arguments; ++i)
    total += (i > 1 ? 1 : 0) + (arguments[i] ? std::strlen(arguments[i]) : 0);
  // Lengths are 16-bit: a total of 65,536 would be cut to 0 below and the copying would run past
  // the buffer.
  if (total > 0xFFFF) return string_value_error(rc::string_too_long);
  StringValue out = work_stack_fill(static_cast<std::uint16_t>(total), 0xFF);
  if (string_value_code(out)) return out;
  char* write = const_cast<char*>(out.pointer);
  for (std::uint16_t i = 1; i < count && arguments; ++i) {
    if (i > 1) *write++ = ' ';
    if (!arguments[i]) continue;
    std::size_t size = std::strlen(arguments[i]);
    std::memcpy(write, arguments[i], size);
    write += size;
  }
  // The unsigned cast keeps bytes from 128 up from comparing as negative and being dropped.
  if (out.length && static_cast<unsigned char>(out.pointer[out.length - 1]) <= 13) --out.length;
  return work_stack_return(mark, out);
}

StringValue normalise_command_line(StringValue text) {
  if (string_value_code(text)) return text;
  StackMark mark = work_stack_mark();
  // Each step's result moves down to the mark, so that at most two copies are alive.
  StringValue line = work_stack_return(mark, text_collapse(text_trim(text, trim::both), ' ', true));
  // Must run before the " -" step, which would turn " --RUN" into " /-RUN".
  if (!string_value_code(line)) line = work_stack_return(mark, text_replace_all(line, sv(" --"), sv(" /"), true));
  if (!string_value_code(line)) line = work_stack_return(mark, text_replace_all(line, sv(" -"), sv(" /"), true));
  if (string_value_code(line)) work_stack_release(mark);
  return line;
}

ResultCode command_line_set(std::uint16_t count, StringValue text, const char* const* arguments) {
  StackMark mark = work_stack_mark();
  StringValue line = count == kCommandLineText ? text : join_arguments(count, arguments);
  line = normalise_command_line(line);
  ResultCode code = string_value_code(line);
  if (!code) code = env_write(env::settings, env::command_line, line);
  // Checked after the write, so a line with an unclosed quote is reported as an error but stays
  // stored.
  if (!code && has_unclosed_quote(line)) code = rc::bad_command_line;
  // The line may lie on the work stack, so the release waits until it has been stored and scanned.
  work_stack_release(mark);
  return code ? bad_command_line() : 0;
}

StringValue command_line() { return env_read(env::settings, env::command_line); }

StringValue option_name(std::uint16_t number) {
  if (number < 1 || number > kOptionCount) return StringValue{kOptionList, 0};
  return list_item(sv(kOptionList), ',', number);
}

StringValue command_line_option_by_name(StringValue name) {
  bool present = false;
  return lookup(command_line(), name, &present);
}

StringValue command_line_option(std::uint16_t number) {
  bool present = false;
  StringValue value = option_lookup(number, &present);
  // The present flag tells a bare "/HELP" from a missing one, as both have an empty value.
  if (present && value.length == 0 && number <= 1) return list_item(sv(kTruthWords), ',', 1);
  return value;
}

std::uint16_t command_line_option_position(std::uint16_t number, StringValue list) {
  StackMark mark = work_stack_mark();
  StringValue value = command_line_option(number);
  // An empty value skips the search, so it cannot match an empty list item.
  std::uint16_t position = value.length ? list_find(list, ',', value) : 0;
  work_stack_release(mark);
  return position;
}

std::uint16_t command_line_trace_flags() {
  StackMark mark = work_stack_mark();
  std::uint16_t flags = static_cast<std::uint16_t>(text_to_int(command_line_option(option::trace)));
  work_stack_release(mark);
  return static_cast<std::uint16_t>(flags | 1);
}
