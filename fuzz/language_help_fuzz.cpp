// A language file ("QZ_LANG_ES.MSJ") loaded at the first message lookup and, behind a NUL, a
// help file whose pages are read as the help key reads them.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_runtime.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/about_help.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/language_file.h"
#include "runtime/startup/message_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string language, help;
  fuzz_split(data, size, &language, &help);
  fuzz_write_file("QZ_LANG_ES.MSJ", language);
  fuzz_write_file("TPHELP.HLP", help);
  fuzz_begin();
  std::string folder = fuzz_folder_windows();
  env_write(env::settings, env::docpath, sv(folder));
  env_write(env::settings, env::langmodule, sv("ES"));
  language_file_reset();
  StackMark mark = work_stack_mark();
  load_language_file();
  for (std::uint16_t n : {1, 2, 19, 23, 76, 117, 255, 1001, 9999}) {
    char number[8];
    std::snprintf(number, sizeof number, "%04u", n);
    message_text(sv(number));
    work_stack_release(mark);
  }
  std::string path = folder + "\\TPHELP.HLP";
  for (std::uint16_t page : {0, 1, 2, 7, 65535}) {
    StringValue caption, text;
    help_page_read(sv(path), page, &caption, &text);
    work_stack_release(mark);
  }
  language_file_reset();
  fuzz_end();
  return 0;
}
