#include <string>

#include "platform/fs/file_system.h"
#include "tests/platform/fs_temp_folder.h"

namespace {

using FsPaths = FsTempFolder;

TEST(FsNames, CompareWithoutCase) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const Case cases[] = {
      {"TPDICC.DAT", "tpdicc.dat", true},
      {"Año", "AÑO", false},  // UTF-8 source text: not Windows-1252 letters, bytes differ
      {"A\xF1o", "A\xD1O", true},      // ñ / Ñ
      {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F", true},  // š œ ž ÿ
      {"\xF7", "\xD7", false},         // ÷ and × are not a case pair
      {"abc", "abcd", false},
      {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(fs_names_equal(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(FsNames, WildCards) {
  struct Case {
    std::string pattern, name;
    bool match;
  };
  const Case cases[] = {
      {"*", "anything", true},       {"*.*", "NODOT", true},       {"*.DAT", "tpdicc.dat", true},
      {"TP*.DAT", "TPREL.DAT", true}, {"TP*.DAT", "XPREL.DAT", false}, {"TP??.DAT", "tpab.dat", true},
      {"TP??.DAT", "tpabc.dat", false}, {"*A*B*", "xxAyyBzz", true}, {"*A*B*", "xxByyAzz", false},
      {"?", "", false},              {"", "", true},                {"a*", "A", true},
      {"*.PPN", "MENU.PPN.BAK", false}, {"QZ_LANG_*.MSJ", "qz_lang_en.msj", true},
  };
  for (const auto& c : cases) EXPECT_EQ(fs_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST_F(FsPaths, ExistingNameAsWritten) {
  write("Data.txt", "x");
  std::string mapped;
  ASSERT_EQ(fs_map_path(win("Data.txt"), &mapped), fs_code::ok);
  EXPECT_EQ(mapped, os("Data.txt"));
}

TEST_F(FsPaths, NamesMatchedWithoutCaseComponentByComponent) {
  mkdir("Shop/TP");
  write("Shop/TP/tpdicc.dat", "x");
  std::string mapped;
  ASSERT_EQ(fs_map_path(win("SHOP\\tp\\TPDICC.DAT"), &mapped), fs_code::ok);
  EXPECT_EQ(mapped, os("Shop/TP/tpdicc.dat"));
  // Forward slashes and doubled separators are taken too.
  ASSERT_EQ(fs_map_path(folder_ + "/shop//Tp/TpDicc.Dat", &mapped), fs_code::ok);
  EXPECT_EQ(mapped, os("Shop/TP/tpdicc.dat"));
}

TEST_F(FsPaths, NewNameKeepsItsSpellingInTheFolderFoundWithoutCase) {
  mkdir("Shop");
  std::string mapped;
  ASSERT_EQ(fs_map_path(win("SHOP\\NewFile.DAT"), &mapped), fs_code::ok);
  EXPECT_EQ(mapped, os("Shop/NewFile.DAT"));
  // A missing folder and everything under it stay as written.
  ASSERT_EQ(fs_map_path(win("SHOP\\Sub\\X.DAT"), &mapped), fs_code::ok);
  EXPECT_EQ(mapped, os("Shop/Sub/X.DAT"));
}

TEST_F(FsPaths, ExactSpellingWinsOverOtherCases) {
  write("file.txt", "lower");
  write("FILE.TXT", "upper");
  std::string mapped;
  ASSERT_EQ(fs_map_path(win("FILE.TXT"), &mapped), fs_code::ok);
  EXPECT_EQ(mapped, os("FILE.TXT"));
  ASSERT_EQ(fs_map_path(win("File.Txt"), &mapped), fs_code::ok);
  EXPECT_EQ(mapped, os("FILE.TXT"));  // several matches: the smallest OS name
}

TEST_F(FsPaths, NamesAreConvertedFromWindows1252ToUtf8) {
  write("Espa\xC3\xB1" "a.txt", "x");  // "España.txt" as the OS stores it
  std::string mapped;
  ASSERT_EQ(fs_map_path(win("Espa\xF1" "a.txt"), &mapped), fs_code::ok);
  EXPECT_EQ(mapped, os("Espa\xC3\xB1" "a.txt"));
  ASSERT_EQ(fs_map_path(win("ESPA\xD1" "A.TXT"), &mapped), fs_code::ok);  // Ñ matches ñ
  EXPECT_EQ(mapped, os("Espa\xC3\xB1" "a.txt"));
  // A new name is created in UTF-8.
  ASSERT_EQ(fs_map_path(win("\x80uro.txt"), &mapped), fs_code::ok);
  EXPECT_EQ(mapped, os("\xE2\x82\xACuro.txt"));
}

TEST_F(FsPaths, OsNamesThatAreNotUtf8StillMatch) {
  write("caf\xE9.txt", "x");  // a Latin-1 name left by another program
  std::string mapped;
  ASSERT_EQ(fs_map_path(win("CAF\xC9.TXT"), &mapped), fs_code::ok);
  EXPECT_EQ(mapped, os("caf\xE9.txt"));
}

TEST(FsPathShapes, DriveSeparatorsAndRelativePaths) {
  struct Case {
    std::string path, mapped;
  };
  // None of these exist, so they map as written.
  const Case cases[] = {
      {"C:\\tallyra-none\\A.DAT", "/tallyra-none/A.DAT"},
      {"c:/tallyra-none/A.DAT", "/tallyra-none/A.DAT"},
      {"tallyra-none\\A.DAT", "tallyra-none/A.DAT"},
      {"D:tallyra-none.DAT", "tallyra-none.DAT"},
      {"C:", "."},
      {"C:\\", "/"},
      {"\\tallyra-none\\.\\x\\..\\y", "/tallyra-none/./x/../y"},
  };
  for (const auto& c : cases) {
    std::string mapped;
    ASSERT_EQ(fs_map_path(c.path, &mapped), fs_code::ok) << c.path;
    EXPECT_EQ(mapped, c.mapped) << c.path;
  }
}

TEST(FsPathShapes, BadPathsGiveClearCodes) {
  std::string mapped = "old";
  EXPECT_EQ(fs_map_path("", &mapped), fs_code::invalid);
  EXPECT_TRUE(mapped.empty());
  EXPECT_EQ(fs_map_path(std::string("a\0b", 3), &mapped), fs_code::invalid);
  EXPECT_EQ(fs_map_path(std::string(kFsPathMax + 1, 'a'), &mapped), fs_code::too_long);
  EXPECT_EQ(fs_map_path("\\x\\" + std::string(256, 'n'), &mapped), fs_code::too_long);
  // 255 accented letters are 510 UTF-8 bytes: too long for one name.
  EXPECT_EQ(fs_map_path(std::string(255, '\xE9'), &mapped), fs_code::too_long);
  // Short names that pass the length check as written but not once in UTF-8.
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "\\\xE9\xE9";
  ASSERT_LE(deep.size(), kFsPathMax);
  EXPECT_EQ(fs_map_path(deep, &mapped), fs_code::too_long);
  FILE* stream = nullptr;
  EXPECT_EQ(fs_open_stream(std::string(5000, 'x'), "rb", &stream), fs_code::too_long);
  EXPECT_EQ(stream, nullptr);
}

}  // namespace
