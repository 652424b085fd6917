// The graphics printer "WINPRN": the page arithmetic, a document chosen in the
// printer choice dialog and printed to a queue of a private CUPS daemon (the
// PDF that arrives is read back with pdfinfo, pdffonts and pdftotext), the
// "PDF" entry that saves the document in the document folder and says where,
// a cancelled dialog, and the PDF hooks.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "platform/print/print.h"
#include "runtime/core/last_error.h"
#include "runtime/output/pdf_hooks.h"
#include "runtime/output/windows_printer.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/language_file.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/private_cups.h"
#include "tests/support/runtime_fixture.h"

namespace {

std::string screenshot_path(const std::string& name) {
  std::string folder = std::string(TALLYRA_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(folder);
  return folder + "/" + name;
}

TEST(WindowsPrinterMetrics, PageArithmetic) {
  struct Case {
    std::int32_t width, height;
    WindowsPrinterMetrics expected;
  };
  const Case cases[] = {
      {4960, 7016, {108, 81, 64, 100, 350, 280, 6805}},  // A4 portrait at 600 dpi
      {7016, 4960, {90, 67, 36, 126, 248, 198, 4811}},   // the same page in landscape
      {2550, 3300, {55, 41, 64, 47, 165, 132, 3201}},    // letter at 300 dpi
  };
  for (const Case& c : cases) {
    WindowsPrinterMetrics m = windows_printer_metrics(c.width, c.height);
    EXPECT_EQ(m.character_size, c.expected.character_size) << c.width;
    EXPECT_EQ(m.font_height, c.expected.font_height) << c.width;
    EXPECT_EQ(m.lines_per_page, c.expected.lines_per_page) << c.width;
    EXPECT_EQ(m.line_height, c.expected.line_height) << c.width;
    EXPECT_EQ(m.top, c.expected.top) << c.width;
    EXPECT_EQ(m.left, c.expected.left) << c.width;
    EXPECT_EQ(m.full, c.expected.full) << c.width;
  }
}

class WindowsPrinterTest : public RuntimeFixture {
 protected:
  PrivateCups cups;
  std::string office_sink;

  WindowsPrinterTest() {
    with_value_tables_ = true;
    with_variables_ = true;
    ui_width_ = 800;
    ui_height_ = 600;
    folder_tag_ = "tallyra-winprn";
    check_stack_ = true;
  }
  void BringUp() override {
    ASSERT_TRUE(cups.start()) << cups.why();
    office_sink = cups.add_raw_queue("office");
    ASSERT_FALSE(office_sink.empty()) << cups.why();
    ASSERT_FALSE(cups.add_raw_queue("ticket").empty()) << cups.why();
    ASSERT_EQ(env_write(env::settings, env::docpath, sv(win_folder())), 0);
  }
  void TakeDown() override {
    windows_printer_reset();
    print_reset();
    ui_driver_reset();
  }
  // The dialog lists the destinations in order, then "PDF": office, ticket, PDF.
  static void choose_row(std::int32_t row, const char* screenshot) {
    ui_driver_wait_top("Imprimir");
    if (screenshot) ui_driver_screenshot(screenshot_path(screenshot).c_str());
    ui_driver_double_click_row(list_dialog_list_id, row);
  }
};

TEST_F(WindowsPrinterTest, DocumentArrivesAsPdfOnTheChosenQueue) {
  choose_row(0, "printer_choice_dialog.png");
  ASSERT_EQ(open_windows_printer(sv("WINPRN"), sv("Cierre de caja")), 0) << ui_driver_failure();
  EXPECT_STREQ(ui_driver_failure(), "");
  // 70 lines: lines are 100 units apart from y = 350 and a page is full from y = 6805 on, so the
  // first page takes 65 of them; the first line prints wide and bold.
  std::string text = "\x0e\x1c" "CIERRE DE CAJA\r\n";
  for (int i = 2; i <= 70; ++i) text += "Linea " + std::to_string(i) + " importe " + std::to_string(i * 3) + ",00\r\n";
  ASSERT_EQ(write_windows_printer(sv(text)), 0);
  ASSERT_EQ(write_windows_printer(sv("\x11" "Fin del informe")), 0);
  ASSERT_EQ(close_windows_printer(), 0);
  ASSERT_TRUE(cups.wait_idle());
  EXPECT_EQ(cups.job_titles(), std::vector<std::string>{"Cierre de caja"});
  std::string pdf = cups.read_file(office_sink);
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(pdf_pages(office_sink), 2);
  std::string printed = folded_pdf_text(office_sink);
  EXPECT_NE(printed.find("CIERRE DE CAJA"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Linea 65 importe 195,00"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Linea 70 importe 210,00"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Fin del informe"), std::string::npos);
  // Line 66 starts the second page.
  std::size_t page_break = printed.find('\f');
  ASSERT_NE(page_break, std::string::npos);
  EXPECT_LT(printed.find("Linea 65 "), page_break);
  EXPECT_GT(printed.find("Linea 66 "), page_break);
  // The wide bold font stays for the lines after it: the document uses the bold face only.
  std::string fonts = pdf_fonts(office_sink);
  EXPECT_NE(fonts.find("LiberationMono-Bold"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("LiberationMono "), std::string::npos) << fonts;
}

TEST_F(WindowsPrinterTest, PdfEntrySavesTheDocumentAndSaysWhere) {
  choose_row(2, nullptr);
  ui_driver_wait_top("Mensaje Informativo");
  ui_driver_screenshot(screenshot_path("printer_pdf_saved.png").c_str());
  ui_driver_key(vk::enter, 0);
  ASSERT_EQ(open_windows_printer(sv("WINPRN"), sv("Ticket 12/3")), 0) << ui_driver_failure();
  ASSERT_EQ(write_windows_printer(sv("TALLYRA SHOP\r\n\x11" "Total 12,50\r\n")), 0);
  ASSERT_EQ(close_windows_printer(), 0);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(ui_driver_pending(), 0) << "the message box saying where was not shown";
  // The file is in the document folder, named after the document (the "/" made harmless) and the time.
  std::string saved;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) saved = entry.path().filename().string();
  EXPECT_TRUE(std::regex_match(saved, std::regex(R"(Ticket 12_3_\d{8}_\d{6}\.pdf)"))) << saved;
  EXPECT_EQ(pdf_pages(os(saved)), 1);
  std::string printed = folded_pdf_text(os(saved));
  EXPECT_NE(printed.find("TALLYRA SHOP"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Total 12,50"), std::string::npos) << printed;
  // Nothing went to a printer, and the normal face was used (0x11 changes nothing).
  ASSERT_TRUE(cups.wait_idle());
  EXPECT_TRUE(cups.job_titles().empty());
  EXPECT_EQ(pdf_fonts(os(saved)).find("Bold"), std::string::npos);

  // The same document again at once (most likely within the same second) keeps the first file.
  choose_row(2, nullptr);
  ui_driver_wait_top("Mensaje Informativo");
  ui_driver_key(vk::enter, 0);
  ASSERT_EQ(open_windows_printer(sv("WINPRN"), sv("Ticket 12/3")), 0) << ui_driver_failure();
  ASSERT_EQ(write_windows_printer(sv("Second copy\r\n")), 0);
  ASSERT_EQ(close_windows_printer(), 0);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Ticket 12_3_\d{8}_\d{6}(_2)?\.pdf)"))) << name;
    ++files;
  }
  EXPECT_EQ(files, 2);
  EXPECT_NE(folded_pdf_text(os(saved)).find("TALLYRA SHOP"), std::string::npos) << "the first file was replaced";
}

TEST_F(WindowsPrinterTest, LanguageFileWithoutTheseNumbersKeepsTheDefaults) {
  // A language file whose numbers pass over the printer's messages (its gaps read as empty texts).
  write("QZ_LANG_EN.MSJ", "0001 Memory initialisation failed\r\n0012 Information\r\n0200 Last\r\n");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("EN")), 0);
  language_file_reset();
  choose_row(2, nullptr);
  ui_driver_wait_top("Information");
  ui_driver_key(vk::enter, 0);
  ASSERT_EQ(open_windows_printer(sv("WINPRN"), sv("Ticket")), 0) << ui_driver_failure();
  ASSERT_EQ(write_windows_printer(sv("x")), 0);
  ASSERT_EQ(close_windows_printer(), 0);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(ui_driver_pending(), 0);
  language_file_reset();
}

// The dialog's buttons carry the catalogue's captions (message 0131), as message boxes do, also before
// any message box was shown; a language file changes them.
TEST_F(WindowsPrinterTest, DialogButtonsSayWhatTheCatalogueSays) {
  ui_set_answer_caption(answer::ok, nullptr);
  ui_set_answer_caption(answer::cancel, nullptr);
  ui_driver_wait_top("Imprimir");
  ui_driver_expect_text(answer::ok, "Aceptar");
  ui_driver_expect_text(answer::cancel, "Cancelar");
  ui_driver_click_caption("Cancelar");
  EXPECT_EQ(open_windows_printer(sv("WINPRN"), sv("Ticket")), rc::cancelled);
  write("QZ_LANG_EN.MSJ", "0131 Accept,Dismiss,,,,Yes,No\r\n0152 Print\r\n");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("EN")), 0);
  language_file_reset();
  ui_driver_wait_top("Print");
  ui_driver_expect_text(answer::ok, "Accept");
  ui_driver_expect_text(answer::cancel, "Dismiss");
  ui_driver_click_caption("Dismiss");
  EXPECT_EQ(open_windows_printer(sv("WINPRN"), sv("Ticket")), rc::cancelled);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(ui_driver_pending(), 0);
  language_file_reset();
}

TEST_F(WindowsPrinterTest, CancelledDialogPrintsNothing) {
  ui_driver_wait_top("Imprimir");
  ui_driver_click_id(answer::cancel);
  EXPECT_EQ(open_windows_printer(sv("WINPRN"), sv("Ticket")), rc::cancelled);
  EXPECT_EQ(error_code(), 0) << "a cancel is no error";
  EXPECT_EQ(write_windows_printer(sv("lost")), rc::device_io);
  EXPECT_EQ(close_windows_printer(), 0);
  ASSERT_TRUE(cups.wait_idle());
  EXPECT_TRUE(cups.job_titles().empty());
}

TEST_F(WindowsPrinterTest, PdfHooksReportTheFeatureRemoved) {
  EXPECT_EQ(Pdf_DevInit(sv("informe.pdf")), rc::feature_removed);
  EXPECT_EQ(str(error_detail_text()), "Pdf_DevInit");
  EXPECT_EQ(error_code(), rc::feature_removed);
  EXPECT_EQ(Pdf_DevPrint(sv("text")), rc::feature_removed);
  EXPECT_EQ(str(error_detail_text()), "Pdf_DevPrint");
}

TEST_F(WindowsPrinterTest, PdfBackgroundFoundInTheDocumentFolders) {
  struct Case {
    const char* files;  // comma-separated files present
    const char* database;
    const char* found;  // file expected in (9, 3), "" for none
  };
  const Case cases[] = {
      {"pdf_shop_TICKET.png,pdf_TICKET.png", "host,'shop',user", "pdf_shop_TICKET.png"},
      {"pdf_TICKET.png", "host,'shop',user", "pdf_TICKET.png"},
      {"pdf_TICK@T.png,pdf_OTHER.png", "", "pdf_TICK@T.png"},
      {"pdf_OTHER.png", "", ""},
  };
  for (const Case& c : cases) {
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) std::filesystem::remove(entry.path());
    std::string files = c.files;
    for (std::size_t at = 0; at <= files.size();) {
      std::size_t comma = std::min(files.find(',', at), files.size());
      write(files.substr(at, comma - at), "png");
      at = comma + 1;
    }
    ASSERT_EQ(env_write(env::settings, env::database, sv(c.database)), 0);
    ASSERT_EQ(env_write(env::misc, 3, sv("")), 0);
    ResultCode code = find_pdf_background(sv("FORMS\\TICKET.PDC"));
    std::string stored = str(env_read(env::misc, 3));
    if (*c.found) {
      EXPECT_EQ(code, 0) << c.files;
      EXPECT_EQ(stored, win_folder() + "\\" + c.found) << c.files;
    } else {
      EXPECT_EQ(code, rc::nothing) << c.files;
      EXPECT_EQ(stored, "") << c.files;
    }
  }
}

}  // namespace
