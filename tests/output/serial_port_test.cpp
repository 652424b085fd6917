// Serial port slots over pseudo-terminal pairs: "COMn:" finds its device in
// COMn$, a document's bytes arrive, a code scanned in two bursts is read as
// one, four slots and no fifth, and the 350 ms timer of the window layer posts
// the data message without the loop ever spinning.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/serial/serial_termios.h"
#include "runtime/core/last_error.h"
#include "runtime/expr/date_time.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/output/serial_port.h"
#include "runtime/output/serial_settings.h"
#include "runtime/startup/error_detail.h"
#include "tests/support/pty_pair.h"
#include "tests/support/runtime_fixture.h"

namespace {

// Drives the serial slots through pseudo-terminals instead of real ports. The helper route puts a
// pseudo-terminal's path into COMn$, open_serial_port turns a text such as COM1:9600,8,N,1 into a
// slot number, and later reads, writes and notifications go by that slot. Values read lie on the
// work stack, so the tests release it once they have compared them. The last test adds a window
// whose procedure stores data messages through a file-level pointer, set only while a local
// Received exists.
class SerialSlotTest : public RuntimeFixture {
 protected:
  SerialSlotTest() {
    with_value_tables_ = true;
    with_variables_ = true;
    check_stack_ = true;
  }
  // The slots outlive a test object, and the tests count on their first open giving slot 0.
  void TakeDown() override { serial_ports_reset(); }
  // Points COMn$ at a device.
  void route(int n, const std::string& device) {
    // For port 2 this builds COM2$="path", so the path must not hold a double quote.
    std::string statement = "COM" + std::to_string(n) + "$=\"" + device + "\"";
    ASSERT_EQ(expression_execute(sv(statement)), 0);
    // Drops everything above the fixture's mark, not just what this statement pushed.
    work_stack_release(mark_);
  }
};

TEST_F(SerialSlotTest, DeviceStringGivesTheLineRecord) {
  SerialDeviceSpec spec{};
  ASSERT_EQ(serial_device_spec(sv("COM2:9600,7,E,2"), &spec), 0);
  EXPECT_EQ(spec.port, 2);
  termios t{};
  ASSERT_TRUE(serial_line_termios(spec.line, &t));
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  // Even parity is PARENB without PARODD; CMSPAR is in the mask so that mark or space parity
  // cannot pass for it.
  EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), static_cast<tcflag_t>(PARENB));
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);

  struct Case {
    const char* text;
    ResultCode code;
    std::uint32_t baud;
    int bits;
    char parity;
    int stop;
  };
  // Parity is taken from the first letter in either case (n gives N, Odd gives O), and 1.5 stop
  // bits come out as 1. For a refused text only the code is compared, so its zeros mean nothing.
  const Case cases[] = {
      {"COM1:19200,8,n,1", 0, 19200, 8, 'N', 1},
      {"COM3:4800,8,Odd,2", 0, 4800, 8, 'O', 2},
      {"COM4:1200,7,S,1.5", 0, 1200, 7, 'S', 1},
      {"COM1", rc::nothing, 0, 0, 0, 0},
      {"COM1:", rc::nothing, 0, 0, 0, 0},
      {"COM1:9600,8,X,1", rc::nothing, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SerialDeviceSpec s{};
    EXPECT_EQ(serial_device_spec(sv(c.text), &s), c.code) << c.text;
    if (c.code) continue;
    EXPECT_EQ(s.line.baud, c.baud) << c.text;
    EXPECT_EQ(s.line.data_bits, c.bits) << c.text;
    EXPECT_EQ(s.line.parity, c.parity) << c.text;
    EXPECT_EQ(s.line.stop_bits, c.stop) << c.text;
  }
}

TEST_F(SerialSlotTest, DocumentBytesArriveAndAnswersAreRead) {
  PtyPair printer;
  ASSERT_TRUE(printer.ok());
  route(2, printer.path());
  std::uint16_t slot = open_serial_port(sv("COM2:9600,7,E,2"), true);
  ASSERT_EQ(slot, 0);
  const std::string document = "TALLYRA SHOP\r\n\x1b!\x10TOTAL 12,50\r\n\x1bp\x00\x19\xfa\x1dV\x00";
  std::string bytes(document.data(), document.size());
  EXPECT_EQ(write_serial(slot, sv(bytes)), 0);
  EXPECT_EQ(printer.receive(bytes.size()), bytes);

  // Nothing waiting: -1 and nothing pushed.
  StackMark before = work_stack_mark();
  EXPECT_EQ(read_serial(slot, -1), -1);
  EXPECT_EQ(work_stack_mark(), before);
  ASSERT_TRUE(printer.send("OK\r"));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // A fixed count not reached is -1 as well (the bytes are taken).
  EXPECT_EQ(read_serial(slot, 8), -1);
  ASSERT_TRUE(printer.send("READY\r"));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(read_serial(slot, -1), 0);
  // Only the second text is there, which shows that the failed read for eight bytes took the three
  // of the first.
  EXPECT_EQ(str(work_stack_top()), "READY\r");
  work_stack_release(before);
  close_serial_port(slot);
  EXPECT_EQ(write_serial(slot, sv("x")), rc::nothing);
}

TEST_F(SerialSlotTest, FourSlotsAndNoFifth) {
  std::vector<std::unique_ptr<PtyPair>> lines;
  for (int n = 1; n <= 5; ++n) {
    lines.push_back(std::make_unique<PtyPair>());
    ASSERT_TRUE(lines.back()->ok());
    route(n, lines.back()->path());
  }
  for (std::uint16_t n = 1; n <= 4; ++n) {
    std::string device = "COM" + std::to_string(n) + ":9600,8,N,1";
    EXPECT_EQ(open_serial_port(sv(device), false), n - 1) << device;
  }
  EXPECT_EQ(open_serial_port(sv("COM5:9600,8,N,1"), false), 0xFFFF);
  EXPECT_EQ(error_code(), 0) << "a full table is no error";
  close_serial_port(1);
  // The freed slot 1 goes to COM5: a slot number follows the free place, not the port number.
  EXPECT_EQ(open_serial_port(sv("COM5:9600,8,N,1"), false), 1);
}

TEST_F(SerialSlotTest, PortThatCannotOpenReportsTimeoutWithItsName) {
  route(3, "/nonexistent/ttyUSB7");
  EXPECT_EQ(open_serial_port(sv("COM3:9600,8,N,1"), false), rc::device_timeout);
  EXPECT_EQ(error_code(), rc::device_timeout);
  EXPECT_EQ(str(error_detail_text()), "COM3:");
  // Refused settings and a string without settings are no error: 0xFFFF.
  record_error(2, 0, 0, 0);
  PtyPair line;
  route(1, line.path());
  EXPECT_EQ(open_serial_port(sv("COM1:12345,8,N,1"), false), 0xFFFF);
  EXPECT_EQ(open_serial_port(sv("COM1"), false), 0xFFFF);
  EXPECT_EQ(error_code(), 0);
}

TEST_F(SerialSlotTest, CodeScannedInTwoBurstsIsOne) {
  PtyPair scanner;
  ASSERT_TRUE(scanner.ok());
  route(1, scanner.path());
  std::uint16_t slot = open_serial_port(sv("COM1:9600,8,N,1"), false);
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(str(read_scanned_code(slot)), "") << "nothing arrived";
  // Start just after the clock's second turns, so both bursts fall in the same second.
  std::int32_t second = time_now();
  while (time_now() == second) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(scanner.send("84123"));
  std::thread rest([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    scanner.send("45678901\r");
  });
  // Lets the first burst arrive, so that the read starts with five digits and has to wait for the
  // rest, due about 35 ms later.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  StringValue code = read_scanned_code(slot);
  // Joined before the checks, since leaving the test with the thread still joinable would end the
  // program.
  rest.join();
  EXPECT_EQ(str(code), "8412345678901\r");
  work_stack_release(mark_);
  EXPECT_EQ(str(read_scanned_code(slot)), "");
  work_stack_release(mark_);
}

// The window that receives the data messages.
struct Received {
  std::vector<std::pair<WParam, LParam>> messages;
};
// The window procedure is a plain function and cannot capture a test's local, so it finds it here.
// While this is null, data messages go to the default procedure.
Received* received = nullptr;
LResult data_window(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  if (message == kSerialDataMessage && received) {
    received->messages.push_back({wparam, lparam});
    return 0;
  }
  return ui_default_procedure(window, message, wparam, lparam);
}

class SerialNotifyTest : public SerialSlotTest {
 protected:
  SerialNotifyTest() {
    ui_width_ = 320;
    ui_height_ = 240;
  }
};

TEST_F(SerialNotifyTest, TimerPostsTheDataMessageWithoutSpinning) {
  PtyPair scanner;
  ASSERT_TRUE(scanner.ok());
  route(1, scanner.path());
  route(2, scanner.path());
  std::uint16_t slot = open_serial_port(sv("COM1:9600,8,N,1"), false);
  ASSERT_EQ(slot, 0);
  ASSERT_TRUE(ui_register_class(WindowClass{"SerialSink", 0, data_window, ui_system_brush(syscolour::window)}));
  WindowHandle window = ui_create_window(0, "SerialSink", "Till", ws::overlapped | ws::visible, 0, 0, 200, 100, 0, 0, nullptr);
  ASSERT_NE(window, 0);
  EXPECT_EQ(start_serial_notifications(window, 3), 0xFFFF) << "slot 3 is not open";
  ASSERT_EQ(start_serial_notifications(window, slot), 0);
  Received got;
  received = &got;
  // Runs the loop as a form does for a while: it blocks between timers instead of spinning.
  auto run_for = [&](int ms) {
    int turns = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    Message m;
    while (std::chrono::steady_clock::now() < until && got.messages.empty()) {
      ++turns;
      if (!ui_peek_message(&m, 0, pm::remove)) {
        ui_wait_message();
        continue;
      }
      ui_translate_message(m);
      ui_dispatch_message(m);
    }
    return turns;
  };
  int idle_turns = run_for(800);
  EXPECT_TRUE(got.messages.empty()) << "no bytes, no message";
  EXPECT_LT(idle_turns, 40) << "the loop spun while waiting for the timer";
  ASSERT_TRUE(scanner.send("8412345678901\r"));
  auto start = std::chrono::steady_clock::now();
  run_for(2000);
  auto waited = std::chrono::steady_clock::now() - start;
  // Cleared before the assertion, which leaves the test on failure and would let the window write
  // to a dead local.
  received = nullptr;
  ASSERT_EQ(got.messages.size(), 1u);
  EXPECT_EQ(got.messages[0].first, slot);
  // Thirteen digits and the carriage return: the message carries the byte count, while the bytes
  // stay in the slot to be read below.
  EXPECT_EQ(got.messages[0].second, 14);
  EXPECT_LE(waited, std::chrono::milliseconds(2 * kSerialPollMs + 300)) << "the poll runs every 350 ms";
  EXPECT_EQ(str(read_scanned_code(slot)), "8412345678901\r");
  work_stack_release(mark_);
  // Closed, the slot's timer is gone: bytes no longer bring messages.
  close_serial_port(slot);
  ASSERT_TRUE(scanner.send("more"));
  Received after;
  received = &after;
  // Longer than one 350 ms poll, so a timer still running would have reported the four bytes.
  run_for(500);
  received = nullptr;
  EXPECT_TRUE(after.messages.empty());
  ui_destroy_window(window);
}

}  // namespace
