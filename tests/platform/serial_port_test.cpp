// platform/serial: the termios record of line settings, and byte traffic over
// a pseudo-terminal pair (which carries bytes but keeps neither data bits nor
// parity, so the settings are checked as the record).
#include <gtest/gtest.h>

#include <string>

#include "platform/serial/serial.h"
#include "platform/serial/serial_termios.h"
#include "tests/support/pty_pair.h"

namespace {

TEST(SerialTermios, LineSettingsBecomeTheRecord) {
  struct Case {
    SerialLine line;
    speed_t speed;
    tcflag_t size;
    tcflag_t parity;  // PARENB, PARODD and CMSPAR as set
    bool two_stop;
  };
  const Case cases[] = {
      {{9600, 7, 'E', 2}, B9600, CS7, PARENB, true},
      {{19200, 8, 'N', 1}, B19200, CS8, 0, false},
      {{4800, 8, 'O', 1}, B4800, CS8, PARENB | PARODD, false},
      {{1200, 7, 'M', 1}, B1200, CS7, PARENB | PARODD | CMSPAR, false},
      {{38400, 6, 'S', 2}, B38400, CS6, PARENB | CMSPAR, true},
      {{115200, 5, 'N', 1}, B115200, CS5, 0, false},
  };
  for (const Case& c : cases) {
    termios t{};
    // Start from a cooked record with flow control on, as a port may be left by another program.
    t.c_iflag = ICRNL | IXON | IXOFF | ISTRIP;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ICANON | ECHO | ISIG;
    t.c_cflag = CS8 | CRTSCTS | PARENB | CSTOPB;
    ASSERT_TRUE(serial_line_termios(c.line, &t)) << c.line.baud;
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.line.baud;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << c.line.baud;
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.line.baud;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity) << c.line.baud;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop) << c.line.baud;
    EXPECT_EQ((t.c_iflag & INPCK) != 0, c.line.parity != 'N') << "parity checking, " << c.line.baud;
    // Raw bytes, no flow control of any kind, the receiver on, modem lines ignored.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), CREAD | CLOCAL);
  }
  const SerialLine refused[] = {{12345, 8, 'N', 1}, {9600, 9, 'N', 1}, {9600, 8, 'X', 1}, {9600, 8, 'N', 3}};
  for (const SerialLine& line : refused) {
    termios t{};
    EXPECT_FALSE(serial_line_termios(line, &t)) << line.baud << " " << int(line.data_bits) << line.parity;
  }
}

TEST(SerialPort, BytesTravelBothWaysOverAPseudoTerminal) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  SerialPort port = 0;
  ASSERT_EQ(serial_open(pty.path(), SerialLine{9600, 8, 'N', 1}, &port), serial_code::ok);
  ASSERT_NE(port, 0);
  EXPECT_EQ(serial_open_count(), 1);

  // Every byte value, out to the device.
  std::string document;
  for (int round = 0; round < 12; ++round)
    for (int i = 0; i < 256; ++i) document.push_back(static_cast<char>(i));
  EXPECT_EQ(serial_write(port, document.data(), document.size(), 100), serial_code::ok);
  EXPECT_EQ(pty.receive(document.size()), document);

  // Nothing has arrived: the read returns at once with nothing.
  char buffer[64];
  std::size_t count = 99;
  std::uint32_t waiting = 99;
  bool line_error = true;
  EXPECT_EQ(serial_status(port, &waiting, &line_error), serial_code::ok);
  EXPECT_EQ(waiting, 0u);
  EXPECT_FALSE(line_error);
  EXPECT_EQ(serial_read(port, buffer, sizeof buffer, &count), serial_code::ok);
  EXPECT_EQ(count, 0u);
  bool readable = true;
  EXPECT_EQ(serial_wait(port, 10, &readable), serial_code::ok);
  EXPECT_FALSE(readable);

  // The device answers: the bytes wait, then are read.
  ASSERT_TRUE(pty.send("8412345678901\r"));
  EXPECT_EQ(serial_wait(port, 1000, &readable), serial_code::ok);
  EXPECT_TRUE(readable);
  EXPECT_EQ(serial_status(port, &waiting, &line_error), serial_code::ok);
  EXPECT_EQ(waiting, 14u);
  EXPECT_EQ(serial_read(port, buffer, sizeof buffer, &count), serial_code::ok);
  EXPECT_EQ(std::string(buffer, count), "8412345678901\r");

  serial_close(port);
  EXPECT_EQ(serial_open_count(), 0);
  EXPECT_EQ(serial_write(port, "x", 1, 100), serial_code::invalid);
}

TEST(SerialPort, OpenFailuresLeaveNothingOpen) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  struct Case {
    std::string device;
    SerialLine line;
    SerialCode code;
  };
  const Case cases[] = {
      {"/nonexistent/ttyS9", {9600, 8, 'N', 1}, serial_code::not_found},
      {"/dev/null", {9600, 8, 'N', 1}, serial_code::not_found},  // not a terminal
      {pty.path(), {12345, 8, 'N', 1}, serial_code::refused},
      {pty.path(), {9600, 8, 'Q', 1}, serial_code::refused},
      {"", {9600, 8, 'N', 1}, serial_code::invalid},
  };
  for (const Case& c : cases) {
    SerialPort port = 7;
    EXPECT_EQ(serial_open(c.device, c.line, &port), c.code) << c.device;
    EXPECT_EQ(port, 0) << c.device;
    EXPECT_EQ(serial_open_count(), 0) << c.device;
  }
  std::string path;
  EXPECT_EQ(serial_port_device(2, &path), serial_code::ok);
  EXPECT_EQ(path, "/dev/ttyS1");
  EXPECT_EQ(serial_port_device(0, &path), serial_code::invalid);
}

TEST(SerialPort, WriteGivesUpWhenTheLineHasNoRoom) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  SerialPort port = 0;
  ASSERT_EQ(serial_open(pty.path(), SerialLine{9600, 8, 'N', 1}, &port), serial_code::ok);
  // Nobody reads the other side: the line's buffer fills and the write times out instead of blocking.
  std::string block(1 << 20, 'x');
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(serial_write(port, block.data(), block.size(), 50), serial_code::timeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  serial_close(port);
}

}  // namespace
