// The printer table ("QZPRNP00.DAT"): its 96-byte records loaded as the output channels load
// them, then every control code of every printer looked up.
#include <unistd.h>

#include <string>

#include "fuzz/fuzz_runtime.h"
#include "runtime/core/work_stack.h"
#include "runtime/output/printer_table.h"
#include "runtime/startup/environment_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_write_file("QZPRNP00.DAT", data, size);
  // The table is looked for in the current folder first.
  if (chdir(fuzz_folder().c_str()) != 0) fuzz_fail("the private folder cannot be entered");
  fuzz_begin();
  std::string folder = fuzz_folder_windows();
  env_write(env::settings, env::docpath, sv(folder));
  StackMark mark = work_stack_mark();
  printer_table_load();
  for (std::uint16_t printer = 0; printer < 6; ++printer)
    for (std::uint16_t code = 0; code < 12; ++code) {
      printer_code(code, printer);
      work_stack_release(mark);
    }
  for (const char* c = kPrinterControlCharacters; *c; ++c) printer_control_index(*c);
  fuzz_end();
  return 0;
}
