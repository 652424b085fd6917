#include "runtime/screens/screen_fields_access.h"

#include "runtime/core/hook_table.h"

StringValue screen_field_resolver(StringValue, std::uint16_t) { return string_value_error(rc::data_error); }

void screens_install() { hook_set_as(screen_field_resolver, hook::variable_resolver); }
