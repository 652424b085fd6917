// A document printed on "WINPRN" with the till's compatibility bit: the output channel hands the
// lines to the graphics printer, which draws them into a PDF that arrives on the queue chosen in
// the printer choice dialog. And a destination named directly prints raw.
#include <string>

#include "platform/print/print.h"
#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_driver.h"
#include "runtime/output/windows_printer.h"
#include "tests/output/document_fixture.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/private_cups.h"

namespace {

class PrinterDocument : public DocumentTest {
 protected:
  PrivateCups cups;
  std::string office, ticket;

  PrinterDocument() {
    ui_width_ = 800;
    ui_height_ = 600;
  }
  void BringUp() override {
    DocumentTest::BringUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(cups.start()) << cups.why();
    office = cups.add_raw_queue("office");
    ticket = cups.add_raw_queue("ticket");
    ASSERT_FALSE(office.empty() || ticket.empty()) << cups.why();
    state_word_set(sysvar::sys_compat, 0x80);
  }
  void TakeDown() override {
    windows_printer_reset();
    print_reset();
    ui_driver_reset();
  }
};

TEST_F(PrinterDocument, WinprnDrawsTheDocumentIntoAPdfOnTheChosenQueue) {
  Insert("0002", "1", "Milk", "0.90");
  Insert("0002", "2", "Eggs", "2.10");
  Find("0002");
  Template("T.PDC", {"01001\x0E\x1CTICKET 0002\x17", "00001\x12\\\\\\\\\\|####.##\x19TEXT{lines},AMOUNT{lines}"});
  ui_driver_wait_top("Imprimir");
  ui_driver_double_click_row(list_dialog_list_id, 0);  // office, ticket, PDF
  ASSERT_EQ(print_document(sv("WINPRN"), sv("T.PDC"), sv(""), sv(""), sv(""), 0, sv(""), sv(""), nullptr), 0)
      << ui_driver_failure();
  ASSERT_TRUE(cups.wait_idle());
  EXPECT_EQ(cups.read_file(ticket), "");
  const std::string pdf = cups.read_file(office);
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
  const std::string text = folded_pdf_text(office);
  // The wide bold heading is laid out apart from the narrow lines.
  EXPECT_NE(text.find("TICKET"), std::string::npos) << text;
  EXPECT_NE(text.find("0002"), std::string::npos) << text;
  EXPECT_NE(text.find("Milk 0.90"), std::string::npos) << text;
  EXPECT_NE(text.find("Eggs 2.10"), std::string::npos) << text;
}

TEST_F(PrinterDocument, DestinationsAreSpoolerPrintersWithTheCompatibilityBit) {
  Run("LPT1$='ticket';LPT2$='nowhere'");
  EXPECT_EQ(classify_device(sv("ticket")), 0x90);
  EXPECT_EQ(classify_device(sv("folder\\ticket")), 0x81);  // a path is never a destination
  EXPECT_EQ(classify_device(sv("LPT1")), 0xD4);              // a raw printer with control codes
  EXPECT_EQ(classify_device(sv("LPT2")), 0xC5);              // still a printer port
  state_word_set(sysvar::sys_compat, 0);
  EXPECT_EQ(classify_device(sv("ticket")), 0x81);
}

TEST_F(PrinterDocument, ADestinationNamedAsTheDevicePrintsRaw) {
  NoCurrentFile();
  Template("T.PDC", {"01001Caf\xE9 \x1C" "ok\x17"});
  ASSERT_EQ(print_document(sv("ticket"), sv("T.PDC"), sv(""), sv(""), sv(""), 0, sv(""), sv(""), nullptr), 0);
  ASSERT_TRUE(cups.wait_idle());
  // A raw spooler printer without a printer port has no control codes: letters as they are, the
  // control character left out, and 72 lines a page (record 0): the document ends on the next page.
  std::string expected = "Caf\xE9 ok";
  for (int row = 1; row <= 72; ++row) expected += "\r\n";
  EXPECT_EQ(cups.read_file(ticket), expected);
}

}  // namespace
