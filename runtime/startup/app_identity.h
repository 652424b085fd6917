#pragma once
// The application's identity in the environment store: its name (0, 2),
// description (0, 3) and the two-letter application prefix.
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Stores in (0, 2) the APNAME option (else identifier), keeping ":" and the old entry's second ":"-item.
ResultCode store_application_name(StringValue identifier);
// Stores a non-empty description in (0, 3); an empty one changes nothing.
ResultCode store_application_description(StringValue description);
// The first ":"-item of (0, 2) (points into the store).
StringValue application_name();
// Its first two characters ("TP" for "TP0001"; shorter when the name is); points into the store.
StringValue application_prefix();
