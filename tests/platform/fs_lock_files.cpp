// Lock files whose holder's life is known: held while the holder runs, stale once it died,
// taken over only when stale.
#include <gtest/gtest.h>

#include <string>

#include "platform/fs/display_path.h"
#include "platform/fs/lock_files.h"
#include "tests/platform/fs_temp_folder.h"
#include "tests/support/lock_holder.h"

namespace {

class FsLockFiles : public FsTempFolder {};

TEST_F(FsLockFiles, ALiveHoldersLockIsHeldAndCannotBeTaken) {
  const std::string path = os("items.lock");
  // The lock belongs to a child process, so the test can end its holder and still look at the file
  // left behind.
  const pid_t child = lock_holder_start(path);
  ASSERT_GT(child, 0);
  EXPECT_EQ(read("items.lock"), " ");
  EXPECT_TRUE(fs_lock_is_held(path));
  int fd = -1;
  // Creating fails because the file exists, whereas taking over fails because its holder is alive,
  // so the two refusals carry different codes.
  EXPECT_EQ(fs_lock_create(path, &fd), fs_code::exists);
  EXPECT_EQ(fs_lock_take_stale(path, &fd), fs_code::denied);
  EXPECT_TRUE(fs_lock_is_held(path)) << "asking does not take it";
  lock_holder_kill(child);
  EXPECT_TRUE(exists("items.lock")) << "a killed holder leaves its lock file";
  EXPECT_FALSE(fs_lock_is_held(path)) << "but nobody holds it any more";
  // The takeover works on the file the dead child left; from here fd belongs to this test and has
  // to go back through fs_lock_release, which also removes the file.
  ASSERT_EQ(fs_lock_take_stale(path, &fd), fs_code::ok);
  EXPECT_TRUE(fs_lock_is_held(path));
  fs_lock_release(path, fd);
  EXPECT_FALSE(exists("items.lock"));
  // With no file left there is nothing stale to take over, so a new lock has to start with
  // fs_lock_create.
  EXPECT_EQ(fs_lock_take_stale(path, &fd), fs_code::not_found);
  ASSERT_EQ(fs_lock_create(path, &fd), fs_code::ok);
  fs_lock_release(path, fd);
}

TEST(FsDisplayPath, RuntimePathsAreShownInTheSystemsForm) {
  EXPECT_EQ(fs_display_path("\\shop\\TPDICC.DAT"), "/shop/TPDICC.DAT");
  EXPECT_EQ(fs_display_path("C:\\shop\\data"), "/shop/data");
  // Backslashes are turned after the semicolon too, so a list of paths converts in one call.
  EXPECT_EQ(fs_display_path("/already/fine;\\b"), "/already/fine;/b");
  EXPECT_EQ(fs_display_path("TPDICC.DAT"), "TPDICC.DAT");
}

}  // namespace
