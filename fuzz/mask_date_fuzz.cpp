// Masks, dates and times: «mask NUL value» through the mask formatter and its spec forms, and
// both halves as typed dates and times in every display kind.
#include <string>

#include "fuzz/fuzz_runtime.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/date_time.h"
#include "runtime/expr/mask_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string mask, value;
  fuzz_split(data, size, &mask, &value);
  if (mask.size() > 65535 || value.size() > 65535) return 0;
  fuzz_begin();
  StackMark mark = work_stack_mark();
  for (std::uint16_t option = 0; option < 4; ++option) {
    format_mask(sv(mask), sv(value), option);
    work_stack_release(mark);
  }
  StringValue spec = mask_from_spec(sv(mask));
  if (spec.pointer) format_mask(spec, sv(value), 0);
  work_stack_release(mark);
  mask_variable_decimals(sv(mask));
  work_stack_release(mark);
  for (const std::string* text : {&mask, &value}) {
    StringValue date = date_parse(sv(*text));
    if (date.pointer) {
      for (std::uint16_t kind = 0; kind <= 4; ++kind) date_format(date, kind);
      date_add(date, static_cast<std::int32_t>(value.size()) - 100, 1);
      date_part(date, 15);
    }
    work_stack_release(mark);
    time_format(time_parse(sv(*text)), 7);
    work_stack_release(mark);
  }
  fuzz_end();
  return 0;
}
