#pragma once
// The end of the devices that outlive a document: serial ports with their
// timers, the graphics printer's document, and the print jobs still open.

// Closes every serial port (and its timer), throws away an unfinished graphics document and
// cancels unfinished print jobs. Call while the window system and gfx are still up.
void output_devices_reset();
