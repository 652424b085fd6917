/*
 * Ends the process on a zero condition: the box comes first, then the record, and abort follows
 * whatever append_log_record returned; a null name shows as empty text.
 */
#include "runtime/expr/assertions.h"

#include <cstdlib>

#include "platform/ui/ui_constants.h"
#include "runtime/core/string_value.h"
#include "runtime/expr/app_log.h"
#include "runtime/startup/message_box.h"

const char kAssertionLog[] = "assertions.log";

void assert_check(std::uint32_t condition, const char* name) {
  if (condition != 0) return;
  const char* text = name ? name : "";
  message_box_show(sv(text), sv("Assertion Fail"), mb::icon_stop, false);
  append_log_record(sv(text), sv(kAssertionLog));
  std::abort();
}
