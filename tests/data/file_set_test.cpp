/*
 * Opens several data files from one text and checks the flags each is left with. Items are
 * separated by commas; an item is a file name or number, with flags after a semicolon. The last
 * file becomes current, files outside the set are closed, and the set goes on the env::fsel stack,
 * from which RESTORE brings back the one before.
 */
#include <cstring>

#include "runtime/data/data_file.h"
#include "runtime/data/file_set.h"
#include "runtime/startup/error_detail.h"
#include "tests/data/data_fixture.h"

namespace {

class FileSetTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    for (const char* name : {"ARTICULOS", "TICKETS", "LINEAS"}) {
      ASSERT_EQ(Line(FileLine(1, name)), 0);
      ASSERT_EQ(Line(FieldLine(4, 'A', "CODE")), 0);
    }
    dictionary_complete_keys();
  }
  void CloseAll() override { data_files_close_all(); }
  std::uint8_t Flags(std::uint16_t file) {
    // 0xFF means not open, since 0 is a possible flags value.
    DataFileControl* cb = data_file_control(file);
    return cb && cb->is_open ? cb->open_flags : 0xFF;
  }
};

TEST_F(FileSetTest, OpensTheNamedFilesAndMakesTheLastOneCurrent) {
  EXPECT_LT(select_file_set(sv("articulos,2;2,LINEAS")), 128);
  EXPECT_EQ(Flags(1), 1);       // no flags: read-only
  EXPECT_EQ(Flags(2), 2);       // exclusive
  EXPECT_EQ(Flags(3), 8);       // the last: flags 0 and current
  EXPECT_EQ(state_word_get(sysvar::cur_fil), 3);
  EXPECT_TRUE(exists("tickets.lock"));
  EXPECT_EQ(env_count(env::fsel), 1);
}

TEST_F(FileSetTest, ASecondSetClosesTheOthersAndRestoreGoesBack) {
  ASSERT_LT(select_file_set(sv("1,2;2,3")), 128);
  ASSERT_LT(select_file_set(sv("TICKETS;1")), 128);
  EXPECT_FALSE(data_file_is_open(1));
  // 9 is the given flag 1 plus 8 for the current file.
  EXPECT_EQ(Flags(2), 9);
  EXPECT_FALSE(data_file_is_open(3));
  EXPECT_FALSE(exists("tickets.lock"));
  ASSERT_LT(select_file_set(sv(" restore ")), 128);
  EXPECT_EQ(Flags(1), 1);
  EXPECT_EQ(Flags(2), 2);
  EXPECT_EQ(Flags(3), 8);
  EXPECT_EQ(env_count(env::fsel), 1);
  // No earlier set remains, so this closes the files; the next RESTORE has nothing to take back
  // and gives 141.
  ASSERT_LT(select_file_set(sv("RESTORE")), 128);
  EXPECT_FALSE(data_file_is_open(1));
  EXPECT_FALSE(data_file_is_open(2));
  EXPECT_FALSE(data_file_is_open(3));
  EXPECT_EQ(select_file_set(sv("RESTORE")), 141);
  EXPECT_EQ(str(error_detail_text()), "RESTORE");
}

TEST_F(FileSetTest, AnItemWithFlagsZeroStaysOpen) {
  ASSERT_LT(select_file_set(sv("1;0,2")), 128);
  // A written 0 differs from no flags at all, which gives 1.
  EXPECT_EQ(Flags(1), 0);
  EXPECT_EQ(Flags(2), 8);
}

TEST_F(FileSetTest, AnUndefinedFileIsReportedWithItsName) {
  EXPECT_EQ(select_file_set(sv("articulos,clientes")), 166);
  EXPECT_EQ(str(error_detail_text()), "clientes");
  EXPECT_EQ(select_file_set(sv("1,9")), 166);
  EXPECT_EQ(env_count(env::fsel), 0);
  // File 1 is valid, yet a set with one undefined file leaves it closed.
  EXPECT_FALSE(data_file_is_open(1));
}

TEST_F(FileSetTest, ALockedFileStopsTheSet) {
  // A lock file is enough to refuse the exclusive flag; no process needs to hold it.
  write("lineas.lock", " ");
  EXPECT_EQ(select_file_set(sv("1,3;2")), 175);
  EXPECT_FALSE(data_file_is_open(3));
}

}  // namespace
