// The default answer to a lost database connection: message 0021 in a Retry/Cancel box on the
// headless display, answered as a person would.
#include <gtest/gtest.h>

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
  for (const Case& c : cases) {
    ui_driver_wait_top("Mensaje Informativo");
    ui_driver_click_caption(c.button);
    EXPECT_EQ(sql_lost_ask(1, sv("server closed the connection unexpectedly")), c.again) << c.button;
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

}  // namespace
