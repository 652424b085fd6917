// Open serial ports: a table of file descriptors opened non-blocking and
// exclusive (TIOCEXCL), with the line-error counters last seen. Closing frees
// the slot; a descriptor is never left open past serial_close. Reads and
// status never wait; writes wait with poll() for room, never longer than the
// caller allows each time.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "platform/serial/serial.h"
#include "platform/serial/serial_termios.h"

namespace {

// Gives serial devices small handles and moves bytes through them. serial_open fills a slot only
// after each required step has succeeded, so a failed open leaves the table as it was. The read,
// write, wait, status and close calls find their record again through port_of. Line errors are
// found by comparing the driver's counters with the copy kept from the previous look.
constexpr std::size_t kMaxPorts = 16;

struct PortRecord {
  bool used = false;
  int fd = -1;
  bool counters = false;                    // the driver keeps line-error counters
  serial_icounter_struct last{};            // as of the last status call
};

std::array<PortRecord, kMaxPorts + 1> ports;  // slot 0 unused

// Null for 0, for a number above kMaxPorts and for a closed slot. A closed number can be handed
// out again, so an old handle may then name a newer port.
PortRecord* port_of(SerialPort port) {
  if (port == 0 || port > kMaxPorts || !ports[port].used) return nullptr;
  return &ports[port];
}

SerialCode open_failure(int error) {
  switch (error) {
    case EBUSY: return serial_code::busy;
    default: return serial_code::not_found;
  }
}

}  // namespace

const char* serial_code_text(SerialCode code) {
  switch (code) {
    case serial_code::ok: return "ok";
    case serial_code::not_found: return "the device cannot be opened";
    case serial_code::busy: return "the device is in use";
    case serial_code::refused: return "the line settings were refused";
    case serial_code::timeout: return "the line had no room in time";
    case serial_code::io: return "input or output failed";
    case serial_code::invalid: return "invalid argument";
    default: return "unknown";
  }
}

SerialCode serial_port_device(std::uint16_t number, std::string* path) {
  if (!path || number == 0) return serial_code::invalid;
  *path = "/dev/ttyS" + std::to_string(number - 1);
  return serial_code::ok;
}

SerialCode serial_open(std::string_view device, const SerialLine& line, SerialPort* port) {
  if (!port) return serial_code::invalid;
  *port = 0;
  // A zero byte inside the name would cut the path short at c_str().
  if (device.empty() || device.size() > 4095 || device.find('\0') != std::string_view::npos) return serial_code::invalid;
  SerialPort slot = 0;
  for (SerialPort i = 1; i <= kMaxPorts; ++i)
    if (!ports[i].used) {
      slot = i;
      break;
    }
  if (!slot) return serial_code::busy;
  std::string path(device);
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return open_failure(errno);
  if (!isatty(fd)) {
    ::close(fd);
    return serial_code::not_found;
  }
  // Exclusive: a second open of the device (by anyone but root) fails with EBUSY.
  if (ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    return serial_code::busy;
  }
  termios t{};
  // The current settings are read first because serial_line_termios changes only part of the
  // record.
  if (tcgetattr(fd, &t) != 0 || !serial_line_termios(line, &t) || tcsetattr(fd, TCSANOW, &t) != 0) {
    ::close(fd);
    return serial_code::refused;
  }
  // Flushed after the settings are applied, so that bytes received under the old speed or parity
  // are not read as data.
  tcflush(fd, TCIOFLUSH);
  PortRecord& r = ports[slot];
  r = PortRecord{};
  r.used = true;
  r.fd = fd;
  // The counters taken here are the baseline: errors from before the open are not reported by the
  // first status call.
  r.counters = ioctl(fd, TIOCGICOUNT, &r.last) == 0;
  *port = slot;
  return serial_code::ok;
}

// A partial write moves the pointer on, and each full line starts a fresh wait, so the whole call
// can last longer than wait_ms. On timeout or io some bytes may already have gone out, and their
// number is not reported.
SerialCode serial_write(SerialPort port, const char* bytes, std::size_t length, std::uint32_t wait_ms) {
  PortRecord* r = port_of(port);
  if (!r || (!bytes && length)) return serial_code::invalid;
  while (length > 0) {
    ssize_t n = ::write(r->fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return serial_code::io;
    pollfd p{r->fd, POLLOUT, 0};
    // The cap keeps the cast from going negative, which poll() takes as waiting forever:
    // 4294967295 would become -1.
    int ready = ::poll(&p, 1, static_cast<int>(wait_ms > 60000 ? 60000 : wait_ms));
    if (ready == 0) return serial_code::timeout;
    if (ready < 0 && errno != EINTR) return serial_code::io;
    if (ready > 0 && (p.revents & (POLLERR | POLLNVAL))) return serial_code::io;
  }
  return serial_code::ok;
}

SerialCode serial_read(SerialPort port, char* buffer, std::size_t capacity, std::size_t* count) {
  PortRecord* r = port_of(port);
  if (!r || !count || (!buffer && capacity)) return serial_code::invalid;
  *count = 0;
  while (*count < capacity) {
    ssize_t n = ::read(r->fd, buffer + *count, capacity - *count);
    if (n > 0) {
      *count += static_cast<std::size_t>(n);
      continue;
    }
    // With VMIN 0 an empty line can read as 0 bytes, which means the same here as EAGAIN.
    if (n == 0 || errno == EAGAIN) break;
    if (errno == EINTR) continue;
    // A pseudo-terminal whose other side is closed reports EIO: nothing has arrived.
    if (errno == EIO && *count == 0) return serial_code::ok;
    // Bytes already gathered are delivered first; an error that lasts shows up on the next read.
    return *count ? serial_code::ok : serial_code::io;
  }
  return serial_code::ok;
}

SerialCode serial_wait(SerialPort port, std::uint32_t wait_ms, bool* readable) {
  PortRecord* r = port_of(port);
  if (!r || !readable) return serial_code::invalid;
  *readable = false;
  pollfd p{r->fd, POLLIN, 0};
  int ready = ::poll(&p, 1, static_cast<int>(wait_ms > 60000 ? 60000 : wait_ms));
  if (ready < 0 && errno != EINTR) return serial_code::io;
  *readable = ready > 0 && (p.revents & POLLIN);
  return serial_code::ok;
}

SerialCode serial_status(SerialPort port, std::uint32_t* waiting, bool* line_error) {
  PortRecord* r = port_of(port);
  if (!r || !waiting || !line_error) return serial_code::invalid;
  *waiting = 0;
  *line_error = false;
  int n = 0;
  if (ioctl(r->fd, FIONREAD, &n) != 0) return serial_code::io;
  *waiting = n > 0 ? static_cast<std::uint32_t>(n) : 0;
  serial_icounter_struct now{};
  // Counters are tested for a difference, not for growth, so one that wraps still counts as a
  // change.
  if (r->counters && ioctl(r->fd, TIOCGICOUNT, &now) == 0) {
    *line_error = now.frame != r->last.frame || now.overrun != r->last.overrun || now.parity != r->last.parity ||
                  now.brk != r->last.brk || now.buf_overrun != r->last.buf_overrun;
    r->last = now;
  }
  return serial_code::ok;
}

void serial_close(SerialPort port) {
  PortRecord* r = port_of(port);
  if (!r) return;
  // The exclusive mark belongs to the terminal, not to the descriptor, and would outlast this
  // close if another descriptor held the device open.
  ioctl(r->fd, TIOCNXCL);
  ::close(r->fd);
  *r = PortRecord{};
}

std::int32_t serial_open_count() {
  std::int32_t n = 0;
  for (SerialPort i = 1; i <= kMaxPorts; ++i) n += ports[i].used ? 1 : 0;
  return n;
}
