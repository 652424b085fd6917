// The till's start-up load: configuration files, language variables, printer codes, run state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pos/pos_constants.h"
#include "pos/pos_entry.h"
#include "pos/pos_hooks.h"
#include "pos/pos_startup.h"
#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/variables.h"
#include "runtime/start/runtime_start.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "tests/support/runtime_fixture.h"

namespace {
// Runs the till's start-up against configuration files written into a temporary folder, then reads
// back the variables, messages and run state it leaves. A test writes its files first, calls
// start(), inspects the results through text_variable() and may end the run with runtime_finish().
// TPFSTAT.DAT carries the run mark between those steps: "1" while a run is open, "0" after a clean
// end. The hooks are installed after the base set-up and removed after the base tear-down.
class PosStartup : public RuntimeFixture {
 protected:
  PosStartup() {
    started_stack_kib_ = kPosStackSize;
    folder_tag_ = "tallyra-pos";
    enter_folder_ = true;
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    pos_install_hooks();
  }
  void TearDown() override {
    RuntimeFixture::TearDown();
    runtime_set_application_hooks(nullptr);
  }
  // Without an option the argument count is 1, so the null second entry of args lies outside the
  // range passed on. Start options are 0 here, and the result is returned unchecked so that tests
  // can expect failures.
  ResultCode start(const char* option = nullptr) {
    std::string program = folder_ + "/tallyra";
    const char* args[] = {program.c_str(), option};
    return runtime_start(nullptr, option ? 2 : 1, sv(""), args, sv(kPosIdentifier), sv(kPosDescription), 0,
                         pos_application_event);
  }
  std::string text_variable(const char* name) {
    StackMark mark = work_stack_mark();
    StringValue value = variable_read_value(sv(name));
    // The text is copied into a std::string before the work stack is released, because the value
    // may lie on that stack. A failed read gives "<error>", which keeps it apart from an unset
    // variable, which reads empty.
    std::string text = string_value_code(value) ? "<error>" : std::string(sv_view(value));
    work_stack_release(mark);
    return text;
  }
};

TEST_F(PosStartup, LoadsTheShopConfigurationAndMarksTheRun) {
  write("TPCLCFIX.DAT", "NOM$='Bazar Lola'\r\nOPDRW$='27,112,0,25,250';PAPCT$=''\n");
  // A language variable is given as a message number: ABOUT$=0075 ends up holding the text of
  // message 0075, "Acerca de".
  write("TP/LANGVARS.DAT", "ABOUT$=0075\r\nLOC$=0019\r\n");
  ASSERT_EQ(start(), 0) << sv_view(error_detail_text());
  EXPECT_EQ(text_variable("NOM$"), "Bazar Lola");
  // The length 5 is needed because the third code is 0: without it the expected string would stop
  // after two bytes.
  EXPECT_EQ(text_variable("OPDRW$"), std::string("\x1b\x70\x00\x19\xfa", 5));
  EXPECT_EQ(text_variable("PAPCT$"), "");
  EXPECT_EQ(text_variable("PSW$"), "") << "an unset variable reads empty";
  EXPECT_EQ(text_variable("ABOUT$"), "Acerca de");
  EXPECT_EQ(text_variable("LOC$"), ",.'0123456789,-D',' NS','  ,NO,SI'") << "a text holding quotes is quoted safely";
  EXPECT_EQ(sv_view(env_read(env::settings, env::langmodule)), "ES") << "the till's default language";
  EXPECT_EQ(read("TPFSTAT.DAT").substr(0, 1), "1");
  EXPECT_EQ(runtime_finish(pos_application_event, 0), 0);
  EXPECT_EQ(read("TPFSTAT.DAT").substr(0, 1), "0");
}

TEST_F(PosStartup, RequiredFileAloneIsEnough) {
  write("TPCLCFIX.DAT", "OPDRW$=''\n");
  ASSERT_EQ(start(), 0) << sv_view(error_detail_text());
  EXPECT_EQ(text_variable("OPDRW$"), "") << "an empty code list stays empty";
  EXPECT_EQ(text_variable("NOM$"), "");
  EXPECT_EQ(text_variable("PSW$"), "");
  EXPECT_EQ(text_variable("PAPCT$"), "");
}

TEST_F(PosStartup, PaperCutCodesBecomeBytesToo) {
  write("TPCLCFIX.DAT", "PAPCT$='29, 86 ,322'\n");  // blanks around items; one byte each, low 8 bits
  ASSERT_EQ(start(), 0) << sv_view(error_detail_text());
  // 29 and 86 become 0x1d and 0x56; 322 is 256 + 66, so its low byte is 66, or 0x42.
  EXPECT_EQ(text_variable("PAPCT$"), std::string("\x1d\x56\x42", 3));
}

TEST_F(PosStartup, LaterFilesOverrideEarlierOnes) {
  write("TPCLCUSR.DAT", "NOM$='Primera'\n");
  write("TPCLCFIX.DAT", "NOM$='Segunda'\n");
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(text_variable("NOM$"), "Segunda");
}

TEST_F(PosStartup, FilesLoadInTheirOrderAndTheDataFolderPrefixIsDropped) {
  // Items 2, 3, 4, 5: each file sets its own variable and overrides the one before.
  write("TPCLCUSR.DAT", "DIR$='usr';CIF$='usr';VEN$='usr';WPR$='usr'\n");
  write("TPPARINI.DAT", "CIF$='parini';VEN$='parini';WPR$='parini'\n");  // found without the data folder
  write("TPCLCFIX.DAT", "VEN$='fix';WPR$='fix'\n");
  write("QZCLCUSR.DAT", "WPR$='qz'\n");
  ASSERT_EQ(start(), 0) << sv_view(error_detail_text());
  // Each variable keeps the value of the last file that set it, so the four results together fix
  // the order. If TPCLCFIX.DAT loaded before TPPARINI.DAT, for example, VEN$ would read "parini".
  EXPECT_EQ(text_variable("DIR$"), "usr");
  EXPECT_EQ(text_variable("CIF$"), "parini");
  EXPECT_EQ(text_variable("VEN$"), "fix");
  EXPECT_EQ(text_variable("WPR$"), "qz");
}

TEST_F(PosStartup, MissingRequiredFileEndsStartUpWithItsName) {
  EXPECT_EQ(start(), rc::file_not_found);
  EXPECT_FALSE(exists("TPFSTAT.DAT")) << "the run must not be marked started";
  // The box shown by start-up has cleared the detail: the item alone names the file.
  EXPECT_EQ(load_configuration_item(sv("%APNAME%CLCFIX.DAT;1")), rc::file_not_found);
  EXPECT_EQ(sv_view(error_detail_text()), "TPCLCFIX.DAT");
  EXPECT_EQ(load_configuration_item(sv("%APNAME%CLCUSR.DAT")), 0) << "an optional file may be absent";
}

TEST_F(PosStartup, FailingStatementNamesTheFile) {
  // The first statement is valid and the second has an unclosed parenthesis, so the failure comes
  // from evaluating a file that was found and opened.
  write("TPCLCFIX.DAT", "NOM$='ok'\nNOM$=(1+\n");
  ResultCode code = start();
  EXPECT_GE(code, 128);
  // The message shown has cleared the detail, so load the file again to read it.
  error_detail_clear();
  EXPECT_EQ(load_configuration_item(sv("%APNAME%CLCFIX.DAT;1")), code);
  EXPECT_NE(std::string(sv_view(error_detail_text())).find("TPCLCFIX.DAT"), std::string::npos);
}

TEST_F(PosStartup, RunMarkThatCannotBeWrittenStopsStartUp) {
  write("TPCLCFIX.DAT", "NOM$='x'\n");
  write("TPFSTAT.DAT/blocked", "");  // a folder where the state file should be
  testing::internal::CaptureStderr();
  EXPECT_EQ(start(), rc::file_io);
  // The capture has to be closed before another can begin; its text is dropped because just the
  // result code matters here.
  testing::internal::GetCapturedStderr();
}

TEST_F(PosStartup, InterruptedRunKeepsItsMark) {
  write("TPCLCFIX.DAT", "NOM$='x'\n");
  // A "1" already in the file before start-up is what a run that never reached runtime_finish()
  // leaves behind. Start-up still succeeds, but reports it.
  write("TPFSTAT.DAT", "1");
  testing::internal::CaptureStderr();
  ASSERT_EQ(start(), 0);
  std::string shown = testing::internal::GetCapturedStderr();
  // Without a window system the information box goes to stderr: message 0115, once.
  const std::string message = "Ultima sesion interrumpida. Recuperacion de datos";
  std::size_t at = shown.find(message);
  ASSERT_NE(at, std::string::npos) << shown;
  EXPECT_EQ(shown.find(message, at + 1), std::string::npos) << "shown more than once";
  EXPECT_EQ(run_state(), 1);
  EXPECT_EQ(runtime_finish(pos_application_event, 0), 0);
  EXPECT_EQ(read("TPFSTAT.DAT").substr(0, 1), "0") << "a clean end clears the mark";
}

TEST_F(PosStartup, TraceBit100ShowsTheAboutTextUnlessBit10IsSet) {
  write("TPCLCFIX.DAT", "NOM$='x'\n");
  struct Case {
    const char* option;
    bool shown;
  } cases[] = {{"/TRACE=256", true}, {"/TRACE=272", false}, {"/TRACE=1", false}};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(start(c.option), 0) << c.option;
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown.find("Acerca de") != std::string::npos, c.shown) << c.option << ": " << shown;
    // Ending the run resets the mark to "0"; otherwise the next case would start as an interrupted
    // run.
    runtime_finish(pos_application_event, 0);
  }
}

TEST_F(PosStartup, ProcessEntryReturnsTheStartFailureOrZero) {
  std::string program = folder_ + "/tallyra";
  write("TPDICC.DAT", "00**01articulos\r\n01       013 ACODIGO\r\n");  // the till loads its dictionary
  const char* argv[] = {program.c_str(), "--headless"};
  EXPECT_EQ(pos_main(2, argv), rc::file_not_found) << "the required file is missing";
  EXPECT_FALSE(pool_is_initialised()) << "a failed start still releases the stores";
  write("TPCLCFIX.DAT", "NOM$='x'\n");
  // The code equals that of the first call but comes from a later step: start-up now succeeds and
  // the missing program block stops the till. The "0" in TPFSTAT.DAT below proves it, since a
  // start without the required file never writes that file.
  EXPECT_EQ(pos_main(2, argv), rc::file_not_found) << "without its program block the till has no window";
  EXPECT_FALSE(pool_is_initialised());
  EXPECT_EQ(read("TPFSTAT.DAT").substr(0, 1), "0") << "the run ended cleanly";
}

// Uses no fixture, so it brings up the memory pool and then the environment store itself, and
// releases them in reverse order.
TEST(PosHooks, DeviceControllerIsReportedRemoved) {
  ASSERT_EQ(pool_init(), 0);
  ASSERT_EQ(env_init(), 0);
  struct {
    ResultCode (*hook)();
    const char* name;
  } hooks[] = {{DevConInit, "DevConInit"}, {DevConManage, "DevConManage"}, {DevConPrint, "DevConPrint"}};
  for (auto& h : hooks) {
    EXPECT_EQ(h.hook(), rc::feature_removed);
    // The detail is compared inside the loop because each hook puts its own name there, replacing
    // the one before.
    EXPECT_EQ(sv_view(error_detail_text()), h.name);
  }
  EXPECT_STREQ(pos_error_name(145), "OUTOFMEMORY");
  // Codes without a name share the fallback "Indefinido": 121 gets it while its neighbour 122 has
  // a text of its own.
  EXPECT_STREQ(pos_error_name(121), "Indefinido");
  EXPECT_STREQ(pos_error_name(182), "Indefinido");  // no item for that code
  EXPECT_STREQ(pos_error_name(122), "Cancelado por el usuario");
  env_free();
  pool_shutdown(true);
}
}  // namespace
