#include "runtime/startup/error_detail.h"

#include "runtime/core/work_stack.h"
#include "runtime/startup/environment_store.h"

namespace {
// The older detail kept in front of an appended text: while longer than the keep limit and
// holding a carriage return, cut just before its last one; a single long line keeps its start.
StringValue shortened_detail(StringValue detail) {
  while (detail.length > kErrorDetailKeep) {
    std::uint16_t last_cr = 0xFFFF;
    for (std::uint16_t i = 0; i < detail.length; ++i)
      if (detail.pointer[i] == '\r') last_cr = i;
    if (last_cr == 0xFFFF) return StringValue{detail.pointer, kErrorDetailKeep};
    detail.length = last_cr;
  }
  return detail;
}
}  // namespace

ResultCode report_error(ResultCode code, StringValue text, std::uint16_t append) {
  if (string_value_code(text)) return code;
  if (text.length > kErrorDetailMax) text.length = kErrorDetailMax;
  if (!append) {
    env_write(env::misc, env::error_detail, text);
    return code;
  }
  StackMark mark = work_stack_mark();
  StringValue older = shortened_detail(env_read(env::misc, env::error_detail));
  StringValue joined = text;
  if (older.length) {
    static const char kLineEnd[] = "\r\n";
    // Built on the work stack because the older detail lies inside the store being rewritten.
    if (work_stack_concat(older, StringValue{kLineEnd, 2}) == 0 &&
        work_stack_concat(work_stack_top(), text) == 0) {
      joined = work_stack_top();
    } else if (work_stack_push(older) == 0) {
      // No room for the whole text: keep the older detail rather than losing it.
      joined = work_stack_top();
    }
  }
  if (joined.length > kErrorDetailMax) joined.length = kErrorDetailMax;
  env_write(env::misc, env::error_detail, joined);
  work_stack_release(mark);
  return code;
}

StringValue error_detail_text() { return env_read(env::misc, env::error_detail); }

void error_detail_clear() {
  if (env_count(env::misc) > env::error_detail) env_write(env::misc, env::error_detail, StringValue{"", 0});
}
