/*
 * Picks the lines of one numbered block out of a text file and hands their text on, one line at a
 * time. read_block_lines opens the file through open_program_file, cuts each line with
 * block_line_parts and calls the given function for the lines whose number matches.
 * load_block_lines is the same loop with append_to_group as the function, so the texts end up in
 * an environment group. Each line's text is released from the work stack after the call, so a
 * function must copy what it wants to keep.
 */
#include "runtime/mant/program_file.h"

#include <cstring>

#include "runtime/core/work_stack.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/file_channel.h"
#include "runtime/startup/path_files.h"
#include "runtime/startup/path_text.h"

namespace {

struct LineFormat {
  std::uint16_t number_start;   // 0-based; number_length 0: no number
  std::uint16_t number_length;
  std::uint16_t text_start;     // 0-based
  bool drop_last;               // the last character is not part of the text
};

// The row index is the format number, and block_line_parts takes its upper limit from the table
// size, so rows must keep their order. Under format 2, "*07Hello;" gives block 7 and the text
// "Hello".
constexpr LineFormat kFormats[] = {
    {0, 0, 0, false},  // 0
    {0, 2, 3, false},  // 1
    {1, 2, 3, true},   // 2
    {0, 4, 5, false},  // 3
    {0, 2, 2, false},  // 4
    {0, 0, 0, false},  // 5
    {0, 5, 0, false},  // 6
};

bool has_folder_part(StringValue name) {
  for (std::uint16_t i = 0; i < name.length; ++i)
    if (name.pointer[i] == '\\' || name.pointer[i] == '/' || name.pointer[i] == ':') return true;
  return false;
}

struct GroupTarget {
  std::uint16_t group;
  bool failed;
};

// The false return ends the reading, but read_block_lines still returns a count then; the failed
// flag is what tells load_block_lines that a push went wrong.
bool append_to_group(StringValue text, void* context) {
  auto* target = static_cast<GroupTarget*>(context);
  if (env_push(target->group, text) != 0) {
    target->failed = true;
    return false;
  }
  return true;
}

}  // namespace

bool block_line_parts(StringValue line, std::uint16_t format, std::uint16_t* block, StringValue* text) {
  if (line.pointer == nullptr || format >= sizeof kFormats / sizeof kFormats[0]) return false;
  const LineFormat& f = kFormats[format];
  std::uint32_t number = 0;
  for (std::uint16_t i = 0; i < f.number_length; ++i) {
    std::uint16_t at = static_cast<std::uint16_t>(f.number_start + i);
    // Positions past the end of a short line read as blanks, and a blank counts as 0 wherever it
    // stands: under format 1, " 7 x" is block 7 but "7 x" is block 70, and an empty line is block
    // 0.
    char c = at < line.length ? line.pointer[at] : ' ';
    if (c == ' ') c = '0';
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  *block = static_cast<std::uint16_t>(number);
  // Clamped to the line's end, so a line shorter than its text column gives an empty text instead
  // of a length that wraps around.
  std::uint16_t start = f.text_start < line.length ? f.text_start : line.length;
  std::uint16_t length = static_cast<std::uint16_t>(line.length - start);
  if (f.drop_last && length > 0) --length;
  *text = StringValue{line.pointer + start, length};
  return true;
}

StringValue program_file_name(StringValue name, std::uint16_t type) {
  StackMark mark = work_stack_mark();
  StringValue file = file_type_name(name, type);
  if (file.pointer == nullptr) return file;
  StringValue found = find_in_folders(env_read(env::settings, env::docpath), file);
  if (found.pointer && found.length) return work_stack_return(mark, found);
  return work_stack_return(mark, file);
}

std::uint16_t open_program_file(StringValue name) {
  if (name.pointer == nullptr || name.length == 0) return 0xFFFF;
  std::uint16_t channel = file_open(name, file_mode::read_only | file_mode::quiet);
  if (channel < kFileChannelCount) return channel;
  // Only a bare name is looked up in the document folders; one with a folder or drive part has to
  // open exactly as given.
  if (has_folder_part(name)) return 0xFFFF;
  StackMark mark = work_stack_mark();
  StringValue found = find_in_folders(env_read(env::settings, env::docpath), name);
  channel = 0xFFFF;
  if (found.pointer && found.length) {
    channel = file_open(found, file_mode::read_only | file_mode::quiet);
    if (channel >= kFileChannelCount) channel = 0xFFFF;
  }
  work_stack_release(mark);
  return channel;
}

std::uint16_t read_block_lines(StringValue file, std::uint16_t format, std::uint16_t block, BlockLineFunction function,
                               void* context) {
  StackMark mark = work_stack_mark();
  // The name may lie in the store, which the function may change.
  if (work_stack_push(file) != 0) return 0xFFFF;
  std::uint16_t channel = open_program_file(work_stack_top());
  if (channel == 0xFFFF) {
    work_stack_release(mark);
    return 0xFFFF;
  }
  std::uint16_t count = 0;
  // Taken above the copied file name, so releasing to it after each line frees that line and
  // whatever the function left there, but keeps the name.
  StackMark line_mark = work_stack_mark();
  for (;;) {
    StringValue line = file_read_line_value(channel);
    if (line.pointer == nullptr) break;
    std::uint16_t number = 0;
    StringValue text;
    bool keep_going = true;
    if (block_line_parts(line, format, &number, &text) && number == block) {
      // Counted before the call, so the line on which the function stops is included.
      ++count;
      keep_going = function(text, context);
    }
    work_stack_release(line_mark);
    if (!keep_going) break;
  }
  file_close(channel);
  work_stack_release(mark);
  return count == 0 ? 0xFFFF : count;
}

std::uint16_t load_block_lines(StringValue file, std::uint16_t format, std::uint16_t block, std::uint16_t group) {
  GroupTarget target{group, false};
  std::uint16_t count = read_block_lines(file, format, block, append_to_group, &target);
  // Texts pushed before a failure stay in the group; only the result changes to 0xFFFF.
  return target.failed ? 0xFFFF : count;
}
