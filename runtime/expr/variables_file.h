#pragma once
// Saved settings files: one line of assignments «NAME=value» separated by ";".
#include "runtime/core/string_value.h"

// «NAME=value»: the value quoted for a text name, "0" for an empty value of any other name.
StringValue assignment_text(StringValue name, StringValue value);
// Writes the listed variables (items «NAME» or «NAME=expression») merged with the file's
// other assignments, through a temporary file renamed over the old one, then loads it.
ResultCode variables_save(StringValue file_name, StringValue names);
// Runs the file's lines joined with ";" (document folder when no folder is given);
// a missing or empty file gives 164 when must_exist, else 0.
ResultCode variables_load(StringValue file_name, bool must_exist);
