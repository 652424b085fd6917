// Field definitions of forms (label:mask:target:initial:assignment items, " /" and the options)
// and the field lines of screen files, each line of the input parsed both ways.
#include <string>

#include "fuzz/fuzz_runtime.h"
#include "runtime/core/work_stack.h"
#include "runtime/screens/field_definition.h"
#include "runtime/screens/screen_file.h"

namespace {

FieldRecord g_records[64];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size > 65535 ? 65535 : size);
  fuzz_begin();
  StackMark mark = work_stack_mark();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    StringValue line = sv(std::string_view(text).substr(start, end - start));
    for (std::uint16_t flags : {std::uint16_t{0}, kSteppedLayout}) {
      std::uint16_t count = 0;
      parse_field_list(line, flags, g_records, 64, &count);
      work_stack_release(mark);
    }
    DefinitionParts parts = split_definition(line);
    (void)parts;
    screen_key(line);
    for (std::uint16_t n = 1; n <= 3; ++n) field_label(line, n);
    work_stack_release(mark);
    parse_screen_field_line(line, &g_records[0]);
    work_stack_release(mark);
    start = end + 1;
  }
  fuzz_end();
  return 0;
}
