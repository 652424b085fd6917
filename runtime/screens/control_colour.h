#pragma once
// Control colours: the colour index of a control, kept in the colour table of
// the screen record of the form that owns its window.
#include <cstdint>

#include "platform/ui/ui_constants.h"

// Colour -1: the stored colour of the control, or -1. Otherwise stores the pair (the control's entry,
// else the first free one) and returns the colour; -1 when there is no entry left or no screen record.
// The form is the window's form tag, or the current form while the window has none.
std::int16_t register_control_colour(WindowHandle window, std::uint16_t control_id, std::int16_t colour);
