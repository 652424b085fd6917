/*
 * Checks that replacing a file swaps its whole content: a call that succeeds leaves exactly the
 * new bytes, and one that fails or dies midway leaves the old ones. The new content goes to a
 * temporary beside the target first, so the tests list the folder as well as reading the file.
 * Those exact listings rely on the fixture giving each test a fresh folder.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/file_replace.h"
#include "tests/platform/fs_temp_folder.h"

namespace {

using FsReplace = FsTempFolder;

// The names in a folder of the test's temporary folder, sorted.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // directory_iterator promises no order, so comparing two names would otherwise pass or fail by
  // chance.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FsReplace, ReplacesOrCreatesAndLeavesNoTemporary) {
  struct Case {
    const char* existing;  // null: no file yet
    std::string content;
    bool sync;
  };
  // The first content is shorter than the old one, so leftover bytes would show. The second gives
  // its length, 11 + 1 + 16 = 28, because a string built from the literal alone would end at the
  // zero byte.
  const Case cases[] = {
      {"old content, longer than the new", "new", true},
      {"old", std::string("new content\0with a zero byte", 28), false},
      {nullptr, "created", true},
      {"something", "", true},
  };
  for (const Case& c : cases) {
    if (c.existing) write("target.dat", c.existing);
    EXPECT_EQ(fs_replace_file_bytes(win("target.dat"), c.content, c.sync), fs_code::ok);
    EXPECT_EQ(read("target.dat"), c.content);
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"target.dat"});
    // Without this the null case would find the file of the case before it.
    std::filesystem::remove(os("target.dat"));
  }
}

TEST_F(FsReplace, FindsTheTargetWithoutCaseInItsFolder) {
  mkdir("Data");
  write("Data/articulos.dir", "old");
  EXPECT_EQ(fs_replace_file_bytes(win("DATA\\ARTICULOS.DIR"), "new", true), fs_code::ok);
  EXPECT_EQ(read("Data/articulos.dir"), "new");
  // A single name in its old spelling shows that the existing file was replaced, not a second one
  // created beside it.
  EXPECT_EQ(names_in(os("Data")), std::vector<std::string>{"articulos.dir"});
}

TEST_F(FsReplace, AFailedWriteKeepsTheOldContent) {
  write("target.dat", "old");
  // The writer writes part of the content, then fails.
  auto failing = [](FILE* stream, void*) {
    std::fputs("half", stream);
    return false;
  };
  EXPECT_EQ(fs_replace_file(win("target.dat"), failing, nullptr, true), fs_code::io);
  EXPECT_EQ(read("target.dat"), "old");
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"target.dat"});
  EXPECT_EQ(fs_replace_file(win("target.dat"), nullptr, nullptr, true), fs_code::invalid);
}

TEST_F(FsReplace, FailuresOfThePathAreReportedAndChangeNothing) {
  mkdir("Folder");
  EXPECT_EQ(fs_replace_file_bytes(win("missing\\target.dat"), "x", true), fs_code::not_found);
  EXPECT_EQ(fs_replace_file_bytes(win("Folder"), "x", true), fs_code::is_folder);
  EXPECT_EQ(fs_replace_file_bytes("", "x", true), fs_code::invalid);
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"Folder"});
  EXPECT_TRUE(names_in(os("Folder")).empty());
}

TEST_F(FsReplace, AProcessKilledWhileWritingLeavesTheOldFile) {
  write("target.dat", "old content");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Half of the new content reaches the temporary, then the process dies.
    auto dying = [](FILE* stream, void*) {
      std::fputs("new co", stream);
      // SIGKILL gives stdio no chance to write out its buffer; without the flush these six bytes
      // would die with the process.
      std::fflush(stream);
      ::kill(::getpid(), SIGKILL);
      return true;
    };
    fs_replace_file(win("target.dat"), dying, nullptr, true);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Tells the kill from the plain _exit(0), which would mean that the writer never ran to its end.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(read("target.dat"), "old content");
  // The half-written temporary is left beside it, never under the target's name.
  EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"target.dat", "target.dat.new"}));
  EXPECT_EQ(read("target.dat.new"), "new co");
  // The next replacement writes over it.
  EXPECT_EQ(fs_replace_file_bytes(win("target.dat"), "new content", true), fs_code::ok);
  EXPECT_EQ(read("target.dat"), "new content");
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"target.dat"});
}

}  // namespace
