// After an interrupted run the till opens the data recovery choice: a till process storing and
// deleting sales is killed with SIGKILL mid-write, the next start shows message 0115 and then the
// "Reorg. Options" form on the headless display; choosing the reorganisation (UnLock and Reorg.)
// repairs the data file: every sale whose insert had returned is there once, the index holds every
// live record in key order and the free list exactly the deleted ones.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/ui.h"
#include "platform/ui/ui_driver.h"
#include "runtime/mant/recovery_form.h"
#include "tests/pos/selling_till.h"

namespace {
class PosRecoveryForm : public SellingTillTest {
 protected:
  PosRecoveryForm() : SellingTillTest("tallyra-recover", "Recovery shop") {}
  void TearDown() override {
    ui_driver_reset();
    SellingTillTest::TearDown();
    if (ui_is_initialised()) ui_shutdown();
  }
};

TEST_F(PosRecoveryForm, KilledTillIsRepairedThroughTheRecoveryChoice) {
  const std::string program = folder_ + "/tallyra";
  pid_t child = 0;
  ASSERT_NO_FATAL_FAILURE(StartSelling("S", 20261218, &child));
  WaitForEvents(1500);
  ASSERT_NO_FATAL_FAILURE(KillSelling(child));
  ASSERT_EQ(read("TPFSTAT.DAT").substr(0, 1), "1") << "the killed run is marked as started";

  // The next start, on a headless display: message 0115, then the recovery choice.
  UiConfig config{};
  config.display = DisplayKind::headless;
  config.width = 1024;
  config.height = 768;
  ASSERT_TRUE(ui_init(config));
  int backup_ticked = -1;
  ui_driver_wait_top("Solicitud de Informaci\xF3n");  // "Ultima sesion interrumpida. Recuperacion de datos"
  ui_driver_click_id(1);
  ui_driver_wait_top(kRecoveryTitle);
  ui_driver_call(
      [](void* p) {
        // Backup depends on the day's backups: it is left out, so that only UnLock and Reorg. run.
        WindowHandle box = ui_get_item(ui_get_active(), 2002);
        int checked = box ? static_cast<int>(ui_send_message(box, bm::get_check, 0, 0)) : -1;
        *static_cast<int*>(p) = checked;
        if (checked == 1) ui_send_message(box, bm::click, 0, 0);
      },
      &backup_ticked);
  ui_driver_click_id(3100);
  ui_driver_wait_top("Mensaje Informativo");  // the message of code 0
  ui_driver_click_id(1);
  ASSERT_EQ(start_till(program), 0);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(ui_driver_pending(), 0) << "the recovery choice did not run as a person answers it";
  EXPECT_NE(backup_ticked, -1) << "the form had no Backup check box";

  const std::string data = read("ventas.FD");
  CrashRecords records;
  ASSERT_NO_FATAL_FAILURE(crash_scan_records(data, kSalesLength, 8, &records));
  crash_expect_records_match(crash_events(read("events.log")), records);
  ASSERT_GT(records.present.size(), 20u) << "the till stored too little to test anything";
  EXPECT_TRUE(records.deleted.empty()) << "the reorganised file holds no deleted record";
  ASSERT_LT(data_file_open(kSales, 0), 128);
  ASSERT_NO_FATAL_FAILURE(crash_expect_keys(kSales, data, kSalesLength, {{0, 8}, {8, 20}}, records));
  ASSERT_EQ(data_file_close(kSales), 0);
  EXPECT_FALSE(exists("ventas.lock"));
  EXPECT_EQ(runtime_finish(pos_application_event, 0), 0);
  EXPECT_EQ(read("TPFSTAT.DAT").substr(0, 1), "0");
}

}  // namespace
