// Statements of the expression language, as configuration files, forms and templates hand them
// over: every entry point of the evaluator on the same text, then the text once more on a work
// stack filled up to a few hundred bytes (as many as the input's length picks), once with the
// statement cache off and once, in a fresh runtime, with it on (compiled by the first entry
// point, whose statements run by their programs from then on: the later entry points and the
// full stack, where a program that does not fit leaves its statement to the scan). Both runs
// must give the same results, codes, error records and variables; texts that read the clock or
// hold pool addresses (TIME$, FN$DATE, SORT$ handles) are only run, not compared.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz_runtime.h"
#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/statement_cache.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"

namespace {

void append(std::string* out, StringValue value) {
  if (!value.pointer) {
    *out += "<error " + std::to_string(value.length) + ">";
    return;
  }
  out->append(value.pointer, value.length);
  *out += '\n';
}

void append_error(std::string* out) {
  *out += "error " + std::to_string(last_error()) + " ";
  append(out, error_detail_text());
}

// Takes the free room of the work stack down to room bytes (or as far as its entries go).
void fill_work_stack(std::uint32_t room) {
  while (work_stack_available() > room) {
    const std::uint32_t rest = work_stack_available() - room;
    if (work_stack_alloc(static_cast<std::uint16_t>(rest > 60000 ? 60000 : rest), 0xFF) != 0) return;
  }
}

// The four entry points on the text, the text on a nearly full work stack, then the variables
// and the store.
std::string run(StringValue text) {
  std::string out;
  StackMark mark = work_stack_mark();
  const ResultCode code = expression_evaluate(text);
  out += "evaluate " + std::to_string(code) + " ";
  if (code < 128) append(&out, work_stack_top());
  append_error(&out);
  work_stack_release(mark);
  append(&out, expression_text(text));
  append_error(&out);
  work_stack_release(mark);
  out += "condition " + std::to_string(expression_condition(text)) + " ";
  append_error(&out);
  work_stack_release(mark);
  out += "execute " + std::to_string(expression_execute(text)) + " ";
  append_error(&out);
  work_stack_release(mark);
  fill_work_stack(64 + text.length * 37 % 960);
  const ResultCode full = expression_evaluate(text);
  out += "full stack " + std::to_string(full) + " ";
  if (full < 128) append(&out, work_stack_top());
  append_error(&out);
  work_stack_release(mark);
  for (std::uint16_t group = 0; group < env::group_count; ++group) {
    for (std::uint16_t entry = 0; entry < env_count(group); ++entry) append(&out, env_read(group, entry));
  }
  for (std::uint16_t i = 0; i < variable_count(var_list::integers); ++i) out += std::to_string(state_word_get(i)) + ",";
  for (std::uint16_t i = 0; i < variable_count(var_list::numbers); ++i) out += std::to_string(number_variable_get(i)) + ",";
  return out;
}

bool comparable(StringValue text) {
  std::string upper(text.pointer, text.length);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  return upper.find("TIME") == std::string::npos && upper.find("DATE") == std::string::npos &&
         upper.find("SORT") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StringValue text = fuzz_text(data, size);
  fuzz_begin();
  statement_cache_set_enabled(false);
  const std::string fresh = run(text);
  fuzz_end();
  fuzz_begin();
  statement_cache_set_enabled(true);
  const std::string cached = run(text);
  fuzz_end();
  if (comparable(text) && fresh != cached) {
    std::fprintf(stderr, "fresh:\n%s\ncached:\n%s\n", fresh.c_str(), cached.c_str());
    fuzz_fail("a compiled statement gave another result than a fresh scan");
  }
  return 0;
}
