// Two processes opening the same data file exclusively at the same moment:
// exactly one gets the file, the other 175.
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/data/data_file.h"
#include "runtime/data/file_lock.h"
#include "tests/data/data_fixture.h"

namespace {

class FileLockTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    ASSERT_EQ(Line(FileLine(1, "TICKETS")), 0);
    ASSERT_EQ(Line(FieldLine(6, 'N', "NUMBER")), 0);
    dictionary_complete_keys();
  }
  void CloseAll() override { data_files_close_all(); }
};

// Child: waits for the start byte, opens exclusively and reports through its exit status
// (0 opened, 1 refused with 175, 2 anything else). The lock is left in place on exit.
[[noreturn]] void racer(int start) {
  char byte = 0;
  if (read(start, &byte, 1) != 1) _exit(3);
  ResultCode code = data_file_open(1, open_flag::exclusive);
  _exit(code < 128 ? 0 : code == rc::permission_denied ? 1 : 2);
}

TEST_F(FileLockTest, OfTwoProcessesOpeningAtOnceExactlyOneGetsTheFile) {
  for (int round = 0; round < 60; ++round) {
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t children[2];
    for (pid_t& child : children) {
      child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(start[1]);
        racer(start[0]);
      }
    }
    close(start[0]);
    // One write releases both: they race for the lock from here.
    ASSERT_EQ(::write(start[1], "gg", 2), 2);
    close(start[1]);
    int opened = 0;
    int refused = 0;
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      int result = WEXITSTATUS(status);
      ASSERT_LE(result, 1) << "round " << round;
      (result == 0 ? opened : refused)++;
    }
    EXPECT_EQ(opened, 1) << "round " << round;
    EXPECT_EQ(refused, 1) << "round " << round;
    EXPECT_TRUE(file_lock_exists(1));
    ASSERT_EQ(std::remove((folder_ + "/tickets.lock").c_str()), 0);
  }
}

TEST_F(FileLockTest, AnotherProcessHoldingTheLockRefusesUsUntilItCloses) {
  int ready[2];
  int done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ResultCode code = data_file_open(1, open_flag::exclusive);
    char byte = code < 128 ? 'y' : 'n';
    if (::write(ready[1], &byte, 1) != 1) _exit(3);
    if (::read(done[0], &byte, 1) != 1) _exit(3);
    data_file_close(1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  EXPECT_EQ(data_file_open(1, open_flag::exclusive), rc::permission_denied);
  EXPECT_FALSE(data_file_is_open(1));
  // Without the exclusive flag the file is not protected.
  EXPECT_LT(data_file_open(1, 0), 128);
  ASSERT_EQ(::write(done[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(file_lock_exists(1));
  EXPECT_LT(data_file_open(1, open_flag::exclusive), 128);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

}  // namespace
