/*
 * Splits one environment entry at its first zero byte into number and truth settings before it and
 * date settings after it, and picks single items from either half. Until the environment is ready,
 * or when a part is absent, built-in texts stand in. Items are quoted comma lists, so a caller may
 * split an unquoted item again with list_item.
 */
#include "runtime/expr/locale_format.h"

#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/startup/environment_store.h"

const char kMachineLocaleFormat[] = ".,'0123456789.-D',' NY','  ,NO,YES'";

namespace {

// Used for dates when the locale gives no month names (before start-up sets them).
const char kFallbackMonths[] =
    "January,February,March,April,May,June,July,August,September,October,November,December";
const char kFallbackLongPattern[] = "[D] [M] [Y]";

StringValue locale_entry() { return env_ready() ? env_read(env::settings, env::locale) : sv(""); }

}  // namespace

StringValue locale_format() {
  StringValue entry = locale_entry();
  const void* zero = entry.length ? std::memchr(entry.pointer, 0, entry.length) : nullptr;
  std::uint16_t length = zero ? static_cast<std::uint16_t>(static_cast<const char*>(zero) - entry.pointer) : entry.length;
  // The two separators are read by index and locale_item subtracts 2 from the length, so a shorter
  // text must never leave this function.
  if (length < 2) return sv(kMachineLocaleFormat);
  return StringValue{entry.pointer, length};
}

StringValue locale_dates() {
  StringValue entry = locale_entry();
  const void* zero = entry.length ? std::memchr(entry.pointer, 0, entry.length) : nullptr;
  if (!zero) return sv("");
  std::uint16_t start = static_cast<std::uint16_t>(static_cast<const char*>(zero) - entry.pointer + 1);
  return StringValue{entry.pointer + start, static_cast<std::uint16_t>(entry.length - start)};
}

char locale_decimal_separator() { return locale_format().pointer[0]; }

char locale_thousands_separator() { return locale_format().pointer[1]; }

StringValue locale_item(std::uint16_t n) {
  StringValue format = locale_format();
  // The first item starts right after the two separators, with no comma between.
  StringValue items{format.pointer + 2, static_cast<std::uint16_t>(format.length - 2)};
  return text_unquote(list_item(items, ',', n));
}

StringValue locale_month_name(std::uint16_t month) {
  if (month < 1 || month > 12) return sv("");
  StringValue names = text_unquote(list_item(locale_dates(), ',', 1));
  // The fallback replaces the whole list of names, not a single missing month.
  if (!names.length) names = sv(kFallbackMonths);
  return text_trim(list_item(names, ',', month), trim::both);
}

StringValue locale_long_date_pattern() {
  StringValue pattern = text_unquote(list_item(locale_dates(), ',', 2));
  return pattern.length ? pattern : sv(kFallbackLongPattern);
}
