#pragma once
// Serial ports for printers and scanners: up to four open at a time, opened
// from a device string "COMn:baud,data bits,parity,stop bits", written for the
// output channels, polled every 350 ms by a window timer that posts
// kSerialDataMessage (slot, waiting bytes) to the window registered for the
// slot, and read as scanned codes. The slot number (0..3) is the port's
// handle everywhere (the channel handle of a serial output channel).
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/string_value.h"

// Number of ports open at a time.
constexpr std::uint16_t kSerialSlots = 4;
// Posted to the registered window when bytes wait: wparam the slot, lparam the count waiting.
constexpr std::uint32_t kSerialDataMessage = 35040;
// The polling interval of an open slot's timer, in milliseconds.
constexpr std::uint32_t kSerialPollMs = 350;

// Opens the port of a device string: the device of "COMn:" is the text variable COMn$ when it is
// set, else /dev/ttyS(n-1). Returns the slot (0..3); 0xFFFF without ":" or settings, with no slot
// free, or when the line settings are refused. A port that cannot be opened records error 171
// (DEVICETIMEOUT) with the port name and returns 171. overlapped is accepted for the caller's sake:
// every port is non-blocking.
std::uint16_t open_serial_port(StringValue device_string, bool overlapped);
// Closes the port and stops the slot's timer; a slot not open is ignored.
void close_serial_port(std::uint16_t slot);
// Writes every byte: 0; 172 (DEVICEIOERROR) when the line has no room for 100 ms; 0xFFFF on any
// other failure or a slot not open.
ResultCode write_serial(std::uint16_t slot, StringValue bytes);
// Reads up to count bytes (384 when count is -1) without waiting: 0 with the bytes as the new top
// of the work stack, or -1 when nothing arrived, when a fixed count was asked and fewer bytes came,
// or for a slot not open.
std::int16_t read_serial(std::uint16_t slot, std::int16_t count);
// Reads one scanned code: what arrives until 5 ms pass without more bytes (the empty text when
// nothing has arrived). The text is on the work stack.
StringValue read_scanned_code(std::uint16_t slot);
// Starts the slot's 350 ms polling timer, its notifications going to window: 0, or 0xFFFF for a
// slot that is not open.
ResultCode start_serial_notifications(WindowHandle window, std::uint16_t slot);
// The polling step of one slot (what the timer runs): posts kSerialDataMessage when bytes wait and
// the line reports no error. Exposed for tests.
void poll_serial_port(std::uint16_t slot);
// Closes every port (runtime shutdown, tests).
void serial_ports_reset();
