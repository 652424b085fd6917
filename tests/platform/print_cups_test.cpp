// platform/print against a private CUPS daemon: raw jobs arrive byte for byte
// in the socat sink of their queue, the default destination and the port
// routes follow CUPS, pages come from the queue's media and resolution, and
// graphics documents arrive as PDF jobs (checked with pdfinfo and pdftotext).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/print/print.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/private_cups.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs the print layer against a CUPS daemon that each test starts for itself, with a raw queue
// "ticket" ready before the test body. Raw tests go through start, write and finish, while
// graphics tests draw on the context they get from the start call and then finish the document.
// What reached a queue is read from its sink file, but only after wait_idle, because the daemon
// works on its own. A handle is spent once its job is finished or cancelled, and refused starts
// must leave none to use.
class PrintCupsTest : public ::testing::Test {
 protected:
  // Destroyed with the fixture, so it outlives TearDown and the daemon object still exists while
  // print_reset runs.
  PrivateCups cups;
  std::string ticket_sink;

  // A fatal failure here skips the test body, but TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(cups.start()) << cups.why();
    ticket_sink = cups.add_raw_queue("ticket");
    ASSERT_FALSE(ticket_sink.empty()) << cups.why();
    ASSERT_TRUE(gfx_init(nullptr));
  }
  // The live count is taken before gfx_shutdown, so a test that leaves a font or context behind
  // fails here even when its own checks passed.
  void TearDown() override {
    print_reset();
    EXPECT_EQ(gfx_live_objects(), 0);
    gfx_shutdown();
  }
};

TEST_F(PrintCupsTest, RawJobBytesArriveUnchanged) {
  // Every byte value, then the cash-drawer code and a cut, in two writes.
  std::string first;
  // Includes byte 0, so the write below must go by size() and not by a terminator.
  for (int i = 0; i < 256; ++i) first.push_back(static_cast<char>(i));
  const std::string second = "\x1b\x70\x00\x19\xfa\x1d\x56\x00\r\n";
  std::string second_bytes(second.data(), 10);
  PrintJob job = 0;
  // The document name is Windows-1252; CUPS gets it in UTF-8.
  ASSERT_EQ(print_raw_start("ticket", "Caja n\xba 2 \xf1", &job), print_code::ok);
  ASSERT_NE(job, 0);
  EXPECT_EQ(print_raw_write(job, first.data(), first.size()), print_code::ok);
  EXPECT_EQ(print_raw_write(job, second_bytes.data(), second_bytes.size()), print_code::ok);
  ASSERT_EQ(print_raw_finish(job), print_code::ok);
  ASSERT_TRUE(cups.wait_idle());
  EXPECT_EQ(cups.read_file(ticket_sink), first + second_bytes);
  // 0xBA and 0xF1 are one byte each in the name given above; in UTF-8 they become C2 BA and C3 B1.
  EXPECT_EQ(cups.job_titles(), std::vector<std::string>{"Caja n\u00ba 2 \u00f1"});
  EXPECT_EQ(cups.job_states(), std::vector<int>{IPP_JSTATE_COMPLETED});
}

TEST_F(PrintCupsTest, DefaultDestinationFollowsTheServer) {
  // Filled beforehand so that the empty name expected below proves the failing call clears it.
  std::string name = "left over";
  // The queue "ticket" already exists, but a queue is not a default until the server is told so.
  EXPECT_EQ(print_default_destination(&name), print_code::no_default);
  EXPECT_EQ(name, "");
  PrintJob job = 0;
  EXPECT_EQ(print_raw_start("", "doc", &job), print_code::no_default);
  EXPECT_EQ(job, 0);

  std::string office_sink = cups.add_raw_queue("office");
  ASSERT_FALSE(office_sink.empty()) << cups.why();
  ASSERT_TRUE(cups.set_default("office"));
  EXPECT_EQ(print_default_destination(&name), print_code::ok);
  EXPECT_EQ(name, "office");
  ASSERT_EQ(print_raw_start("", "doc", &job), print_code::ok);
  EXPECT_EQ(print_raw_write(job, "to the default", 14), print_code::ok);
  ASSERT_EQ(print_raw_finish(job), print_code::ok);
  ASSERT_TRUE(cups.wait_idle());
  EXPECT_EQ(cups.read_file(office_sink), "to the default");
  // The job for the default must not also turn up in the other queue.
  EXPECT_EQ(cups.read_file(ticket_sink), "");
}

TEST_F(PrintCupsTest, DestinationsAreListedAndLookedUp) {
  ASSERT_FALSE(cups.add_raw_queue("bar").empty()) << cups.why();
  std::vector<std::string> names;
  ASSERT_EQ(print_list_destinations(&names), print_code::ok);
  // "ticket" was added first, in SetUp, yet "bar" is expected first: the order is not that of
  // creation.
  EXPECT_EQ(names, (std::vector<std::string>{"bar", "ticket"}));
  EXPECT_TRUE(print_destination_exists("ticket"));
  EXPECT_FALSE(print_destination_exists("nowhere"));
  // Here an empty name does not stand for the default destination, as it does in print_raw_start.
  EXPECT_FALSE(print_destination_exists(""));
  PrintJob job = 0;
  EXPECT_EQ(print_raw_start("nowhere", "doc", &job), print_code::not_found);
  EXPECT_EQ(print_raw_write(job, "x", 1), print_code::invalid);
  EXPECT_EQ(print_raw_finish(job), print_code::invalid);
}

TEST_F(PrintCupsTest, CancelledJobPrintsNothing) {
  PrintJob job = 0;
  ASSERT_EQ(print_raw_start("ticket", "doc", &job), print_code::ok);
  EXPECT_EQ(print_raw_write(job, "half a ticket", 13), print_code::ok);
  print_raw_cancel(job);
  // Cancelling ends the handle, so a later finish is refused and cannot send the 13 bytes already
  // accepted.
  EXPECT_EQ(print_raw_finish(job), print_code::invalid);
  ASSERT_TRUE(cups.wait_idle());
  EXPECT_EQ(cups.read_file(ticket_sink), "");
}

TEST_F(PrintCupsTest, PrinterPortsRouteToDestinationsOrDevices) {
  struct Case {
    const char* port;
    const char* value;
    PrintCode code;
    bool destination;
    const char* name;
  };
  // With no value, LPTn gives /dev/lp(n-1), so LPT3 becomes /dev/lp2. A value that names an
  // existing queue makes a destination; other values are kept unchanged as the device name, even
  // "nowhere".
  const Case cases[] = {
      {"LPT1", "", print_code::ok, false, "/dev/lp0"},
      {"LPT3", "", print_code::ok, false, "/dev/lp2"},
      {"lpt2", "ticket", print_code::ok, true, "ticket"},
      {"LPT1", "/dev/usb/lp0", print_code::ok, false, "/dev/usb/lp0"},
      {"LPT1", "nowhere", print_code::ok, false, "nowhere"},
      {"LPT0", "", print_code::invalid, false, ""},
      {"COM1", "", print_code::invalid, false, ""},
      {"LPT12", "", print_code::invalid, false, ""},
  };
  for (const Case& c : cases) {
    // Starts with wrong contents, so the refused ports also prove that the route is reset to false
    // and an empty name.
    PrintPortRoute route{true, "stale"};
    EXPECT_EQ(print_port_route(c.port, c.value, &route), c.code) << c.port << " " << c.value;
    EXPECT_EQ(route.destination, c.destination) << c.port << " " << c.value;
    EXPECT_EQ(route.name, c.name) << c.port << " " << c.value;
  }
}

TEST_F(PrintCupsTest, PageComesFromTheQueueOrIsA4At600Dpi) {
  ASSERT_FALSE(cups.add_raw_queue("letter", {"media-default=na_letter_8.5x11in", "printer-resolution-default=300dpi"})
                   .empty())
      << cups.why();
  struct Case {
    const char* destination;
    PrintCode code;
    PrintPageSetup page;
  };
  // Letter at 300 dpi is 8.5 x 300 = 2550 by 11 x 300 = 3300. The two failing destinations still
  // get the full A4 page along with their error code.
  const Case cases[] = {
      {"ticket", print_code::ok, {4960, 7016, 600, 600}},
      {"letter", print_code::ok, {2550, 3300, 300, 300}},
      {"nowhere", print_code::not_found, {4960, 7016, 600, 600}},
      {"", print_code::no_default, {4960, 7016, 600, 600}},
  };
  for (const Case& c : cases) {
    PrintPageSetup page{};
    EXPECT_EQ(print_page_setup(c.destination, &page), c.code) << c.destination;
    EXPECT_EQ(page.width, c.page.width) << c.destination;
    EXPECT_EQ(page.height, c.page.height) << c.destination;
    EXPECT_EQ(page.dpi_x, c.page.dpi_x) << c.destination;
    EXPECT_EQ(page.dpi_y, c.page.dpi_y) << c.destination;
  }
}

// Draws two pages of text in device units.
void draw_two_pages(PrintGraphics document, GfxDc dc, const PrintPageSetup& page) {
  // A sixth of an inch in device units: at 600 dpi the height is 100, which is 12 points.
  GfxFont font = gfx_create_font(gfx_font_spec(page.dpi_y / 6, 0, 400, "Lucida Console"));
  GfxFont previous = gfx_select_font(dc, font);
  gfx_text_out(dc, page.width / 10, page.height / 10, "First page of the report", 24);
  // The same context serves both pages: the font stays selected, and text drawn from here on lands
  // on the second page.
  ASSERT_EQ(print_graphics_next_page(document), print_code::ok);
  gfx_text_out(dc, page.width / 10, page.height / 2, "Second page: total 12,50", 24);
  // Puts the earlier font back first, so the context does not hold a deleted one.
  gfx_select_font(dc, previous);
  gfx_delete_font(font);
}

TEST_F(PrintCupsTest, GraphicsDocumentArrivesAsPdfJob) {
  PrintPageSetup page{};
  ASSERT_EQ(print_page_setup("ticket", &page), print_code::ok);
  PrintGraphics document = 0;
  GfxDc dc = 0;
  // The test does not delete dc itself: it comes with the document, and TearDown still expects no
  // live gfx objects.
  ASSERT_EQ(print_graphics_start("ticket", "Cash summary", page, &document, &dc), print_code::ok);
  // 4960 units at 600 dpi are 4960 x 72 / 600 = 595.2 points, the width pdfinfo reports below.
  EXPECT_EQ(gfx_dc_size(dc).width, 4960);
  EXPECT_EQ(gfx_dc_size(dc).height, 7016);
  draw_two_pages(document, dc, page);
  ASSERT_EQ(print_graphics_finish(document), print_code::ok);
  ASSERT_TRUE(cups.wait_idle());
  std::string pdf = cups.read_file(ticket_sink);
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u) << pdf.substr(0, 40);
  EXPECT_EQ(pdf_pages(ticket_sink), 2);
  std::string text = pdf_text(ticket_sink);
  EXPECT_NE(text.find("First page of the report"), std::string::npos) << text;
  EXPECT_NE(text.find("Second page: total 12,50"), std::string::npos) << text;
  // The page is A4 (595 x 842 points), drawn in 600 dpi units.
  EXPECT_NE(command_output("pdfinfo '" + ticket_sink + "'").find("595.2 x 841.92 pts"), std::string::npos);
  EXPECT_EQ(cups.job_titles(), std::vector<std::string>{"Cash summary"});
}

TEST_F(PrintCupsTest, GraphicsDocumentSavedAsFile) {
  TempFolder folder("tallyra-pdf");
  PrintPageSetup page = print_default_page();
  PrintGraphics document = 0;
  GfxDc dc = 0;
  // The runtime's path form: "\" separators.
  std::string path = folder.path + "\\receipt.pdf";
  ASSERT_EQ(print_graphics_start_file(path, page, &document, &dc), print_code::ok);
  draw_two_pages(document, dc, page);
  ASSERT_EQ(print_graphics_finish(document), print_code::ok);
  EXPECT_EQ(pdf_pages(folder.os("receipt.pdf")), 2);
  EXPECT_NE(pdf_text(folder.os("receipt.pdf")).find("Second page: total 12,50"), std::string::npos);
  ASSERT_TRUE(cups.wait_idle());
  // A document saved as a file must not pass through CUPS; waiting first gives a stray job time to
  // show.
  EXPECT_TRUE(cups.job_titles().empty());

  // A cancelled document leaves no file; a folder that does not exist gives file.
  ASSERT_EQ(print_graphics_start_file(folder.path + "/dropped.pdf", page, &document, &dc), print_code::ok);
  print_graphics_cancel(document);
  EXPECT_FALSE(folder.exists("dropped.pdf"));
  EXPECT_EQ(print_graphics_start_file(folder.path + "/no/such/folder/x.pdf", page, &document, &dc), print_code::file);
  // The variable still held the cancelled document's handle, so 0 shows that the failed start
  // cleared it.
  EXPECT_EQ(document, 0);
}

}  // namespace
