/*
 * Reads a block of lines from a program file, joins them into one text with ":" between them and
 * pushes it on the env::aux stack, whose top is the current option text. Each successful load adds
 * one entry, which drop_parameter_block takes off again.
 */
#include "runtime/mant/option_stack.h"

#include <string>

#include "runtime/mant/program_file.h"
#include "runtime/startup/environment_store.h"

namespace {

struct JoinedLines {
  std::string text;
  bool started;  // a line was joined (it may have been empty)
  bool too_long;
};

bool join_line(StringValue text, void* context) {
  auto* joined = static_cast<JoinedLines*>(context);
  // The size is worked out with the separator before anything is added, so the text never passes
  // 0xFFFF characters; returning false reports that the line was not taken. The lines "A", "" and
  // "B" become "A::B".
  std::size_t size = joined->text.size() + (joined->started ? 1 : 0) + text.length;
  if (size > 0xFFFF) {
    joined->too_long = true;
    return false;
  }
  // Every line after the first is joined with ":", an empty one too, so item positions keep.
  if (joined->started) joined->text.push_back(':');
  joined->text.append(text.pointer, text.length);
  joined->started = true;
  return true;
}

}  // namespace

StringValue current_option_text() { return env_top(env::aux); }

ResultCode push_option_text(StringValue options) { return env_push(env::aux, options); }

std::uint16_t load_parameter_block(StringValue file, std::uint16_t format, std::uint16_t block) {
  JoinedLines joined{std::string(), false, false};
  std::uint16_t count = read_block_lines(file, format, block, join_line, &joined);
  // Nothing has been pushed at this point, so a caller that gets 0xFFFF from here has no entry to
  // drop.
  if (count == 0xFFFF || joined.too_long) return 0xFFFF;
  if (push_option_text(sv(joined.text)) != 0) return 0xFFFF;
  return count;
}

std::uint16_t load_parameter_block_or_empty(StringValue file, std::uint16_t format, std::uint16_t block) {
  std::uint16_t count = load_parameter_block(file, format, block);
  if (count != 0xFFFF) return count;
  // An empty entry stands in for the block that could not be loaded, so the caller can drop one
  // entry in either case. A result of 0 may therefore also mean a failed load.
  if (push_option_text(StringValue{"", 0}) != 0) return 0xFFFF;
  return 0;
}

ResultCode drop_parameter_block() { return env_pop(env::aux); }

std::uint16_t option_stack_depth() { return env_count(env::aux); }
