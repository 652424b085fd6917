// The list of raw device code variables: one process-wide text set by the application at start
// (empty until then, so every field is text).
#include "runtime/output/raw_codes.h"

#include <string>

#include "runtime/core/delimited_list.h"

namespace {
std::string g_names;
}  // namespace

void set_raw_code_variables(StringValue names) { g_names.assign(sv_view(names)); }

bool is_raw_code_variable(StringValue expression) {
  if (g_names.empty() || !expression.pointer || !expression.length) return false;
  return list_find(sv(g_names), ',', expression) != 0;
}
