// Output channels: device strings and their switches, device kinds, the append and rewrite
// rules of files, character translation, printer control codes, the print head, errors.
#include <string>
#include <vector>

#include "runtime/output/serial_port.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/error_detail.h"
#include "tests/output/output_fixture.h"
#include "tests/support/pty_pair.h"

namespace {

class Channel : public OutputTest {};

// One device string and what the opened channel must show for it; a page length of 0 means no
// pages.
struct DeviceCase {
  const char* device;
  const char* name;
  std::uint8_t kind;
  std::uint16_t lines, width, step;
};

TEST_F(Channel, DeviceStringGivesNameSwitchesAndDefaults) {
  // Sends the port to a file in the test folder, so that LPT2 opens without a printer.
  Run("LPT2$='lpt2.txt'");
  // A missing switch leaves its default: 72 lines, 80 columns, step 1. Blanks round the name are
  // dropped, a switch may follow the name directly, and its value may come after = or a colon.
  const DeviceCase cases[] = {
      {"tpregistry.log /LP=0", "tpregistry.log", 0x81, 0, 80, 1},
      {"  report.txt   /WD=40 /ST=2", "report.txt", 0x81, 72, 40, 2},
      {"page.txt/LP:20", "page.txt", 0x81, 20, 80, 1},
      {"LPT2 /WD=42", "LPT2", 0xC5, 72, 42, 1},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.device);
    OutputChannel channel = open_channel(sv(c.device));
    EXPECT_EQ(channel.error, 0);
    EXPECT_EQ(std::string(channel.name), c.name);
    EXPECT_EQ(channel.kind, c.kind);
    EXPECT_EQ(channel.lines_per_page, c.lines);
    EXPECT_EQ(channel.width, c.width);
    EXPECT_EQ(channel.step, c.step);
    // The state words mirror the channel just opened, with the print head at row 1, column 1 of
    // page 1.
    EXPECT_EQ(state_word_get(sysvar::dev_hig), c.lines);
    EXPECT_EQ(state_word_get(sysvar::dev_wid), c.width);
    EXPECT_EQ(state_word_get(sysvar::dev_lin), 1);
    EXPECT_EQ(state_word_get(sysvar::dev_pos), 1);
    EXPECT_EQ(state_word_get(sysvar::dev_pag), 1);
    EXPECT_EQ(close_channel(&channel), 0);
  }
}

TEST_F(Channel, ClassifiesDeviceNames) {
  // A port name needs its digit, so LPTX and COMX are plain files. An empty name counts as CON,
  // and the pdf ending is known in either case.
  const std::pair<const char*, std::uint8_t> cases[] = {
      {"", 0x82},          {"CON", 0x82},        {"CON extra", 0x82},    {"LPT1", 0xC5},     {"LPT6", 0xC5},
      {"lp0", 0xC5},       {"usb3", 0xC5},       {"COM2:", 0xC8},        {"COM1:9600", 0xC8}, {"ticket.pdf", 0xA0},
      {"TICKET.PDF", 0xA0}, {"ticket.txt", 0x81}, {"LPTX", 0x81},         {"WINPRN", 0x81},   {"COMX", 0x81},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(classify_device(sv(name)), kind) << name;
  // The till's compatibility bit: "WINPRN" is the graphics printer; a file without a printer of
  // its name stays a file; a serial port stays a serial port.
  state_word_set(sysvar::sys_compat, 0x80);
  EXPECT_EQ(classify_device(sv("WINPRN")), 0x80);
  EXPECT_EQ(classify_device(sv("ticket.txt")), 0x81);
  EXPECT_EQ(classify_device(sv("COM2:")), 0xC8);
}

TEST_F(Channel, FilesAreRewrittenExceptLogAndOutFiles) {
  const std::pair<const char*, bool> cases[] = {
      {"a.txt", false}, {"b", false}, {"c.log", true}, {"d.out", true}, {"E.LOG", true}, {"f.dat", false}};
  for (const auto& [name, appended] : cases) {
    // The old content tells the two rules apart: an appended file ends as "old|new", a rewritten
    // one as "new".
    write(name, "old|");
    ASSERT_EQ(PrintTexts(name, {"new"}), 0) << name;
    EXPECT_EQ(read(name), appended ? "old|new" : "new") << name;
  }
}

TEST_F(Channel, PlainFileGetsSpacingControlsAsBlanksAndLosesTheOthers) {
  // 0E, 0F and 12 each become one blank, the other control characters vanish, and the accented
  // letters keep their bytes. The literals are split because a hex escape would take a following B
  // or D as one more digit.
  ASSERT_EQ(PrintTexts("plain.txt", {"A\x0E" "B\x0F" "C\x12" "D", "\x10\x11\x1C\x1D\x1E\x1F\x14" "E", " \xF1\xE1\xBA"}), 0);
  EXPECT_EQ(read("plain.txt"), "A B C DE \xF1\xE1\xBA");
}

TEST_F(Channel, PrinterPortSendsTheTableCodesAndCodePage437Letters) {
  std::vector<std::string> codes;
  for (int i = 0; i < 10; ++i) codes.push_back("[c" + std::to_string(i) + "]");
  // The byte 2A is 42, which becomes the channel width; the empty entry after it gives page length
  // 0.
  codes.push_back("\x2A");  // width 42
  codes.push_back("");      // no page length
  write(kPrinterTableName, PrinterTable({codes}));
  Run("LPT1$='port.txt'");
  OutputChannel channel = open_channel(sv("LPT1"));
  ASSERT_EQ(channel.error, 0);
  EXPECT_EQ(channel.printer_index, 1);
  EXPECT_EQ(channel.width, 42);
  EXPECT_EQ(channel.lines_per_page, 0);
  // Control characters choose table entries: 0E gives [c2], 14 [c3], 0F [c0], 12 [c1], and 10, 11,
  // 1C, 1D, 1E, 1F give [c4] to [c9]. Letters change from Latin-1 to code page 437, so F1 goes out
  // as A4.
  EXPECT_EQ(write_channel(&channel, sv("\x0EWIDE\x14 \xF1\xE1\xE9\xED\xF3\xFA\xD1\xBA\x0F\x10\x11\x1C\x1D\x1E\x1F\x12")), 0);
  EXPECT_EQ(finish_channel(&channel), 0);
  EXPECT_EQ(close_channel(&channel), 0);
  // These entries go out when the port is opened and again at the end, so a document neither takes
  // over nor leaves a print mode.
  const std::string off = "[c1][c3][c5][c7][c9]";
  EXPECT_EQ(read("port.txt"), off + "[c2]WIDE[c3] \xA4\xA0\x82\xA1\xA2\xA3\xA5\xA7[c0][c4][c5][c6][c7][c8][c9][c1]" +
                                  "[c1]" + off);
}

TEST_F(Channel, RawBytesGoOutUnchangedAndLeaveTheHead) {
  write(kPrinterTableName, PrinterTable({{"[c0]", "", "", "", "", "", "", "[c7]"}}));
  Run("LPT1$='drawer.txt'");
  OutputChannel channel = open_channel(sv("LPT1"));
  ASSERT_EQ(channel.error, 0);
  // The length is given because the third byte is zero and would end a plain C string.
  const std::string drawer("\x1bp\x00\x19\xfa\x1d\x0f", 7);
  EXPECT_EQ(write_channel_raw(&channel, sv(drawer)), 0);
  EXPECT_EQ(channel.column, 1);
  // The same bytes FA and 1D that passed unchanged as raw output are now translated, to A3 and
  // [c7]. The last [c7] in the file comes from the close.
  EXPECT_EQ(write_channel(&channel, sv("\xfa\x1d")), 0);
  EXPECT_EQ(close_channel(&channel), 0);
  EXPECT_EQ(read("drawer.txt"), "[c7]" + drawer + "\xa3[c7][c7]");
}

TEST_F(Channel, PortWithoutItsTableRecordUsesRecordZero) {
  write(kPrinterTableName, PrinterTable({{"[on]", "[off]"}}));  // only LPT1 has a record
  Run("LPT2$='lpt2.txt'");
  OutputChannel channel = open_channel(sv("LPT2 /WD=42"));
  ASSERT_EQ(channel.error, 0);
  EXPECT_EQ(channel.width, 42);
  EXPECT_EQ(channel.lines_per_page, 72);
  // The codes of LPT1 must not be borrowed for LPT2: [on] and [off] never appear. Unlike in a
  // plain file, the control characters leave no blanks either.
  EXPECT_EQ(write_channel(&channel, sv("\x0EX\x0F\x12Y\x1C")), 0);
  EXPECT_EQ(finish_channel(&channel), 0);
  EXPECT_EQ(close_channel(&channel), 0);
  EXPECT_EQ(read("lpt2.txt"), "XY");
}

TEST_F(Channel, LongTextWrapsAtTheWidth) {
  OutputChannel channel = open_channel(sv("wrap.txt /WD=40"));
  ASSERT_EQ(channel.error, 0);
  EXPECT_EQ(write_channel(&channel, sv(std::string(100, 'x'))), 0);
  EXPECT_EQ(channel.row, 3);
  // 100 characters fill two lines of 40 and put 20 on the third, so the next column is 21.
  EXPECT_EQ(channel.column, 21);
  EXPECT_EQ(close_channel(&channel), 0);
  EXPECT_EQ(read("wrap.txt"), std::string(40, 'x') + "\r\n" + std::string(40, 'x') + "\r\n" + std::string(20, 'x'));
}

TEST_F(Channel, RowsCountOverPagesAndMoveToReachesRowAndColumn) {
  OutputChannel channel = open_channel(sv("moves.txt /LP=5 /WD=20"));
  ASSERT_EQ(channel.error, 0);
  // From row 1, column 1 this takes two line ends and three blanks.
  EXPECT_EQ(move_to(&channel, 3, 4), 0);
  EXPECT_EQ(write_channel(&channel, sv("ab")), 0);
  EXPECT_EQ(channel.column, 6);
  // Row 2 lies behind: the head goes on to row 2 of the next page.
  EXPECT_EQ(move_to(&channel, 2, 1), 0);
  EXPECT_EQ(channel.page, 2);
  EXPECT_EQ(channel.row, 2);
  EXPECT_EQ(state_word_get(sysvar::dev_pag), 2);
  EXPECT_EQ(state_word_get(sysvar::dev_lin), 2);
  // The call still succeeds, although row 9 lies beyond the page of 5 lines.
  EXPECT_EQ(move_to(&channel, 9, 0), 0);  // column 0 does nothing
  EXPECT_EQ(channel.row, 2);
  EXPECT_EQ(close_channel(&channel), 0);
  // The four line ends after "ab" lead from row 3 through rows 4 and 5 to rows 1 and 2 of the next
  // page.
  EXPECT_EQ(read("moves.txt"), "\r\n\r\n   ab\r\n\r\n\r\n\r\n");

  // Without a page length the head never goes back: a lower row is the next one.
  channel = open_channel(sv("flat.txt /LP=0"));
  EXPECT_EQ(write_channel(&channel, sv("abcd")), 0);
  // The head stands at column 5 of row 1, so column 3 lies behind it: a new line is begun and two
  // blanks lead to column 3.
  EXPECT_EQ(move_to(&channel, 1, 3), 0);
  EXPECT_EQ(write_channel(&channel, sv("e")), 0);
  EXPECT_EQ(close_channel(&channel), 0);
  EXPECT_EQ(read("flat.txt"), "abcd\r\n  e");
}

TEST_F(Channel, AnErrorStopsAllFurtherOutput) {
  // On Linux this device opens normally but refuses each write for lack of space, so the error
  // comes with the first text and not with the open.
  Run("LPT1$='/dev/full'");
  OutputChannel channel = open_channel(sv("LPT1"));
  ASSERT_EQ(channel.error, 0);
  EXPECT_EQ(write_channel(&channel, sv("abc")), 137);
  EXPECT_EQ(channel.error, 137);
  // The first error stays in the channel, and later calls return it again instead of trying the
  // device.
  EXPECT_EQ(write_channel(&channel, sv("more")), 137);
  EXPECT_EQ(move_to(&channel, 5, 5), 137);
  EXPECT_EQ(finish_channel(&channel), 137);
  EXPECT_EQ(close_channel(&channel), 137);
  EXPECT_EQ(error_code(), 137);

  // A failed open leaves its code in the channel too, and the error detail holds the name as it
  // was given.
  channel = open_channel(sv("missing\\folder\\x.txt"));
  EXPECT_EQ(channel.error, 164);
  EXPECT_EQ(str(error_detail_text()), "missing\\folder\\x.txt");
  EXPECT_EQ(write_channel(&channel, sv("x")), 164);
  close_channel(&channel);
}

TEST_F(Channel, PrintToFileModeAndUnixPrinterNamesWriteUnixprn) {
  write("unixprn.txt", "old|");
  ASSERT_EQ(PrintTexts("lp0", {"one|"}), 0);
  // In this mode even a serial port name is sent to the file, with kind C1 instead of C8.
  ASSERT_EQ(command_line_set(kCommandLineText, sv("tallyra /MODE:PRNTOFILE"), nullptr), 0);
  EXPECT_EQ(classify_device(sv("COM1:")), 0xC1);
  ASSERT_EQ(PrintTexts("COM1:", {"two\x1C"}), 0);
  // Both documents are added after the old text, although the ending .txt would have a plain file
  // rewritten.
  EXPECT_EQ(read("unixprn.txt"), "old|one|two");
}

TEST_F(Channel, RemovedDevicesReportTheirHook) {
  const std::pair<const char*, const char*> cases[] = {{"CON", "DevConInit"}, {"", "DevConInit"}, {"x.pdf", "Pdf_DevInit"}};
  for (const auto& [device, hook] : cases) {
    OutputChannel channel = open_channel(sv(device));
    EXPECT_EQ(channel.error, 148) << device;
    EXPECT_EQ(str(error_detail_text()), hook);
    close_channel(&channel);
  }
  // Here the open succeeds and the error comes only at the finish, when the view is due; /VW=N
  // finishes without one.
  OutputChannel channel = open_channel(sv("view.txt /VW=S"));
  ASSERT_EQ(channel.error, 0);
  EXPECT_EQ(channel.view, 1);
  EXPECT_EQ(finish_channel(&channel), 148);
  EXPECT_EQ(str(error_detail_text()), "ProcessChild");
  close_channel(&channel);
  channel = open_channel(sv("view.txt /VW=N"));
  EXPECT_EQ(channel.view, 0);
  EXPECT_EQ(finish_channel(&channel), 0);
  close_channel(&channel);
}

TEST_F(Channel, SerialPortReceivesTheDocumentWithPrinterCodes) {
  write(kPrinterTableName, PrinterTable({{"[c0]", "[c1]", "[c2]", "[c3]"}}));
  // A pseudo-terminal takes the place of the printer: COM2$ points the port at one end and the
  // test reads what arrives at the other.
  PtyPair printer;
  ASSERT_TRUE(printer.ok());
  Run("COM2$='" + printer.path() + "'");
  OutputChannel channel = open_channel(sv("COM2:9600,8,N,1 /WD=42"));
  ASSERT_EQ(channel.error, 0);
  EXPECT_EQ(channel.kind, 0xC8);
  EXPECT_EQ(channel.handle, 0);  // the first slot
  // 0E and 14 would give [c2] and [c3] on LPT1; here they vanish and F1 becomes A4.
  EXPECT_EQ(write_channel(&channel, sv("\x0E" "AB\x14\xF1")), 0);
  EXPECT_EQ(finish_channel(&channel), 0);
  EXPECT_EQ(close_channel(&channel), 0);
  // Serial ports use record 0 (they are no LPT port): no codes, letters in code page 437.
  const std::string expected = "AB\xA4";
  EXPECT_EQ(printer.receive(expected.size()), expected);
  // A port that cannot be opened is the channel's error.
  Run("COM3$='/nonexistent/tty'");
  channel = open_channel(sv("COM3:9600,8,N,1"));
  EXPECT_EQ(channel.error, 171);
  EXPECT_EQ(write_channel(&channel, sv("x")), 171);
  close_channel(&channel);
  serial_ports_reset();
}

}  // namespace
