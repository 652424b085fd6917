/*
 * Runs the file calls of the platform layer against a temporary folder on the real disk. Paths
 * built with win() carry the runtime's spelling, with backslashes and often another case, while
 * mkdir, write, read, exists and os name the entry exactly as it is stored. A test therefore acts
 * through one spelling and checks through the other, which shows that the right entry was found
 * and no second one was made beside it. Results come back as fs_code values, and output arguments
 * are checked after failures too.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "tests/platform/fs_temp_folder.h"

namespace {

using FsFiles = FsTempFolder;

TEST_F(FsFiles, OpenStreamFindsNameWithoutCaseAndCreatesAsWritten) {
  mkdir("Data");
  write("Data/articulos.dat", "0123456789");
  FILE* stream = nullptr;
  ASSERT_EQ(fs_open_stream(win("DATA\\ARTICULOS.DAT"), "rb", &stream), fs_code::ok);
  char buffer[16] = {};
  // The buffer has room for 16 bytes but the file holds 10, so a count of 10 means the whole file
  // was read and nothing more.
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, stream), 10u);
  std::fclose(stream);

  // The folder is matched without case, but nothing matches the new file, so its name is stored
  // letter for letter as given.
  ASSERT_EQ(fs_open_stream(win("data\\Tickets.DAT"), "w+b", &stream), fs_code::ok);
  std::fputs("T1", stream);
  std::fclose(stream);
  EXPECT_EQ(read("Data/Tickets.DAT"), "T1");
}

TEST_F(FsFiles, OpenStreamErrors) {
  // A junk pointer that is never used as a stream: the null check below passes only if the failing
  // call itself cleared it.
  FILE* stream = reinterpret_cast<FILE*>(1);
  EXPECT_EQ(fs_open_stream(win("missing.dat"), "rb", &stream), fs_code::not_found);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(fs_open_stream(win("nofolder\\x.dat"), "wb", &stream), fs_code::not_found);
  // x.dat does not exist either, so a bad mode is reported as invalid before the missing file
  // counts.
  EXPECT_EQ(fs_open_stream(win("x.dat"), "", &stream), fs_code::invalid);
  EXPECT_EQ(fs_open_stream(win("x.dat"), "q", &stream), fs_code::invalid);
  mkdir("Folder");
  // On Linux fopen can open a folder for reading and only the later read fails, so the folder has
  // to be recognised at open time.
  EXPECT_EQ(fs_open_stream(win("FOLDER"), "rb", &stream), fs_code::is_folder);
  EXPECT_EQ(stream, nullptr);
}

TEST_F(FsFiles, ExclusiveCreateForLockFiles) {
  FILE* lock = nullptr;
  ASSERT_EQ(fs_create_exclusive(win("Tickets.LCK"), &lock), fs_code::ok);
  std::fputs("1234", lock);
  EXPECT_EQ(fs_sync_stream(lock), fs_code::ok);
  FILE* second = nullptr;
  // On a case-sensitive disk an exclusive create alone would accept this name as a new file, so
  // the refusal depends on the search without case.
  EXPECT_EQ(fs_create_exclusive(win("TICKETS.lck"), &second), fs_code::exists);
  EXPECT_EQ(second, nullptr);
  std::fclose(lock);
  EXPECT_EQ(read("Tickets.LCK"), "1234");
  EXPECT_EQ(fs_sync_stream(nullptr), fs_code::invalid);
}

TEST_F(FsFiles, FileDescriptors) {
  int fd = -1;
  ASSERT_EQ(fs_open_fd(win("Raw.bin"), fs_open::write | fs_open::create, &fd), fs_code::ok);
  ASSERT_EQ(::write(fd, "abc", 3), 3);
  EXPECT_EQ(fs_sync_fd(fd), fs_code::ok);
  EXPECT_EQ(fs_close_fd(fd), fs_code::ok);
  // Append puts "d" after the three bytes present, giving "abcd"; a write from offset 0 would give
  // "dbcd"-like damage, here "dbc".
  ASSERT_EQ(fs_open_fd(win("RAW.BIN"), fs_open::write | fs_open::append, &fd), fs_code::ok);
  ASSERT_EQ(::write(fd, "d", 1), 1);
  EXPECT_EQ(fs_close_fd(fd), fs_code::ok);
  EXPECT_EQ(read("Raw.bin"), "abcd");
  // The descriptor variable still holds an old, closed number here; a failed open resets it to -1
  // so that it cannot be used by mistake.
  EXPECT_EQ(fs_open_fd(win("raw.bin"), fs_open::write | fs_open::create | fs_open::exclusive, &fd), fs_code::exists);
  EXPECT_EQ(fd, -1);
  // Nothing is written through this descriptor, so the empty file read below comes from truncate
  // alone.
  ASSERT_EQ(fs_open_fd(win("raw.bin"), fs_open::read | fs_open::write | fs_open::truncate, &fd), fs_code::ok);
  EXPECT_EQ(fs_close_fd(fd), fs_code::ok);
  EXPECT_EQ(read("Raw.bin"), "");
  EXPECT_EQ(fs_close_fd(-1), fs_code::invalid);
  EXPECT_EQ(fs_sync_fd(-1), fs_code::invalid);
}

TEST_F(FsFiles, ExistsSizeAndDelete) {
  mkdir("Sub");
  write("Sub/Ten.dat", "0123456789");
  EXPECT_TRUE(fs_exists(win("SUB\\TEN.DAT")));
  EXPECT_TRUE(fs_exists(win("sub")));
  EXPECT_TRUE(fs_is_folder(win("SUB")));
  EXPECT_FALSE(fs_is_folder(win("sub\\ten.dat")));
  EXPECT_FALSE(fs_exists(win("sub\\eleven.dat")));
  EXPECT_FALSE(fs_exists(""));
  std::uint64_t size = 99;
  EXPECT_EQ(fs_size(win("sub\\ten.DAT"), &size), fs_code::ok);
  EXPECT_EQ(size, 10u);
  // The failure also sets the size to 0, so the 10 of the previous call does not linger.
  EXPECT_EQ(fs_size(win("sub\\none.DAT"), &size), fs_code::not_found);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(fs_size(win("SUB"), &size), fs_code::is_folder);
  EXPECT_EQ(fs_delete(win("SUB")), fs_code::is_folder);
  EXPECT_EQ(fs_delete(win("sub\\TEN.dat")), fs_code::ok);
  EXPECT_FALSE(exists("Sub/Ten.dat"));
  EXPECT_EQ(fs_delete(win("sub\\TEN.dat")), fs_code::not_found);
}

TEST_F(FsFiles, Rename) {
  write("Old.dat", "old");
  write("Taken.dat", "taken");
  // Taken.DAT differs from the stored name only in case and still counts as taken, so without the
  // replace flag both files stay as they were.
  EXPECT_EQ(fs_rename(win("OLD.DAT"), win("Taken.DAT"), false), fs_code::exists);
  EXPECT_EQ(read("Taken.dat"), "taken");
  EXPECT_EQ(fs_rename(win("OLD.DAT"), win("New.dat"), false), fs_code::ok);
  EXPECT_FALSE(exists("Old.dat"));
  EXPECT_EQ(read("New.dat"), "old");
  // With the replace flag the content lands under the spelling already on disk, Taken.dat, not the
  // one passed.
  EXPECT_EQ(fs_rename(win("new.dat"), win("taken.dat"), true), fs_code::ok);
  EXPECT_EQ(read("Taken.dat"), "old");
  // A change of case only renames the file itself.
  EXPECT_EQ(fs_rename(win("taken.dat"), win("TAKEN.DAT"), false), fs_code::ok);
  // The target name finds only the source itself, so the call succeeds even though replacing is
  // not allowed.
  EXPECT_EQ(read("TAKEN.DAT"), "old");
  EXPECT_FALSE(exists("Taken.dat"));
  EXPECT_EQ(fs_rename(win("missing.dat"), win("x.dat"), true), fs_code::not_found);
}

TEST_F(FsFiles, CopyKeepsBytesModeAndTime) {
  std::string bytes;
  // Since 7 is odd, the pattern runs through all 256 byte values, including zero, CR and LF, so a
  // copy that treated the data as text would show.
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));
  write("Big.bin", bytes);
  ::chmod(os("Big.bin").c_str(), 0640);
  // The second element is the modification time. A fixed moment far in the past cannot be confused
  // with the time the copy is made.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, os("Big.bin").c_str(), times, 0);
  mkdir("Backup");
  EXPECT_EQ(fs_copy(win("BIG.BIN"), win("BACKUP\\Big.bak"), false), fs_code::ok);
  EXPECT_EQ(read("Backup/Big.bak"), bytes);
  struct stat st;
  ASSERT_EQ(::stat(os("Backup/Big.bak").c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

  write("Small.bin", "small");
  EXPECT_EQ(fs_copy(win("small.bin"), win("backup\\BIG.BAK"), false), fs_code::exists);
  EXPECT_EQ(read("Backup/Big.bak"), bytes);
  // Five bytes replace 200000, so comparing the whole content also proves that no tail of the
  // longer file is left.
  EXPECT_EQ(fs_copy(win("small.bin"), win("backup\\BIG.BAK"), true), fs_code::ok);
  EXPECT_EQ(read("Backup/Big.bak"), "small");
}

TEST_F(FsFiles, CopyErrorsLeaveNothingBehind) {
  write("Same.dat", "keep me");
  // The same file under another case must not be truncated by copying onto itself.
  EXPECT_EQ(fs_copy(win("Same.dat"), win("SAME.DAT"), true), fs_code::invalid);
  EXPECT_EQ(read("Same.dat"), "keep me");
  // The source is checked before a target appears: x.dat must not exist afterwards, not even
  // empty.
  EXPECT_EQ(fs_copy(win("none.dat"), win("x.dat"), true), fs_code::not_found);
  EXPECT_FALSE(exists("x.dat"));
  mkdir("Dir");
  EXPECT_EQ(fs_copy(win("dir"), win("x.dat"), true), fs_code::is_folder);
  EXPECT_EQ(fs_copy(win("same.dat"), win("DIR"), true), fs_code::is_folder);
  EXPECT_EQ(fs_copy(win("same.dat"), win("nofolder\\x.dat"), true), fs_code::not_found);
}

TEST_F(FsFiles, CopyToAFullDiskReportsNoSpace) {
  // /dev/full is a Linux device on which each write fails with ENOSPC, which gives a full disk
  // without filling one.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  write("Data.dat", "some bytes");
  EXPECT_EQ(fs_copy(win("data.dat"), "/dev/full", true), fs_code::no_space);
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));  // a device is never removed
}

TEST_F(FsFiles, MakeAndRemoveFolders) {
  mkdir("Shop");
  EXPECT_EQ(fs_make_folder(win("SHOP\\Backup"), false), fs_code::ok);
  EXPECT_TRUE(std::filesystem::is_directory(os("Shop/Backup")));
  EXPECT_EQ(fs_make_folder(win("shop\\backup"), false), fs_code::exists);
  EXPECT_EQ(fs_make_folder(win("shop\\backup"), true), fs_code::ok);
  // The last argument allows two things: making missing parents, and accepting a folder that
  // already exists. Without it one missing parent is enough to fail.
  EXPECT_EQ(fs_make_folder(win("shop\\A\\B\\C"), false), fs_code::not_found);
  EXPECT_EQ(fs_make_folder(win("shop\\A\\B\\C"), true), fs_code::ok);
  EXPECT_TRUE(std::filesystem::is_directory(os("Shop/A/B/C")));
  write("Shop/file", "x");
  // Even with that argument a plain file in the way gives exists, both as the last name and in the
  // middle of the path.
  EXPECT_EQ(fs_make_folder(win("shop\\FILE"), true), fs_code::exists);
  EXPECT_EQ(fs_make_folder(win("shop\\FILE\\sub"), true), fs_code::exists);
  EXPECT_EQ(fs_remove_folder(win("SHOP\\a")), fs_code::exists);  // not empty
  EXPECT_EQ(fs_remove_folder(win("SHOP\\a\\b\\c")), fs_code::ok);
  EXPECT_FALSE(exists("Shop/A/B/C"));
  EXPECT_EQ(fs_remove_folder(win("SHOP\\a\\b\\c")), fs_code::not_found);
}

TEST_F(FsFiles, TemporaryNamesAreUniqueAndReserved) {
  mkdir("Tmp");
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    std::string path;
    ASSERT_EQ(fs_temp_name(win("TMP"), "TP", &path), fs_code::ok);
    // The file already exists when the name is returned, and that is what reserves it against the
    // next call.
    EXPECT_TRUE(fs_exists(path)) << path;
    EXPECT_EQ(path.rfind(win("TMP\\TP"), 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".TMP");
    // Names are compared without case, because two that differ only in case would mean the same
    // file to the other calls.
    for (const auto& other : names) EXPECT_FALSE(fs_names_equal(other, path));
    names.push_back(path);
  }
  std::string path;
  EXPECT_EQ(fs_temp_name(win("NoSuchFolder"), "TP", &path), fs_code::not_found);
  EXPECT_TRUE(path.empty());
  ASSERT_EQ(fs_temp_name("", "tallyra", &path), fs_code::ok);
  EXPECT_TRUE(fs_exists(path));
  // This file was not asked for in the test folder, so the test removes it itself.
  EXPECT_EQ(fs_delete(path), fs_code::ok);
}

TEST_F(FsFiles, CurrentFolder) {
  // The current folder belongs to the whole process, so it is remembered here and put back before
  // the test ends.
  std::string before;
  ASSERT_EQ(fs_current_folder(&before), fs_code::ok);
  mkdir("Work");
  write("Work/Here.txt", "h");
  ASSERT_EQ(fs_set_current_folder(win("WORK")), fs_code::ok);
  EXPECT_TRUE(fs_exists("HERE.TXT"));
  std::string now;
  EXPECT_EQ(fs_current_folder(&now), fs_code::ok);
  // The folder was set as WORK but is reported as Work, its name on disk. The size check keeps
  // substr from starting before the text.
  EXPECT_TRUE(now.size() > 4 && now.substr(now.size() - 4) == "Work") << now;
  ASSERT_EQ(fs_set_current_folder(before), fs_code::ok);
  EXPECT_EQ(fs_set_current_folder(win("none")), fs_code::not_found);
}

// Only the translation of error numbers is tested, so no temporary folder is needed.
TEST(FsCodes, ErrnoMappingAndTexts) {
  EXPECT_EQ(fs_code_of_errno(ENOENT), fs_code::not_found);
  EXPECT_EQ(fs_code_of_errno(ENOSPC), fs_code::no_space);
  EXPECT_EQ(fs_code_of_errno(EACCES), fs_code::denied);
  EXPECT_EQ(fs_code_of_errno(ENAMETOOLONG), fs_code::too_long);
  EXPECT_EQ(fs_code_of_errno(EIO), fs_code::io);
  EXPECT_STREQ(fs_code_text(fs_code::no_space), "no space left");
  EXPECT_STREQ(fs_code_text(fs_code::io), "input/output error");
}

}  // namespace
