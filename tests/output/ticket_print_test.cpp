// A ticket printed through a private CUPS daemon on a raw queue: the bytes that reach the printer
// are the template's text with the shop's printer table codes, the drawer code and the cut code.
#include <fstream>
#include <iterator>
#include <string>

#include "platform/print/print.h"
#include "runtime/output/raw_codes.h"
#include "tests/output/document_fixture.h"
#include "tests/support/private_cups.h"

namespace {

class TicketPrint : public DocumentTest {
 protected:
  PrivateCups cups;
  std::string sink;

  void BringUp() override {
    DocumentTest::BringUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(cups.start()) << cups.why();
    sink = cups.add_raw_queue("ticket");
    ASSERT_FALSE(sink.empty()) << cups.why();
    // The shop's own printer table, found in the current folder.
    std::ifstream table(std::string(TALLYRA_SOURCE_DIR) + "/shop/" + kPrinterTableName, std::ios::binary);
    write(kPrinterTableName, std::string(std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()));
    set_raw_code_variables(sv("OPDRW$,PAPCT$"));
  }
  void TakeDown() override {
    set_raw_code_variables(sv(""));
    print_reset();
  }
};

TEST_F(TicketPrint, BytesArriveAsTheTemplateAndThePrinterTableSay) {
  Insert("0002", "1", "Milk", "0.90");
  Insert("0002", "2", "Eggs", "2.10");
  Find("0002");
  const char drawer[] = {27, 112, 0, 25, static_cast<char>(250)};
  const char cut[] = {29, 86, 66, 0};
  const StackMark mark = work_stack_mark();
  ASSERT_EQ(variable_assign(sv("OPDRW$"), StringValue{drawer, 5}), 0);
  ASSERT_EQ(variable_assign(sv("PAPCT$"), StringValue{cut, 4}), 0);
  work_stack_release(mark);
  Run("LPT1$='ticket'");
  Template("TICKET.PDC", {"01001\x0E\x1CTallyra Demo\x14\x1D\x17",
                          "00001Ticket |\\\\\\\\\x17,TICKET{lines}",
                          "00001\\\\\\\\\\\\\\\\\\\\|####.##\x19TEXT{lines},AMOUNT{lines} /TOTALBASE%=1",
                          "00001\x1CTOTAL|####.##|\x1D\x17,_#(2)",
                          "00001Gracias \xF1 \xE1\x17",
                          "00001\x17OPDRW$",
                          "00001\x17PAPCT$"});
  ASSERT_EQ(print_document(sv("LPT1"), sv("TICKET.PDC"), sv(""), sv(""), sv(""), 0, sv(""), sv(""), nullptr), 0);
  ASSERT_TRUE(cups.wait_idle());

  // The shop's table: condensed ESC M, wide GS !, underline ESC -, bold ESC E; "off" codes 1,3,5,7,9.
  const std::string condensed_off = "\x1bM0", wide_on = "\x1d!\x10", wide_off = std::string("\x1d!\0\x1d" "B0", 6),
                    underline_off = "\x1b-0", bold_on = "\x1b" "E\x01", bold_off = "\x1b" "E0";
  const std::string off = condensed_off + wide_off + underline_off + bold_off;
  const std::string CRLF = "\r\n";
  const std::string expected = off + wide_on + bold_on + "Tallyra Demo" + wide_off + bold_off + CRLF +
                               "Ticket  0002" + CRLF + Left("Milk", 10) + " " + Right("0.90", 7) + CRLF +
                               Left("Eggs", 10) + " " + Right("2.10", 7) + CRLF + bold_on + "TOTAL " +
                               Right("3.00", 7) + " " + bold_off + CRLF + "Gracias \xA4 \xA0" + CRLF +
                               std::string(drawer, 5) + std::string(cut, 4) + condensed_off + off;
  EXPECT_EQ(cups.read_file(sink), expected);
}

}  // namespace
