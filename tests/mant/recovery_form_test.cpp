// The data recovery form "Reorg. Options" driven on the headless display: its defaults by the state
// of the backup folder, cancelling, and a confirmed reorganisation that drops deleted records.
#include <cstring>
#include <filesystem>

#include "runtime/data/record_buffer.h"
#include "runtime/expr/system_variables.h"
#include "runtime/mant/recovery_form.h"
#include "runtime/startup/environment_store.h"
#include "tests/mant/mant_screen_fixture.h"

namespace {

constexpr std::uint16_t kItems = 1;
constexpr std::uint32_t kLength = 12;  // CODE 4, NAME 8

class RecoveryForm : public MantScreenTest {
 protected:
  void BringUp() override {
    MantScreenTest::BringUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directory(folder_ + "/data");
    ASSERT_EQ(env_write(env::settings, env::data_root, sv(folder_)), 0);
    std::filesystem::current_path(folder_ + "/data");
    Dictionary("00**01ITEMS\r\n00       004 ACODE\r\n00       008 ANAME\r\n31<0001004>\r\n");
  }
  // Five records, two of them deleted.
  void Build() {
    ASSERT_LT(data_file_open(kItems, 0), 128);
    for (const char* code : {"E", "B", "D", "A", "C"}) {
      std::string record = std::string(code) + "   n" + code + "      ";
      std::memcpy(const_cast<char*>(record_buffer(kItems, 1).pointer), record.data(), kLength);
      ASSERT_LT(data_file_insert(kItems), 128);
    }
    for (const char* code : {"B", "D"}) {
      ASSERT_EQ(data_file_find(kItems, 1, sv(code), 0), 0);
      ASSERT_EQ(data_file_delete(kItems, 0), 0);
    }
    ASSERT_EQ(data_file_close(kItems), 0);
  }
  int checks_[4] = {-1, -1, -1, -1};
  void ReadChecks() {
    ui_driver_wait_top(kRecoveryTitle);
    for (std::uint16_t i = 0; i < 4; ++i) ReadCheck(static_cast<std::uint16_t>(2000 + i), &checks_[i]);
  }
};

TEST_F(RecoveryForm, CancelRunsNothingAndKeepsTheOptionsWord) {
  Build();
  state_word_set(sysvar::user01, 0x55);
  ReadChecks();
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(recovery_options(), 0);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(ui_driver_pending(), 0);
  // No backup folder yet: UnLock, Reorg. and Backup are ticked, Restore is not.
  EXPECT_EQ(checks_[0], 1);
  EXPECT_EQ(checks_[1], 1);
  EXPECT_EQ(checks_[2], 1);
  EXPECT_EQ(checks_[3], 0);
  EXPECT_EQ(state_word_get(sysvar::user01), 0x55);
  EXPECT_FALSE(state_word_test(sysvar::aux_stat, 16));
  EXPECT_EQ(read("data/items.FD").size(), 5 * kLength) << "nothing was reorganised";
  EXPECT_FALSE(exists("Backups/items.FD"));
}

TEST_F(RecoveryForm, ConfirmedReorganisationDropsDeletedRecords) {
  Build();
  write("Backups/items.FD", "today's copy");  // today's backup exists: Backup is not ticked
  write("data/items.lock", "");
  ReadChecks();
  ui_driver_screenshot(screenshot_path("recovery_options.png").c_str());
  ui_driver_click_id(3100);
  Answer(kNoticeCaption, kAnswerOk);  // the message of code 0
  EXPECT_EQ(recovery_options(), 0);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(ui_driver_pending(), 0);
  EXPECT_EQ(checks_[0], 1);
  EXPECT_EQ(checks_[1], 1);
  EXPECT_EQ(checks_[2], 0);
  EXPECT_EQ(checks_[3], 0);
  EXPECT_EQ(read("data/items.FD").size(), 3 * kLength);
  EXPECT_FALSE(exists("data/items.lock"));
  EXPECT_EQ(read("Backups/items.FD"), "today's copy") << "no backup was asked for";
  EXPECT_TRUE(std::filesystem::exists(screenshot_path("recovery_options.png")));
}

// Driven by the keyboard alone: the space bar unticks the focused box, Tab and Shift+Tab move between
// the boxes, Enter moves on and, on the last box, confirms. Nothing ticked: nothing is done.
TEST_F(RecoveryForm, SpaceTicksAndTabMovesOnAsAPersonExpects) {
  Build();
  write("data/items.lock", "");
  ReadChecks();  // UnLock, Reorg. and Backup ticked; the focus on UnLock
  ui_driver_key(vk::space, 0);        // UnLock off
  ui_driver_key(vk::tab, 0);
  ui_driver_key(vk::space, 0);        // Reorg. off
  ui_driver_key(vk::tab, display_mod::shift);
  int unlock_after = -1, reorganise_after = -1;
  ReadCheck(2000, &unlock_after);
  ReadCheck(2001, &reorganise_after);
  ui_driver_key(vk::space, 0);        // back on UnLock: on again
  ui_driver_key(vk::space, 0);        // and off
  ui_driver_key(vk::tab, 0);
  ui_driver_key(vk::enter, 0);        // to Backup
  ui_driver_key(vk::space, 0);        // Backup off
  ReadChecks();
  ui_driver_key(vk::enter, 0);        // to Restore
  ui_driver_key(vk::enter, 0);        // the last box: confirmed
  Answer(kNoticeCaption, kAnswerOk);
  EXPECT_EQ(recovery_options(), 0);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(ui_driver_pending(), 0);
  EXPECT_EQ(unlock_after, 0);
  EXPECT_EQ(reorganise_after, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(checks_[i], 0) << i;
  EXPECT_EQ(read("data/items.FD").size(), 5 * kLength) << "the unticked reorganisation ran";
  EXPECT_TRUE(exists("data/items.lock")) << "the unticked unlock ran";
  EXPECT_FALSE(exists("Backups/items.FD")) << "the unticked backup ran";
}

TEST_F(RecoveryForm, TickingRestoreCopiesTheBackupBack) {
  Build();
  write("Backups/items.FD", "");  // an empty backup of today
  write("Backups/notes.txt", "from the backup");
  ReadChecks();
  ui_driver_click_id(2003);  // Restore
  ReadCheck(2003, &checks_[3]);
  ui_driver_click_id(3100);
  Answer(kNoticeCaption, kAnswerOk);
  EXPECT_EQ(recovery_options(), 0);
  EXPECT_EQ(checks_[3], 1);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(read("data/notes.txt"), "from the backup");
  EXPECT_EQ(read("data/items.FD"), "") << "the restore overwrote the reorganised file with the backup";
}

}  // namespace
