// Lock files whose holder's life is known: held while the holder runs, stale once it died,
// taken over only when stale.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/fs/display_path.h"
#include "platform/fs/lock_files.h"
#include "tests/platform/fs_temp_folder.h"

namespace {

// Tests locks with a second process as the holder, because staleness can only be seen when a
// holder really dies.
class FsLockFiles : public FsTempFolder {
 protected:
  // A child that creates the lock and holds it until killed; its pid once the lock is made.
  pid_t holder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
      int fd = -1;
      const char ok = fs_lock_create(path, &fd) == fs_code::ok ? '1' : '0';
      // The byte is sent after the attempt to lock, so the parent's read waits for exactly that
      // moment. The child never returns into the test framework: it leaves through _exit or sleeps
      // until killed.
      if (::write(ready[1], &ok, 1) != 1) _exit(2);
      for (;;) pause();
    }
    // With the parent's write end closed, a child that dies early, or a failed fork, ends the read
    // with 0 bytes instead of blocking it, and the result is -1.
    close(ready[1]);
    char ok = '0';
    if (::read(ready[0], &ok, 1) != 1) ok = '0';
    close(ready[0]);
    return ok == '1' ? child : -1;
  }
  static void kill_and_wait(pid_t child) {
    // SIGKILL cannot be caught, so the child has no chance to remove its lock file. Waiting makes
    // sure it is gone before the lock is checked.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
  }
};

TEST_F(FsLockFiles, ALiveHoldersLockIsHeldAndCannotBeTaken) {
  const std::string path = os("items.lock");
  const pid_t child = holder(path);
  ASSERT_GT(child, 0);
  EXPECT_EQ(read("items.lock"), " ");
  EXPECT_TRUE(fs_lock_is_held(path));
  int fd = -1;
  EXPECT_EQ(fs_lock_create(path, &fd), fs_code::exists);
  EXPECT_EQ(fs_lock_take_stale(path, &fd), fs_code::denied);
  EXPECT_TRUE(fs_lock_is_held(path)) << "asking does not take it";
  kill_and_wait(child);
  EXPECT_TRUE(exists("items.lock")) << "a killed holder leaves its lock file";
  EXPECT_FALSE(fs_lock_is_held(path)) << "but nobody holds it any more";
  ASSERT_EQ(fs_lock_take_stale(path, &fd), fs_code::ok);
  // A lock held by the asking process itself counts as held too.
  EXPECT_TRUE(fs_lock_is_held(path));
  fs_lock_release(path, fd);
  EXPECT_FALSE(exists("items.lock"));
  EXPECT_EQ(fs_lock_take_stale(path, &fd), fs_code::not_found);
  ASSERT_EQ(fs_lock_create(path, &fd), fs_code::ok);
  fs_lock_release(path, fd);
}

TEST(FsDisplayPath, RuntimePathsAreShownInTheSystemsForm) {
  EXPECT_EQ(fs_display_path("\\shop\\TPDICC.DAT"), "/shop/TPDICC.DAT");
  EXPECT_EQ(fs_display_path("C:\\shop\\data"), "/shop/data");
  // Backslashes after a semicolon are turned as well, so a list of paths can be shown in one call.
  EXPECT_EQ(fs_display_path("/already/fine;\\b"), "/already/fine;/b");
  EXPECT_EQ(fs_display_path("TPDICC.DAT"), "TPDICC.DAT");
}

}  // namespace
