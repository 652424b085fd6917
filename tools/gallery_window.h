#pragma once
// The gallery window: what the runtime's window layer can do, on one screen.
// The till's function and numeric pads laid out and painted as the till does,
// an edit field, a check box, a list box, and buttons that open a message box
// of each kind, the choice pop-up with buttons and with a list box, the pop-up
// menu and the message pop-up.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/ui/ui_constants.h"

// Control ids of the gallery.
namespace gallery_id {
constexpr std::uint16_t edit = 2001;
constexpr std::uint16_t check_box = 2002;
constexpr std::uint16_t list_box = 2003;
constexpr std::uint16_t first_function_key = 3000;
constexpr std::uint16_t first_numeric_key = 3600;
constexpr std::uint16_t first_demo = 3650;
}  // namespace gallery_id

constexpr char kGalleryTitle[] = "Tallyra gallery";
constexpr char kFunctionKeys[] = "/#8, <<, >>,nul,pg-,pg+,OFF,adm,prn,cta";
constexpr char kNumericKeys[] = "/#9,7,8,9,4,5,6,1,2,3,0,<<,C";
// The till's colour list: colour index i is item i + 1.
constexpr char kColourList[] = "#FFFFFF,#0000FF,#00FF00,#FF0000,#FFFF00,#E0E0FF,#E0FFE0,#E0A0A0,#C0C0C0,#FFE0E0,#000000";

// The Windows colour of a colour index of the list; -1 (as 0xFFFFFFFF) for none.
std::uint32_t gallery_colour(std::int16_t index);
// Creates the gallery's main window (kind 11) with its form and controls; 0 on failure.
WindowHandle gallery_open();
// Writes the screen rectangles of the gallery's controls and its close box, one per line.
void gallery_print_layout(WindowHandle window, std::FILE* out);
// The edit field's text when the gallery was closed.
std::string gallery_last_edit_text();
