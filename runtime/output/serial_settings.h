#pragma once
// The line settings of a serial device string: "COMn:" followed by baud rate,
// data bits, parity letter and stop bits, separated by commas.
#include <cstdint>

#include "platform/serial/serial.h"
#include "runtime/core/string_value.h"

struct SerialDeviceSpec {
  std::uint16_t port;  // n of "COMn:" (the character after "COM" as a digit), 0 when not a digit
  SerialLine line;
};

// Parses a device string: 0 and the settings record; 0xFFFF without ":" or with nothing after it. The baud rate
// is a 16-bit number, data bits the first character's digit value, parity the first character in
// capitals looked up in "EMNOS" (another letter is refused: 0xFFFF), stop bits 2 when the item starts
// with "2", else 1.
ResultCode serial_device_spec(StringValue device_string, SerialDeviceSpec* spec);
