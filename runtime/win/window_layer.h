#pragma once
// Start and end of the window layer's process-wide state: the window stack,
// the grids, the fixed screen size, the font stack, the keyboard flags, the
// remembered control procedures, and the fonts and pictures held for controls.
#include <cstdint>

// Releases what the window layer holds and returns every table to its start-up state (call before the
// window system is shut down; the form and screen tables go too).
void window_layer_reset();
