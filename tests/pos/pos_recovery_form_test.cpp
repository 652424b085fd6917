// After an interrupted run the till opens the data recovery choice: a till process storing and
// deleting sales is killed with SIGKILL mid-write, the next start shows message 0115 and then the
// "Reorg. Options" form on the headless display; choosing the reorganisation (UnLock and Reorg.)
// repairs the data file: every sale whose insert had returned is there once, the index holds every
// live record in key order and the free list exactly the deleted ones.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_driver.h"
#include "pos/pos_constants.h"
#include "pos/pos_hooks.h"
#include "pos/pos_startup.h"
#include "runtime/data/data_file.h"
#include "runtime/data/record_buffer.h"
#include "runtime/mant/recovery_form.h"
#include "runtime/start/runtime_start.h"
#include "tests/support/crash_check.h"
#include "tests/support/runtime_fixture.h"

namespace {
constexpr std::uint16_t kSales = 1;
constexpr std::uint32_t kLength = 28;  // CODE 8, NAME 20
constexpr char kDictionary[] =
    "00**01ventas\r\n01       008 ACODE\r\n01       020 ANAME\r\n31 KEY <0001008>\r\n31 KEY <0009020>\r\n";

ResultCode start_till(const std::string& program) {
  const char* args[] = {program.c_str()};
  return runtime_start(nullptr, 1, sv(""), args, sv(kPosIdentifier), sv(kPosDescription), kPosStartOptions,
                       pos_application_event);
}

// The till's child process: starts (no display: no form opens), then stores and deletes until killed.
[[noreturn]] void selling_till(const std::string& program, int log, unsigned seed) {
  if (start_till(program) != 0 || data_file_open(kSales, 0) >= 128) _exit(5);
  std::mt19937 random(seed);
  std::vector<std::string> codes;
  for (int counter = 0;; ++counter) {
    if (random() % 10 < 7 || codes.empty()) {
      char code[16];
      std::snprintf(code, sizeof code, "S%07d", counter);
      clear_record(kSales, 0);
      crash_put_field(kSales, code, 0, 8);
      crash_put_field(kSales, "item " + std::to_string(random() % 1000), 8, 20);
      crash_log_event(log, 'i', code);
      if (data_file_insert(kSales) >= 128) _exit(6);
      crash_log_event(log, 'I', code);
      codes.emplace_back(code);
    } else {
      std::size_t pick = random() % codes.size();
      if (data_file_find(kSales, 1, sv(codes[pick]), 0) != 0) _exit(7);
      crash_log_event(log, 'd', codes[pick]);
      if (data_file_delete(kSales, 0) >= 128) _exit(8);
      crash_log_event(log, 'D', codes[pick]);
      codes.erase(codes.begin() + static_cast<std::ptrdiff_t>(pick));
    }
  }
}

class PosRecoveryForm : public RuntimeFixture {
 protected:
  PosRecoveryForm() {
    started_stack_kib_ = kPosStackSize;
    folder_tag_ = "tallyra-recover";
    enter_folder_ = true;
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    write("TPDICC.DAT", kDictionary);
    write("TPCLCFIX.DAT", "NOM$='Recovery shop'\n");
    pos_install_hooks();
  }
  void TearDown() override {
    ui_driver_reset();
    RuntimeFixture::TearDown();
    if (ui_is_initialised()) ui_shutdown();
    runtime_set_application_hooks(nullptr);
  }
};

TEST_F(PosRecoveryForm, KilledTillIsRepairedThroughTheRecoveryChoice) {
  const std::string program = folder_ + "/tallyra";
  const int log = open((folder_ + "/events.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ASSERT_GE(log, 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) selling_till(program, log, 20261218);
  close(log);
  for (int wait = 0; wait < 1000 && read("events.log").size() < 1500; ++wait) {
    timespec tick{0, 10 * 1000000L};
    nanosleep(&tick, nullptr);
  }
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the till stopped by itself with " << WEXITSTATUS(status);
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
  ASSERT_NO_FATAL_FAILURE(crash_scan_records(data, kLength, 8, &records));
  crash_expect_records_match(crash_events(read("events.log")), records);
  ASSERT_GT(records.present.size(), 20u) << "the till stored too little to test anything";
  EXPECT_TRUE(records.deleted.empty()) << "the reorganised file holds no deleted record";
  ASSERT_LT(data_file_open(kSales, 0), 128);
  ASSERT_NO_FATAL_FAILURE(crash_expect_keys(kSales, data, kLength, {{0, 8}, {8, 20}}, records));
  ASSERT_EQ(data_file_close(kSales), 0);
  EXPECT_FALSE(exists("ventas.lock"));
  EXPECT_EQ(runtime_finish(pos_application_event, 0), 0);
  EXPECT_EQ(read("TPFSTAT.DAT").substr(0, 1), "0");
}

}  // namespace
