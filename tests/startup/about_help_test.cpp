// The About text and the numbered pages of help files.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/ui.h"
#include "runtime/startup/about_help.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/language_file.h"
#include "tests/support/runtime_fixture.h"

namespace {
// Writes small help and message files into the test's folder, then checks how they are found,
// read, filled in and shown. SetUp stores the application name and the document folder, from which
// an empty file name resolves to TPHELP.HLP. The page helper turns a page or its error code into
// one string, so both fit the same table of cases. The last test opens real boxes on the headless
// display; the driver's steps have to be queued before the call that shows the box they act on.
class AboutHelp : public RuntimeFixture {
 protected:
  AboutHelp() {
    folder_tag_ = "tallyra-help";
    enter_folder_ = true;
    with_value_tables_ = true;
    with_variables_ = true;
    check_pool_ = true;
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    // An ASSERT failing in the base SetUp only returns from that function, so the failure has to
    // be looked for before the settings are written.
    if (HasFatalFailure()) return;
    ASSERT_EQ(env_write(env::settings, env::apname, sv("TP0001")), 0);
    ASSERT_EQ(env_write(env::settings, env::docpath, sv(win_folder())), 0);
  }
  // Caption and text of a page, or "<code N>".
  std::string page(const std::string& file, std::uint16_t n) {
    StringValue caption, text;
    ResultCode code = help_page_read(sv(file), n, &caption, &text);
    // On an error the two texts are not looked at; the code stands in their place, as in "<code
    // 164>" for a page that is not in the file.
    if (code) return "<code " + std::to_string(code) + ">";
    return str(caption) + "|" + str(text);
  }
};

TEST_F(AboutHelp, PagesByTheirNumberField) {
  // The first line of a page is its caption and the later ones its text, joined by CR LF with none
  // at the end. Page 8 has one line, so its text is empty.
  write("TPHELP.HLP",
        "07 Index\r\n"
        "07 First line\r\n"
        " 7 Second line\r\n"
        "08 Other page\r\n"
        "0150 Big page\r\n"
        "0150 Its text\r\n");
  std::string path = str(help_file_path(sv("")));
  ASSERT_NE(path.find("TPHELP.HLP"), std::string::npos) << path;
  struct Case {
    std::uint16_t page;
    const char* expected;
  } cases[] = {
      {7, "Index|First line\r\nSecond line"},  // blanks in the number field read as zeros
      {8, "Other page|"},
      {150, "Big page|Its text"},  // above 100 the number field has four characters
      {9, "<code 164>"},
  };
  for (const Case& c : cases) EXPECT_EQ(page(path, c.page), c.expected) << c.page;
  EXPECT_EQ(env_count(env::fileln), 0) << "the line queue is left empty";
}

TEST_F(AboutHelp, HelpFilesAreFoundInTheHelpFolderAndLocalised) {
  // The language setting is "ES" but the file name carries it in small letters.
  write("Help/TPHELP_es.HLP", "01 Ayuda\r\n");
  ASSERT_EQ(env_write(env::settings, env::helppath, sv(win_folder() + "\\Help")), 0);
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
  std::string path = str(help_file_path(sv("")));
  EXPECT_NE(path.find("TPHELP_es.HLP"), std::string::npos) << path;
  EXPECT_EQ(page(path, 1), "Ayuda|");
  EXPECT_EQ(str(help_file_path(sv("NONE.HLP"))), "");
  // The argument is "file,page". A missing file gives file_not_found, whereas a page missing from
  // an existing file gives 164.
  EXPECT_EQ(show_help_page(sv("NONE.HLP,1")), rc::file_not_found);
}

TEST_F(AboutHelp, FormatArgumentsAreTakenInOrderAndNeverBeyondTheList) {
  StringValue args[] = {sv("a"), sv("b")};
  struct Case {
    const char* format;
    const char* expected;
  } cases[] = {
      {"%s-%s", "a-b"},
      {"100%% %s", "100% a"},
      {"%s %s %s %s", "a b  "},  // more %s than arguments: empty texts
      {"%d %n %x", "%d %n %x"},  // no other conversion is ever carried out
      {"end%", "end%"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(format_text_arguments(sv(c.format), args, 2)), c.expected) << c.format;
}

TEST_F(AboutHelp, AboutTextNamesTheApplicationAndTheRuntime) {
  ASSERT_EQ(env_write(env::settings, env::apdesc, sv("Tallyra for Windows")), 0);
  std::string about = str(about_text(sv("2")));
  // Only these parts are searched for, so the wording around them can change without failing the
  // test.
  for (const char* part : {"2017", "Tallyra for Windows", "2.20", "1700"})
    EXPECT_NE(about.find(part), std::string::npos) << part << " in " << about;
}
TEST_F(AboutHelp, AboutArgumentsComeInTheirOrder) {
  language_file_reset();
  write("QZ_LANG_ES.MSJ", "0076 1=%s 2=%s 3=%s 4=%s 5=%s 6=%s 7=%s\r\n");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
  ASSERT_EQ(env_write(env::settings, env::apdesc, sv("Tallyra for Windows")), 0);
  EXPECT_EQ(str(about_text(sv("caller"))), "1=2017 2=Tallyra for Windows 3=2.20 4=0 5=ES 6=caller 7=1700");
  // The file is rewritten under the same name, so the reset is needed for the new text to be read.
  language_file_reset();
  // The first seven arguments run together without labels: "2.200ES1700" is 2.20, 0, ES, the empty
  // caller text and 1700. Only 8 and 9 are new here.
  write("QZ_LANG_ES.MSJ", "0076 %s%s%s%s%s%s%s8=%s 9=%s\r\n");
  ASSERT_EQ(env_write(env::settings, env::command_line, sv("\"C:\\TP\\tallyra.exe\" /TRACE=1")), 0);
  EXPECT_EQ(str(about_text(sv(""))), "2017Tallyra for Windows2.200ES17008=C:\\TP\\tallyra.exe 9=" + win_folder())
      << "the program without its quotes, then the document folder";
  language_file_reset();
}

// Runs as a driver step while the box is on top. The context is the caller's std::string, which
// must live until the step has run.
void read_caption(void* context) {
  char buffer[128] = {};
  ui_get_text(ui_get_active(), buffer, sizeof buffer);
  *static_cast<std::string*>(context) = buffer;
}

TEST_F(AboutHelp, PagesAndAboutAreShownInInformationBoxes) {
  UiConfig config{};
  config.display = DisplayKind::headless;
  config.width = 800;
  config.height = 600;
  ASSERT_TRUE(ui_init(config));
  write("TPHELP.HLP", "07 Index\r\n07 A text\r\n");
  std::string help_caption, about_caption;
  ui_driver_wait_top("Index");
  ui_driver_call(read_caption, &help_caption);
  ui_driver_click_caption("Aceptar");
  // Nothing before the comma means the application's own help file, here TPHELP.HLP.
  EXPECT_EQ(show_help_page(sv(",7")), 0);
  ui_driver_wait_top("Acerca de");
  ui_driver_call(read_caption, &about_caption);
  ui_driver_click_caption("Aceptar");
  EXPECT_EQ(show_about(sv("2")), 0);
  EXPECT_EQ(help_caption, "Index");
  EXPECT_EQ(about_caption, "Acerca de");
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(ui_driver_pending(), 0);
  // A page without lines shows no box: a click queued for one is still pending afterwards.
  ui_driver_click_caption("Aceptar");
  EXPECT_EQ(show_help_page(sv(",9")), 164);
  EXPECT_EQ(ui_driver_pending(), 1);
  // Drops the click left pending on purpose, before the display goes down.
  ui_driver_reset();
  ui_shutdown();
}
}  // namespace
