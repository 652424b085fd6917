#pragma once
// The input channel of a program: the file channel whose number is in the
// system variable _INHND.
#include "runtime/core/string_value.h"

// The next line of the channel in _INHND when it is set and not at its end, else the empty text.
StringValue read_input_line();
