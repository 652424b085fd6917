#pragma once
// platform/serial: serial lines on termios, never blocking.
//
// A port is opened read-write, exclusive, without becoming the controlling
// terminal and without waiting for the modem lines; reads return at once with
// what has arrived; writes wait for room only as long as the caller allows.
// Ports are small integer handles (0 = none). Nothing here keeps a timer: the
// caller polls serial_status from its own timer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using SerialCode = std::uint16_t;

namespace serial_code {
constexpr SerialCode ok = 0;
constexpr SerialCode not_found = 1;  // the device cannot be opened (missing, no permission, not a tty)
constexpr SerialCode busy = 2;       // the device is open elsewhere, or no handle is free
constexpr SerialCode refused = 3;    // the line settings cannot be applied
constexpr SerialCode timeout = 4;    // a write found no room within the time allowed
constexpr SerialCode io = 5;         // any other failure of a read or write
constexpr SerialCode invalid = 6;    // bad argument or unknown handle
}  // namespace serial_code

// Short English text of a code, for logs and tests.
const char* serial_code_text(SerialCode code);

// Line settings of a port.
struct SerialLine {
  std::uint32_t baud;      // bits per second: one of the standard rates 50 .. 4000000
  std::uint8_t data_bits;  // 5 .. 8
  char parity;             // 'N' none, 'E' even, 'O' odd, 'M' mark, 'S' space
  std::uint8_t stop_bits;  // 1 or 2
};

// The device file of the port "COMn" (n from 1): /dev/ttyS(n-1). invalid for n = 0.
SerialCode serial_port_device(std::uint16_t number, std::string* path);

using SerialPort = std::uint16_t;
// Opens a device (an OS path such as /dev/ttyS1, /dev/ttyUSB0 or a pseudo-terminal), empties its
// queues and applies the line settings. Codes: not_found, busy, refused, invalid.
SerialCode serial_open(std::string_view device, const SerialLine& line, SerialPort* port);
// Writes every byte, waiting at most wait_ms each time the line has no room. Codes: timeout, io, invalid.
SerialCode serial_write(SerialPort port, const char* bytes, std::size_t length, std::uint32_t wait_ms);
// Reads what has arrived, at most capacity bytes, without waiting; *count 0 when nothing has.
// Codes: io, invalid.
SerialCode serial_read(SerialPort port, char* buffer, std::size_t capacity, std::size_t* count);
// Waits at most wait_ms for bytes to arrive (returns at once when some wait): *readable tells whether
// any do. Codes: io, invalid.
SerialCode serial_wait(SerialPort port, std::uint32_t wait_ms, bool* readable);
// Bytes waiting to be read and whether a line error (overrun, parity, framing, break) happened since
// the last call. Codes: io, invalid.
SerialCode serial_status(SerialPort port, std::uint32_t* waiting, bool* line_error);
// Closes the port; unknown handles are ignored.
void serial_close(SerialPort port);
// Number of ports open (tests).
std::int32_t serial_open_count();
