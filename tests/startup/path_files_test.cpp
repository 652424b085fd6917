/*
 * Runs the path functions that touch the disk against real files in the test's temporary folder.
 * Files are created through Linux paths, while the functions under test take and return paths with
 * backslashes and match names without regard to case. A failed search for one file gives an empty
 * text; other failures give a code, either returned directly or held in the length of a value with
 * a null pointer. Code 163 is also recorded as the last error, with the offending path as its
 * detail.
 */
#include "runtime/startup/path_files.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "env_fixture.h"
#include "runtime/startup/error_detail.h"

namespace {
class PathFilesTest : public EnvTest {
 protected:
  // Adds relative as it is, so callers write backslashes in it; win("") gives the folder with a
  // closing backslash.
  std::string win(const std::string& relative) const { return win_folder() + "\\" + relative; }
};

TEST_F(PathFilesTest, CurrentFolderInWindowsForm) {
  char buffer[4096];
  std::string expected = getcwd(buffer, sizeof buffer);
  // Only the separators change; no drive letter is put in front.
  for (char& c : expected)
    if (c == '/') c = '\\';
  EXPECT_EQ(str(current_folder()), expected);
}

TEST_F(PathFilesTest, FindInFolders) {
  std::filesystem::create_directories(folder_ + "/one");
  std::filesystem::create_directories(folder_ + "/Two");
  write("Two/tpdicc.dat", "x");
  write("here.txt", "x");
  // The file is only in the second folder, the blank after the comma must be ignored, and TWO has
  // to match the folder Two.
  std::string folders = win("one") + ", " + win("TWO");
  // The result keeps the spelling of the list and of the name asked for, not the one on disk.
  EXPECT_EQ(str(find_in_folders(sv(folders), sv("TPDICC.DAT"))), win("TWO") + "\\TPDICC.DAT");
  // A name with its own full path is found although its folder is not in the list.
  EXPECT_EQ(str(find_in_folders(sv(folders), sv(win("here.txt")))), win("here.txt"));
  EXPECT_EQ(str(find_in_folders(sv(folders), sv("MISSING.DAT"))), "");
  EXPECT_EQ(str(find_in_folders(sv(""), sv("MISSING.DAT"))), "");
  EXPECT_EQ(str(find_in_folders(sv(folders), sv(""))), "");
  EXPECT_EQ(last_error(), 0u);
}

TEST_F(PathFilesTest, OverLongNamesAreRefusedOnce) {
  // One character over the limit, the shortest name that must be refused.
  std::string name(kMaxPathLength + 1, 'n');
  StringValue found = find_in_folders(sv(win("")), sv(name));
  EXPECT_EQ(found.pointer, nullptr);
  EXPECT_EQ(found.length, 163);
  EXPECT_EQ(error_code(), 163);
  EXPECT_EQ(error_origin(), origin::streams);
  EXPECT_EQ(str(error_detail_text()), name);
  EXPECT_EQ(make_folders(sv(name + "\\x")), 163);
  EXPECT_EQ(find_files(sv(name)).length, 163);
  // A folder in the list that makes the path too long is just skipped.
  record_error(2, 0, 0, 0);
  // The folder alone just fits; the backslash and X.DAT push the path over the limit.
  EXPECT_EQ(str(find_in_folders(sv(std::string(kMaxPathLength, 'f')), sv("X.DAT"))), "");
  EXPECT_EQ(last_error(), 0u);
}

TEST_F(PathFilesTest, FindFilesWithWildCards) {
  write("TPA.DAT", "");
  write("tpb.dat", "");
  write("OTHER.TXT", "");
  StringValue names = find_files(sv(win("TP*.DAT")));
  // A zero byte separates the names and none follows the last: 7 + 1 + 7 = 15. The length is given
  // because the constructor would otherwise stop at the zero.
  EXPECT_EQ(str(names), std::string("TPA.DAT\0tpb.dat", 15));
  StringValue none = find_files(sv(win("*.PPN")));
  EXPECT_EQ(none.pointer, nullptr);
  EXPECT_EQ(none.length, 164);
  // A missing folder gives the same code as a folder without a match.
  EXPECT_EQ(find_files(sv(win("NOFOLDER\\*.*"))).length, 164);
}

TEST_F(PathFilesTest, MakeFoldersMakesParentsFirst) {
  // The part behind the last backslash counts as a file name and is not created.
  EXPECT_EQ(make_folders(sv(win("a\\b\\c\\file.dat"))), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/a/b/c"));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/a/b/c/file.dat"));
  EXPECT_EQ(make_folders(sv(win("A\\B\\other.dat"))), 0);  // existing folders, matched without case
  // The folder part is the root, which already exists, so there is nothing to make.
  EXPECT_EQ(make_folders(sv("\\root-file.dat")), 0);
  EXPECT_EQ(last_error(), 0u);
}

TEST_F(PathFilesTest, MakeFoldersWithoutFolderPartGives163WithThePath) {
  EXPECT_EQ(make_folders(sv("FILE.DAT")), 163);
  EXPECT_EQ(error_code(), 163);
  EXPECT_EQ(str(error_detail_text()), "FILE.DAT");
}

TEST_F(PathFilesTest, MakeFoldersBlockedByAFile) {
  write("plain", "x");
  // plain is a file, so no folder can be made below it. The test leaves the exact code open and
  // asks only for an error of 128 or more.
  EXPECT_NE(make_folders(sv(win("plain\\sub\\x.dat"))), 0);
  EXPECT_GE(error_code(), 128);
  EXPECT_EQ(str(error_detail_text()), win("plain\\sub\\x.dat"));
}

TEST_F(PathFilesTest, TempFilePathIsFreshAndInTheTempFolder) {
  const char* old = std::getenv("TEMP");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("TEMP", folder_.c_str(), 1);
  std::string first = str(temp_file_path(sv("PDF")));
  std::string second = str(temp_file_path(sv("PDF")));
  // Restored before the first ASSERT, which would leave the test early and keep TEMP changed for
  // later tests.
  if (old) setenv("TEMP", saved.c_str(), 1);
  else unsetenv("TEMP");
  ASSERT_EQ(first.rfind(win_folder() + "\\", 0), 0u) << first;
  EXPECT_NE(first, second);
  std::string name = first.substr(win_folder().size() + 1);
  EXPECT_EQ(name.substr(name.size() - 4), ".PDF");
  EXPECT_EQ(name.find('.'), name.size() - 4);  // the unique part has no dots
  EXPECT_TRUE(std::filesystem::is_empty(folder_));  // nothing is left behind
}
}  // namespace
