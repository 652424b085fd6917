#pragma once
// The termios record of a line setting, apart from the port so that it can be
// checked on its own (a pseudo-terminal keeps neither data bits nor parity).
// Only platform/serial and its tests include this.
#include <termios.h>

#include "platform/serial/serial.h"

// Changes the record (the port's current one) to the line: speed, data bits, parity with parity
// checking, stop bits; raw bytes both ways, no flow control of any kind, the receiver on, modem
// lines ignored, reads returning at once. False when a setting has no termios form (the record may
// be partly changed).
bool serial_line_termios(const SerialLine& line, termios* record);
