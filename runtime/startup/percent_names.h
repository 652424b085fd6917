#pragma once
// «%NAME%» substitution of the path names and database settings.
#include "runtime/core/string_value.h"

// Every «%NAME%» replaced by its value (empty for an unknown name), until none is left.
StringValue expand_percent_names(StringValue text);
