/*
 * Keeps one process-wide error record, which record_error fills and last_error packs into 32 bits.
 * The name functions turn numbers into list texts, with a fallback where the list gives null.
 */
#include "runtime/core/last_error.h"

#include "runtime/core/result_names.h"

namespace {
struct LastErrorRecord {
  ResultCode code;
  std::uint16_t origin;
};
LastErrorRecord g_last_error{0, 0};
}  // namespace

ResultCode record_error(std::uint16_t flag, std::uint16_t origin, ResultCode code, ResultCode result) {
  if (flag == 0) return 0;
  // Flag 2 stores even code 0, which empties the record so that the next error of 128 or more is
  // kept.
  if ((g_last_error.code == 0 && code >= 128) || flag == 2) g_last_error = {code, origin};
  return result;
}

std::uint32_t last_error() {
  return static_cast<std::uint32_t>(g_last_error.code) | (static_cast<std::uint32_t>(g_last_error.origin) << 16);
}

StringValue error_or_value(std::uint16_t flag, std::uint16_t origin, ResultCode code, StringValue value) {
  if (record_error(flag, origin, code, code)) return string_value_error(code);
  return value;
}

const char* error_origin_name(std::uint16_t origin) {
  const char* name = result_list_item(kErrorOriginList, origin);
  return name ? name : "";
}

const char* result_code_name(ResultCode code) {
  // Item 1 belongs to code 122, so 145 reads item 24.
  const char* name = code >= 122 ? result_list_item(kErrorNameList, code - 121) : nullptr;
  return name ? name : "Indefinido";
}
