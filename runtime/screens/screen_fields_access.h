#pragma once
// What the forms layer installs in the layers below at start: the screen-field name resolver of hook
// slot 0 (screen variables of the current screen read and written by name in expressions), the grid's
// access to the screen fields, and the option text of the current screen for screen parameters.
#include <cstdint>

#include "runtime/core/string_value.h"

// The resolver of hook slot 0: mode 1 pushes nothing and answers field's text, mode 5 sets the field from
// the work stack's top; {null, 163} for a name that is no screen variable of the current screen.
StringValue screen_field_resolver(StringValue name, std::uint16_t mode);
// Installs the resolver in hook slot 0, the grid's screen access and the screen options function.
void screens_install();
