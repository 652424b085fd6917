/*
 * Reads one line from the channel numbered by a system variable, checking the signed range before
 * the cast and end of file before the read.
 */
#include "runtime/expr/input_line.h"

#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/file_channel.h"

StringValue read_input_line() {
  std::int16_t value = state_word_get(sysvar::in_hnd);
  if (value <= 0 || value >= kFileChannelCount) return sv("");
  std::uint16_t channel = static_cast<std::uint16_t>(value);
  if (!file_channel_is_open(channel) || file_at_end(channel)) return sv("");
  return file_read_line_value(channel);
}
