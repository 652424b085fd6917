/*
 * Checks the path functions that work on text alone, mostly with tables of inputs and expected
 * results, so the paths need not exist. Joining and resolving accept both kinds of slash and give
 * backslashes. An error value passed to path_part or join_path comes back with its code, so calls
 * can be chained and checked once at the end. Results may take work stack entries, and two tests
 * compare the stack mark to show that no extra ones remain.
 */
#include "runtime/startup/path_text.h"

#include <string>

#include "env_fixture.h"

namespace {
class PathTextTest : public EnvTest {};

TEST_F(PathTextTest, PathParts) {
  const struct {
    const char* path;
    // Bits add up: 1 is the drive, 2 the folder, 4 the name and 8 the extension. 3 = 1 + 2 gives
    // C:\APPS\TP and 12 = 4 + 8 gives TPDICC.DAT.
    std::uint16_t mask;
    const char* expected;
  } cases[] = {
      {"C:\\APPS\\TP\\TPDICC.DAT", 3, "C:\\APPS\\TP"},
      {"C:\\APPS\\TP\\TPDICC.DAT", 8, "DAT"},
      {"C:\\APPS\\TP\\TPDICC.DAT", 7, "C:\\APPS\\TP\\TPDICC"},
      {"C:\\APPS\\TP\\TPDICC.DAT", 1, "C:"},
      {"C:\\APPS\\TP\\TPDICC.DAT", 2, "\\APPS\\TP"},
      {"C:\\APPS\\TP\\TPDICC.DAT", 4, "TPDICC"},
      {"C:\\APPS\\TP\\TPDICC.DAT", 12, "TPDICC.DAT"},
      {"C:\\APPS\\TP\\TPDICC.DAT", 15, "C:\\APPS\\TP\\TPDICC.DAT"},
      {"C:\\APPS\\TP\\TPDICC.DAT", 5, "C:TPDICC"},
      {"C:TPDICC.DAT", 3, "C:"},
      {"TPDICC.DAT", 3, ""},
      {"TPDICC.DAT", 4, "TPDICC"},
      {"C:\\A.B\\NAME", 8, ""},  // a "." before the last "\" is no extension
      {"C:\\A.B\\NAME", 4, "NAME"},
      {"\\work\\shop\\TP\\X.DAT", 3, "\\work\\shop\\TP"},
      {"", 15, ""},
  };
  // Separators appear only between parts that are both asked for: mask 8 gives DAT without its
  // dot, mask 3 ends without a backslash, and mask 5 skips the folder and gives C:TPDICC.
  for (const auto& c : cases)
    EXPECT_EQ(str(path_part(sv(c.path), c.mask)), c.expected) << c.path << " mask " << c.mask;
  EXPECT_EQ(path_part(string_value_error(164), 3).length, 164);
}

TEST_F(PathTextTest, JoinPath) {
  // Exactly one backslash joins the parts, whether the folder, the name or neither brings it. An
  // empty part adds none, so an empty folder does not turn the name into a root path.
  const struct {
    const char* folder;
    const char* name;
    const char* expected;
  } cases[] = {
      {"C:\\A\\", "B.DAT", "C:\\A\\B.DAT"}, {"C:\\A", "B.DAT", "C:\\A\\B.DAT"}, {"C:\\A", "\\B.DAT", "C:\\A\\B.DAT"},
      {"", "B.DAT", "B.DAT"},              {"C:\\A", "", "C:\\A"},              {"C:/A/", "b/c.txt", "C:\\A\\b\\c.txt"},
      {"", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(str(join_path(sv(c.folder), sv(c.name))), c.expected) << c.folder << "+" << c.name;
  EXPECT_EQ(join_path(string_value_error(163), sv("x")).length, 163);
  EXPECT_EQ(join_path(sv("x"), string_value_error(164)).length, 164);
}

TEST_F(PathTextTest, JoinOfOverLongPartsGives146Once) {
  // Each half is accepted by itself; only the joined 80,000 characters are too many.
  std::string half(40000, 'a');
  StringValue joined = join_path(sv(half), sv(half));
  EXPECT_EQ(joined.pointer, nullptr);
  EXPECT_EQ(joined.length, 146);
  EXPECT_EQ(error_code(), 146);
  EXPECT_EQ(error_origin(), origin::str_concat);
  // A failed join must leave nothing on the work stack.
  EXPECT_EQ(work_stack_mark(), mark_);
}

TEST_F(PathTextTest, ResolvePath) {
  // Each ".." takes one folder off the base: from C:\APPS\TP, "..\..\x" drops TP, then APPS, and
  // gives C:\x. A "." is dropped wherever it stands, a relative part with its own drive replaces
  // the base, and with an empty base ".." has nothing to remove.
  const struct {
    const char* base;
    const char* relative;
    const char* expected;
  } cases[] = {
      {"C:\\APPS\\TP", "..\\data", "C:\\APPS\\data"},
      {"C:\\APPS\\TP\\", "..\\data", "C:\\APPS\\data"},
      {"C:\\APPS\\TP", "..\\..\\x", "C:\\x"},
      {"C:\\APPS\\TP", ".\\Help", "C:\\APPS\\TP\\Help"},
      {"C:\\APPS\\TP", "Help", "C:\\APPS\\TP\\Help"},
      {"C:\\APPS\\TP", "a\\.\\b", "C:\\APPS\\TP\\a\\b"},
      {"C:\\APPS", "..\\APPS", "C:\\APPS"},
      {"\\home\\shop", "..\\APPS", "\\home\\APPS"},
      {"\\home", "..\\APPS", "\\APPS"},
      {"", "..\\data", "data"},
      {"C:\\APPS\\TP", "..", "C:\\APPS"},
      {"C:\\APPS\\TP", "D:\\other", "D:\\other"},
      {"/srv/shop", "../data", "\\srv\\data"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(str(resolve_path(sv(c.base), sv(c.relative))), c.expected) << c.base << " + " << c.relative;
  // One entry per case, so the steps inside resolve_path leave no intermediate texts behind.
  EXPECT_EQ(work_stack_mark() - mark_, static_cast<int>(std::size(cases)));
}

TEST_F(PathTextTest, BackslashesAndExtensions) {
  EXPECT_EQ(str(to_backslashes(sv("a/b\\c/"))), "a\\b\\c\\");
  EXPECT_EQ(str(join_extension(sv("TPDICC"), sv("DAT"))), "TPDICC.DAT");
  // An empty extension adds no dot either.
  EXPECT_EQ(str(join_extension(sv("TPDICC"), sv(""))), "TPDICC");
}

TEST_F(PathTextTest, FileTypesAndKinds) {
  EXPECT_EQ(str(file_type_name(sv("TPMAIN"), file_type::program)), "TPMAIN.PPN");
  EXPECT_EQ(str(file_type_name(sv("X"), 5)), "X.DAT");
  EXPECT_EQ(str(file_type_name(sv("HELP"), file_type::help)), "HELP.HLP");
  EXPECT_EQ(str(file_type_name(sv("CONF"), 14)), "CONF.CFG");
  // Types without a known extension, here 15 and 0, leave the name unchanged.
  EXPECT_EQ(str(file_type_name(sv("X"), 15)), "X");
  EXPECT_EQ(str(file_type_name(sv("X"), 0)), "X");
  const struct {
    std::uint16_t kind;
    const char* expected;
  } kinds[] = {{1, ""},    {2, "FD"},   {3, "DIR"},  {4, "NDX"},  {5, "TMP"}, {6, "TXT"}, {7, ""},
               {0x82, "fd"}, {0x83, "dir"}, {0x86, "txt"}, {0, ""}};
  for (const auto& k : kinds) EXPECT_EQ(str(file_kind_name(k.kind)), k.expected) << k.kind;
}
}  // namespace
