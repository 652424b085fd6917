#pragma once
// «%NAME%» substitution of the path names and database settings.
#include "runtime/core/string_value.h"

// Every «%NAME%» replaced by its value (empty for an unknown name and for
// DATABASE_PASSW, which never goes into a path or text), until none is left.
StringValue expand_percent_names(StringValue text);
