// Line settings as a termios record.
#include "platform/serial/serial_termios.h"

namespace {

struct Rate {
  std::uint32_t baud;
  speed_t speed;
};

constexpr Rate kRates[] = {
    {50, B50},         {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},       {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

}  // namespace

bool serial_line_termios(const SerialLine& line, termios* t) {
  if (!t) return false;
  speed_t speed = 0;
  bool known = false;
  for (const Rate& r : kRates)
    if (r.baud == line.baud) {
      speed = r.speed;
      known = true;
    }
  if (!known) return false;
  tcflag_t size;
  switch (line.data_bits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return false;
  }
  if (line.stop_bits != 1 && line.stop_bits != 2) return false;
  // Raw bytes in and out: no line editing, no translation of CR or NL, no end-of-file character,
  // no echo, no signals, no XON/XOFF in either direction.
  t->c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                       IXANY | IGNPAR | INPCK);
  t->c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t->c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // The receiver on, modem status lines ignored, no hardware flow control (RTS/CTS).
  t->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t->c_cflag |= size | CREAD | CLOCAL;
  switch (line.parity) {
    case 'N': break;
    case 'E': t->c_cflag |= PARENB; break;
    case 'O': t->c_cflag |= PARENB | PARODD; break;
    case 'M': t->c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 'S': t->c_cflag |= PARENB | CMSPAR; break;
    default: return false;
  }
  if (line.parity != 'N') t->c_iflag |= INPCK;  // parity checking on
  if (line.stop_bits == 2) t->c_cflag |= CSTOPB;
  // A read returns at once with what has arrived.
  t->c_cc[VMIN] = 0;
  t->c_cc[VTIME] = 0;
  return cfsetispeed(t, speed) == 0 && cfsetospeed(t, speed) == 0;
}
