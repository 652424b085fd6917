// Statements of the expression language, as configuration files, forms and templates hand them
// over: every entry point of the evaluator on the same text.
#include "fuzz/fuzz_runtime.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_begin();
  StringValue text = fuzz_text(data, size);
  StackMark mark = work_stack_mark();
  expression_evaluate(text);
  work_stack_release(mark);
  expression_text(text);
  work_stack_release(mark);
  expression_condition(text);
  work_stack_release(mark);
  expression_execute(text);
  fuzz_end();
  return 0;
}
