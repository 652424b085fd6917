#include "runtime/startup/error_detail.h"

#include <cstring>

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
  // Joined in a buffer of its own: the older detail lies inside the store being rewritten, and
  // reporting must still work when the work stack is full.
  static char joined[kErrorDetailMax];
  StringValue older = shortened_detail(env_read(env::misc, env::error_detail));
  std::uint16_t used = older.length;
  if (used) std::memcpy(joined, older.pointer, used);
  if (used) {
    joined[used++] = '\r';
    joined[used++] = '\n';
  }
  std::uint16_t room = static_cast<std::uint16_t>(kErrorDetailMax - used);
  std::uint16_t take = text.length < room ? text.length : room;
  if (take) std::memcpy(joined + used, text.pointer, take);
  used = static_cast<std::uint16_t>(used + take);
  env_write(env::misc, env::error_detail, StringValue{joined, used});
  return code;
}

StringValue error_detail_text() { return env_read(env::misc, env::error_detail); }

void error_detail_clear() {
  if (env_count(env::misc) > env::error_detail) env_write(env::misc, env::error_detail, StringValue{"", 0});
}
