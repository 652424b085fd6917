// Device strings: the input's items become the switches of a file device in the private folder
// ("fuzz.txt /LP=...") and the text written through it; the channel is opened, written, moved,
// finished and closed as a document run does. Only switches made of letters, digits and "=,.+-"
// are kept, so the device always stays that file (a fuzzer running as root must never name a
// device node or a system file).
#include <unistd.h>

#include <string>

#include "fuzz/fuzz_runtime.h"
#include "runtime/core/work_stack.h"
#include "runtime/output/output_channel.h"
#include "runtime/startup/environment_store.h"

namespace {

bool switch_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '=' || c == ',' ||
         c == '.' || c == '+' || c == '-';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string switches, text;
  fuzz_split(data, size, &switches, &text);
  std::string device = "fuzz.txt";
  std::string item;
  for (char c : switches + " ") {
    if (switch_character(c)) {
      item += c;
    } else if (!item.empty()) {
      device += " /" + item;
      item.clear();
    }
  }
  if (device.size() > 1024 || text.size() > 65535) return 0;
  if (chdir(fuzz_folder().c_str()) != 0) fuzz_fail("the private folder cannot be entered");
  fuzz_begin();
  std::string windows = fuzz_folder_windows();
  env_write(env::settings, env::docpath, sv(windows));
  StackMark mark = work_stack_mark();
  std::string path = windows + "\\" + device;
  OutputChannel channel = open_channel(sv(path));
  write_channel(&channel, sv(text));
  move_to(&channel, 3, 10);
  write_channel_raw(&channel, sv(text.substr(0, 64)));
  finish_channel(&channel);
  close_channel(&channel);
  work_stack_release(mark);
  fuzz_end();
  return 0;
}
