#pragma once
// Scanner input for screens: a bar-code scanner on a serial port (or a reader
// typing into the keyboard) feeds codes into the current screen, and the
// scanner rules of the screen's block (SCANWIN$, SCANSET$ per field) apply a
// code to the focused field.
//
// State: _SERIAL holds the open port's number plus 0x100 (0 when none); _SCAN$
// the last code. The port is a serial-port slot whose polling notifications go
// to the screen's window (action 23 with the slot). A code longer than 20
// characters, or an empty one, is ignored.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

constexpr std::uint16_t kScanGroup = 30;      // environment group of codes typed by a reader
constexpr std::uint16_t kMaxScanCode = 20;
constexpr std::uint16_t kSerialOpenBit = 0x100;

// When CHKSCAN is true and the screen's block has a SCANDEF$: opens the port and starts its notifications
// on the top window (the screen's); 172 with the definition as detail when it cannot be opened; 0 otherwise.
ResultCode scanner_start();
// Closes the open scanner port, if any; _SERIAL becomes 0.
void scanner_stop();
// A code from the port (port number), or with -1 the last code pushed on group 30 (copied, then popped),
// applied when it has 1 to 20 characters. 0 or the code of the rules.
ResultCode scanner_input(std::int16_t port);
// Stores the code in _SCAN$ and applies the focused field's rules; a result above 121 is shown.
ResultCode apply_scanned_code(StringValue code);
