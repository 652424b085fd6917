#pragma once
// The procedures that replace those of edit controls, push buttons and check
// boxes in runtime windows: keys become screen actions through the key map,
// focus changes are reported, check boxes toggle, and a barcode reader's
// input sequence is captured in edit controls.
#include <cstdint>

#include "platform/ui/ui_constants.h"

namespace control_type {
constexpr std::uint16_t edit = 1;
constexpr std::uint16_t push_button = 2;
constexpr std::uint16_t check_box = 3;
}  // namespace control_type

// Installs this layer's procedure for a control of a type (1 edit, 2 push button, 3 check box),
// remembering the type's previous procedure the first time. Nothing when _COMPAT has bit 512 or for
// another type.
void subclass_control(WindowHandle control, std::uint16_t type);
// Inverts the check mark; the text becomes empty when cleared, the display text of true when set.
void toggle_check_box(WindowHandle control);
// The procedures themselves (installed by subclass_control).
LResult edit_control_procedure(WindowHandle control, std::uint32_t message, WParam wparam, LParam lparam);
LResult push_button_procedure(WindowHandle control, std::uint32_t message, WParam wparam, LParam lparam);
LResult check_box_procedure(WindowHandle control, std::uint32_t message, WParam wparam, LParam lparam);
// Forgets the remembered procedures (the window system was restarted).
void reset_control_procedures();
