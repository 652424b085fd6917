// A program file ("PPN") read block by block in every line format, and the screen font file
// ("QZFONT.PPN") that start-up reads as block 0.
#include <string>

#include "fuzz/fuzz_runtime.h"
#include "runtime/core/work_stack.h"
#include "runtime/mant/font_file.h"
#include "runtime/mant/program_file.h"
#include "runtime/startup/environment_store.h"

namespace {

bool count_line(StringValue text, void* context) {
  *static_cast<std::uint32_t*>(context) += text.length;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_write_file("FUZZ.PPN", data, size);
  fuzz_write_file("QZFONT.PPN", data, size);
  fuzz_begin();
  std::string folder = fuzz_folder_windows();
  env_write(env::settings, env::docpath, sv(folder));
  std::string path = folder + "\\FUZZ.PPN";
  StackMark mark = work_stack_mark();
  std::uint32_t bytes = 0;
  for (std::uint16_t format = 0; format <= 6; ++format) {
    for (std::uint16_t block : {0, 1, 2, 10, 99}) {
      read_block_lines(sv(path), format, block, count_line, &bytes);
      work_stack_release(mark);
    }
  }
  load_block_lines(sv(path), 1, 1, 37);
  work_stack_release(mark);
  load_font_file();
  work_stack_release(mark);
  fuzz_end();
  return 0;
}
