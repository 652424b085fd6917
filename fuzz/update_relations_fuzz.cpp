// A relation-update file ("TPRELUP.DAT") read for the files of a small dictionary, and the
// statements selected for a store.
#include <string>

#include "fuzz/fuzz_runtime.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/dictionary_load.h"
#include "runtime/data/update_relations.h"
#include "runtime/startup/environment_store.h"

namespace {

// The lines go to the dictionary loader in this order, one call each. The "31" line follows the
// fields of the first heading, and the "62" line comes last, under the second.
const char* const kLines[] = {"00**01ARTICULOS", "00       004 ACODE", "00       006 NSTOCK", "31<0001004>",
                              "00**01MOVS",      "00       004 ADOC",  "00       004 ACODE",  "00       004 NQTY",
                              "62 :1R1K1=CODE{movs}"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_write_file("TPRELUP.DAT", data, size);
  fuzz_begin();
  std::string folder = fuzz_folder_windows();
  env_write(env::settings, env::docpath, sv(folder));
  env_write(env::settings, env::apname, sv("TP0001"));
  // One process runs many inputs, so the dictionary and the relations are emptied before loading
  // as well as at the end; otherwise one input could change the result of the next.
  dictionary_reset();
  update_relations_forget();
  DictionaryLoadState state{0, 0, 0, sv("")};
  // All lines share one load state, and the keys are completed only after the last line.
  for (const char* line : kLines) dictionary_load_line(sv(line), &state);
  dictionary_complete_keys();
  StackMark mark = work_stack_mark();
  // File numbers start at 1, so the upper bound is inclusive.
  for (std::uint16_t file = 1; file <= file_count(); ++file) {
    load_update_relations(file, sv(""));
    for (const char* selector : {"", "1", "1,2,3", "99"}) {
      select_update_statements(file, sv(selector));
      // Releasing to the mark after each call keeps results from piling up on the work stack
      // across the loops.
      work_stack_release(mark);
    }
    update_selector(sv("2"), 0);
    work_stack_release(mark);
  }
  update_relations_forget();
  dictionary_reset();
  fuzz_end();
  return 0;
}
