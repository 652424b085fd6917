// The default answer to a lost database connection: message 0021 and the server's reason as one
// line in a Retry/Cancel box with the caption of error messages on the headless display, answered
// as a person would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ui/ui.h"
#include "runtime/data/sql_database.h"
#include "runtime/startup/message_box.h"
#include "tests/support/runtime_fixture.h"

namespace {

class SqlLostBox : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    UiConfig config{};
    config.display = DisplayKind::headless;
    config.width = 800;
    config.height = 600;
    ASSERT_TRUE(ui_init(config));
  }
  void TearDown() override {
    EXPECT_STREQ(ui_driver_failure(), "");
    ui_driver_reset();
    message_box_set_main_window(0);
    ui_shutdown();
    RuntimeFixture::TearDown();
  }
};

TEST_F(SqlLostBox, RetryTriesAgainAndCancelGivesUp) {
  struct Case {
    const char* button;
    bool again;
  } cases[] = {{"Reintentar", true}, {"Cancelar", false}};
  std::filesystem::create_directories(TALLYRA_BINARY_DIR "/screenshots");
  for (const Case& c : cases) {
    ui_driver_wait_top("Alerta de Mensaje Fatal");
    if (c.again) ui_driver_screenshot(TALLYRA_BINARY_DIR "/screenshots/sql-lost-box.png");
    ui_driver_click_caption(c.button);
    // libpq's own text: its lines end in "\n" and go on after a tab.
    EXPECT_EQ(sql_lost_ask(1, sv("FATAL:  terminating connection due to administrator command\n"
                                 "server closed the connection unexpectedly\n\tThis probably means the server "
                                 "terminated abnormally\n\tbefore or while processing the request.\n")),
              c.again)
        << c.button;
    ASSERT_STREQ(ui_driver_failure(), "") << c.button;
  }
  // Without a window system there is nobody to ask: it gives up.
  ui_driver_reset();
  ui_shutdown();
  EXPECT_FALSE(sql_lost_ask(1, sv("gone")));
  UiConfig config{};
  config.display = DisplayKind::headless;
  config.width = 800;
  config.height = 600;
  ASSERT_TRUE(ui_init(config));
}

TEST_F(SqlLostBox, TheServersReasonIsOneLine) {
  struct Case {
    const char* reason;
    const char* line;
  } cases[] = {
      {"server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally\n",
       "server closed the connection unexpectedly This probably means the server terminated abnormally"},
      {"FATAL:  password authentication failed for user \"tallyra\"\r\n", "FATAL: password authentication failed for user \"tallyra\""},
      {"  \n\t first\x7F\x01second \n", "first second"},
      {"Caf\xE9\nni\xF1o", "Caf\xE9 ni\xF1o"},  // Windows-1252 letters stay
      {"\n \r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const StackMark mark = work_stack_mark();
    EXPECT_EQ(std::string(sv_view(sql_reason_line(sv(c.reason)))), c.line) << c.reason;
    work_stack_release(mark);
  }
}

}  // namespace
