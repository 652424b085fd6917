/*
 * Forwards field access from expressions to one shared table of function pointers, g_access. Each
 * wrapper tests its own pointer, so a partly filled table works too; an absent function yields
 * kNoDataLayer, or 0 for the type.
 */
#include "runtime/expr/record_field_access.h"

namespace {
// What the expression layer answers for a field while no data layer is installed.
constexpr ResultCode kNoDataLayer = rc::file_out_of_bounds;

RecordFieldAccess g_access{};
}  // namespace

void record_field_access_install(const RecordFieldAccess* access) { g_access = access ? *access : RecordFieldAccess{}; }

const RecordFieldAccess& record_field_access() { return g_access; }

ResultCode record_field_resolve(StringValue reference, std::uint16_t* file, std::uint16_t* field) {
  *file = 0;
  *field = 0;
  // An error carried by the reference goes back unchanged, without asking the data layer; both
  // outputs are already 0.
  if (string_value_code(reference) != 0) return string_value_code(reference);
  return g_access.resolve ? g_access.resolve(reference, file, field) : kNoDataLayer;
}

char record_field_type(std::uint16_t file, std::uint16_t field) {
  return g_access.type ? g_access.type(file, field) : 0;
}

StringValue record_field_read(std::uint16_t file, std::uint16_t field) {
  return g_access.read ? g_access.read(file, field) : string_value_error(kNoDataLayer);
}

ResultCode record_field_write(StringValue reference, StringValue text) {
  return g_access.write ? g_access.write(reference, text) : kNoDataLayer;
}
