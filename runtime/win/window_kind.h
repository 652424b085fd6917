#pragma once
// The twelve window kinds (0..11), their styles and class names.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/string_value.h"

namespace window_style {
// A: caption, close box and minimise box.
constexpr std::uint32_t program = ws::caption | ws::sys_menu | ws::minimize_box;
// B: a pop-up with caption and close box and the modal-frame bit (the runtime's modal flag).
constexpr std::uint32_t dialog = ws::popup | ws::caption | ws::sys_menu | ws::modal_frame;
// Kind 11, the application's main window.
constexpr std::uint32_t main = ws::overlapped;
}  // namespace window_style

namespace window_kind {
constexpr std::uint16_t mant = 2;
constexpr std::uint16_t mant_dialog = 3;
constexpr std::uint16_t dialog = 5;
constexpr std::uint16_t main = 11;
constexpr std::uint16_t count = 12;
}  // namespace window_kind

// The names of the kinds: item kind + 1 (kinds 0 and 8 to 11 have an empty name).
extern const char kWindowKindNames[];  // ",LnMant,Mant,MantDlg,Grid,Dialogx,DevSel,Progress"

// The style of a kind; 0xFFFFFFFF for an invalid kind (12 or more).
std::uint32_t window_kind_style(std::uint16_t kind);
// Class name: the kind's name followed by the application name (first ':' item of entry 0, 2), or the
// title when that is empty; {null, 163} when both are empty or the kind is invalid. Work-stack text.
StringValue window_class_name(std::uint16_t kind, StringValue title);
