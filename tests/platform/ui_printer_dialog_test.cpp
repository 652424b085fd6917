// The printer choice dialog over the destinations of a private CUPS daemon:
// the default destination is chosen at first, the extra entry comes last, and
// with nothing to choose from the dialog is not shown at all.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/ui.h"
#include "tests/platform/ui_fixture.h"
#include "tests/support/private_cups.h"

namespace {

class PrinterDialogTest : public UiTest {
 protected:
  PrivateCups cups;
  void BringUp() override { ASSERT_TRUE(cups.start()) << cups.why(); }
  void TakeDown() override { ui_driver_reset(); }
};

TEST_F(PrinterDialogTest, DefaultDestinationIsChosenAtFirst) {
  ASSERT_FALSE(cups.add_raw_queue("kitchen").empty()) << cups.why();
  ASSERT_FALSE(cups.add_raw_queue("receipt").empty()) << cups.why();
  ASSERT_TRUE(cups.set_default("receipt"));
  std::string chosen = "stale";
  ui_driver_wait_top("Print");
  ui_driver_key(vk::enter, 0);
  EXPECT_EQ(ui_choose_printer(0, "Print", "Save as PDF", &chosen), printer_choice::destination);
  EXPECT_EQ(chosen, "receipt");
  EXPECT_STREQ(ui_driver_failure(), "");
}

TEST_F(PrinterDialogTest, ExtraEntryComesLastAndCancelIsCancel) {
  ASSERT_FALSE(cups.add_raw_queue("kitchen").empty()) << cups.why();
  std::string chosen = "stale";
  ui_driver_wait_top("Print");
  ui_driver_double_click_row(list_dialog_list_id, 1);
  EXPECT_EQ(ui_choose_printer(0, "Print", "Save as PDF", &chosen), printer_choice::extra);
  EXPECT_EQ(chosen, "");
  ui_driver_wait_top("Print");
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(ui_choose_printer(0, "Print", "Save as PDF", &chosen), printer_choice::cancelled);
  EXPECT_STREQ(ui_driver_failure(), "");
}

TEST_F(PrinterDialogTest, NothingToChooseShowsNoDialog) {
  std::string chosen;
  EXPECT_EQ(ui_choose_printer(0, "Print", nullptr, &chosen), printer_choice::cancelled);
  EXPECT_EQ(ui_driver_pending(), 0);
  // Only the extra entry: it can still be chosen.
  ui_driver_wait_top("Print");
  ui_driver_key(vk::enter, 0);
  EXPECT_EQ(ui_choose_printer(0, "Print", "Save as PDF", &chosen), printer_choice::extra);
}

}  // namespace
