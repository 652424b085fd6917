// A configuration or saved settings file: its lines run as statements when it is loaded, and the
// listed names are written back merged with its other assignments.
#include <string>

#include "fuzz/fuzz_runtime.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/variables_file.h"
#include "runtime/startup/environment_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_write_file("TPCLCUSR.DAT", data, size);
  fuzz_begin();
  std::string folder = fuzz_folder_windows();
  env_write(env::settings, env::docpath, sv(folder));
  StackMark mark = work_stack_mark();
  std::string path = folder + "\\TPCLCUSR.DAT";
  variables_load(sv(path), true);
  work_stack_release(mark);
  variables_save(sv(path), sv("NOM$,PRECIO#,N%=2"));
  work_stack_release(mark);
  fuzz_end();
  return 0;
}
