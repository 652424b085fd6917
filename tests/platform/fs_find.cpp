/*
 * Checks the folder search: a pattern in the runtime's spelling goes in, and a list of entries
 * with name, kind and size comes out. The last part of the pattern selects names without regard to
 * case, and the flags choose files, folders or both. The tests compare whole lists in order, so
 * sorting matters as much as matching.
 */
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "tests/platform/fs_temp_folder.h"

namespace {

using FsFind = FsTempFolder;

std::vector<std::string> names_of(const std::vector<FsEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  return names;
}

TEST_F(FsFind, WildCardsWithoutCaseSortedWithoutCase) {
  mkdir("Shop/Data");
  write("Shop/tpdicc.dat", "12345");
  write("Shop/TPREL.DAT", "1");
  write("Shop/tpMain.ppn", "1");
  write("Shop/QZFONT.PPN", "1");
  write("Shop/Espa\xC3\xB1" "a.dat", "1");
  std::vector<FsEntry> entries;

  ASSERT_EQ(fs_find_entries(win("SHOP\\TP*.DAT"), fs_find::files, &entries), fs_code::ok);
  // Ignoring case, "d" sorts before "r"; by byte value the capitals of TPREL.DAT would come first.
  EXPECT_EQ(names_of(entries), (std::vector<std::string>{"tpdicc.dat", "TPREL.DAT"}));
  EXPECT_EQ(entries[0].size, 5u);
  EXPECT_FALSE(entries[0].folder);

  ASSERT_EQ(fs_find_entries(win("shop\\*.ppn"), fs_find::files, &entries), fs_code::ok);
  EXPECT_EQ(names_of(entries), (std::vector<std::string>{"QZFONT.PPN", "tpMain.ppn"}));

  // Names come back in Windows-1252.
  ASSERT_EQ(fs_find_entries(win("shop\\ESPA?A.*"), fs_find::files, &entries), fs_code::ok);
  // The ñ is two bytes on disk but one in Windows-1252, so a single ? covers it only if names are
  // converted before matching.
  EXPECT_EQ(names_of(entries), (std::vector<std::string>{"Espa\xF1" "a.dat"}));

  ASSERT_EQ(fs_find_entries(win("shop\\*"), fs_find::folders, &entries), fs_code::ok);
  // The entries "." and ".." are left out, otherwise the count would be 3.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Data");
  EXPECT_TRUE(entries[0].folder);

  ASSERT_EQ(fs_find_entries(win("shop\\*.*"), fs_find::files | fs_find::folders, &entries), fs_code::ok);
  // Five files and the folder Data: *.* also takes names without a dot.
  EXPECT_EQ(entries.size(), 6u);
}

TEST_F(FsFind, ExactNameFindsItsRealSpelling) {
  write("Config.Txt", "1");
  std::vector<FsEntry> entries;
  ASSERT_EQ(fs_find_entries(win("CONFIG.TXT"), fs_find::files, &entries), fs_code::ok);
  EXPECT_EQ(names_of(entries), (std::vector<std::string>{"Config.Txt"}));
}

TEST_F(FsFind, NoMatchAndMissingFolder) {
  write("a.dat", "1");
  // The list starts with a stale entry to show that a search clears it even when nothing matches.
  std::vector<FsEntry> entries{FsEntry{"stale", false, 0}};
  EXPECT_EQ(fs_find_entries(win("*.PPN"), fs_find::files, &entries), fs_code::ok);
  EXPECT_TRUE(entries.empty());
  // A missing folder is an error, unlike an existing folder without matches, and a file used as a
  // folder counts as missing.
  EXPECT_EQ(fs_find_entries(win("missing\\*.*"), fs_find::files, &entries), fs_code::not_found);
  EXPECT_EQ(fs_find_entries(win("a.dat\\*.*"), fs_find::files, &entries), fs_code::not_found);
  EXPECT_EQ(fs_find_entries(win(""), fs_find::files, &entries), fs_code::invalid);
}

TEST_F(FsFind, RelativePatternSearchesTheCurrentFolder) {
  write("Here.dat", "1");
  std::string before;
  ASSERT_EQ(fs_current_folder(&before), fs_code::ok);
  ASSERT_EQ(fs_set_current_folder(folder_), fs_code::ok);
  std::vector<FsEntry> entries;
  EXPECT_EQ(fs_find_entries("*.DAT", fs_find::files, &entries), fs_code::ok);
  EXPECT_EQ(names_of(entries), (std::vector<std::string>{"Here.dat"}));
  // A drive letter without a separator after it is relative, so this searches the current folder
  // for H*.
  EXPECT_EQ(fs_find_entries("C:H*", fs_find::files, &entries), fs_code::ok);
  EXPECT_EQ(entries.size(), 1u);
  ASSERT_EQ(fs_set_current_folder(before), fs_code::ok);
}

}  // namespace
