// A dictionary file ("TPDICC.DAT") and, behind a NUL, its relations file ("TPREL.DAT"), loaded
// as the runtime loads them at start; every table is then read back.
#include <string>

#include "fuzz/fuzz_runtime.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/dictionary_load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string dictionary, relations;
  fuzz_split(data, size, &dictionary, &relations);
  fuzz_write_file("TPDICC.DAT", dictionary);
  fuzz_write_file("TPREL.DAT", relations);
  fuzz_begin();
  std::string folder = fuzz_folder_windows();
  dictionary_reset();
  load_dictionary(sv(folder), sv("TP"), sv(folder));
  StackMark mark = work_stack_mark();
  for (std::uint16_t file = 1; file <= file_count(); ++file) {
    record_length(file);
    for (std::uint16_t key = 1; key <= key_count(file); ++key) key_length(file, key);
    file_logical_name(file);
    file_relation_texts(file);
    for (std::uint16_t field = 1; field_definition(file, field); ++field) field_name(file, field);
    data_file_path(file, 0);
    work_stack_release(mark);
  }
  dictionary_reset();
  fuzz_end();
  return 0;
}
