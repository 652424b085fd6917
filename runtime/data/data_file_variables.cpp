/*
 * Walks the dictionary's files and assigns each named one's number to a variable, building the
 * capitalised name on the work stack.
 */
#include "runtime/data/data_file_variables.h"

#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/expr/variables.h"

ResultCode register_data_file_variables() {
  std::uint16_t count = file_count();
  for (std::uint16_t file = 1; file <= count; ++file) {
    StackMark mark = work_stack_mark();
    StringValue name = file_logical_name(file);
    // A file without a logical name gets no variable and is no failure.
    ResultCode code = name.length ? work_stack_push(name) : 0;
    if (!code && name.length) {
      char* bytes = const_cast<char*>(work_stack_top().pointer);
      for (std::uint16_t i = 0; i < name.length; ++i) bytes[i] = ascii_upper(bytes[i]);
      code = variable_assign_integer(work_stack_top(), static_cast<std::int16_t>(file));
    }
    // Released before the code is tested, so a failure leaves nothing on the stack.
    work_stack_release(mark);
    if (code) return code;
  }
  return 0;
}
