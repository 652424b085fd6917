// The command line: the process's arguments (the input cut at NULs) joined and normalised as
// the runtime takes them, then every option looked up by number and by name.
#include <string>
#include <vector>

#include "fuzz/fuzz_runtime.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/process_arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"tallyra"};
  std::string rest(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= rest.size() && words.size() < 64) {
    std::size_t end = rest.find('\0', start);
    if (end == std::string::npos) end = rest.size();
    words.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  fuzz_begin();
  StackMark mark = work_stack_mark();
  StringValue line = process_command_line(static_cast<int>(argv.size()), argv.data());
  if (line.pointer && command_line_set(kCommandLineText, line, nullptr) < 128) {
    for (std::uint16_t number = 0; number <= 20; ++number) {
      command_line_option(number);
      command_line_option_position(number, sv("A,B,YES"));
      StringValue name = option_name(number);
      if (name.length) command_line_option_by_name(name);
    }
    command_line_trace_flags();
  }
  work_stack_release(mark);
  join_arguments(static_cast<std::uint16_t>(argv.size()), argv.data());
  work_stack_release(mark);
  fuzz_end();
  return 0;
}
