// Reorganisation of data files on real files, including the recovery from an interrupted one,
// the recovery operations, backup and restore.
#include "runtime/mant/reorganise.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstring>
#include <set>
#include <vector>

#include "runtime/data/data_file.h"
#include "runtime/data/data_store.h"
#include "runtime/data/sql_database.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/dictionary_load.h"
#include "runtime/data/record_buffer.h"
#include "runtime/mant/backup.h"
#include "runtime/startup/error_detail.h"
#include "tests/mant/mant_fixture.h"
#include "tests/support/private_postgres.h"

namespace {

// The number of the single file in the dictionary that SetUp loads; the data file calls take it in
// place of a name.
constexpr std::uint16_t kItems = 1;
// Records lie in items.FD without header or separator, so n records take n * 12 bytes; the size
// checks below count deleted records this way.
constexpr std::uint16_t kLength = 12;  // CODE 4, NAME 8

// Fixture with a one-file dictionary. Build makes items.FD and items.DIR through the data file
// calls, a test then alters the folder by hand to imitate an earlier state, and Walk reads the
// outcome back through the index.
class Reorganise : public MantTest {
 protected:
  void SetUp() override {
    MantTest::SetUp();
    DictionaryLoadState state{0, 0, 0, sv("")};
    // Both 31 lines follow the record layout: 0001 and 004 are the start and length of CODE, 0005
    // and 008 those of NAME. They give the two keys that Walk can follow. The state is carried
    // from line to line, so their order matters.
    for (const char* line : {"00**01ITEMS", "00       004 ACODE", "00       008 ANAME", "31<0001004>", "31<0005008>"}) {
      StackMark mark = work_stack_mark();
      ASSERT_EQ(dictionary_load_line(sv(line), &state), 0) << line;
      work_stack_release(mark);
    }
    // Runs once, after the last field and key line is loaded.
    dictionary_complete_keys();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: files are closed while the dictionary that describes
    // them is still loaded.
    data_files_close_all();
    dictionary_reset();
    MantTest::TearDown();
  }
  // Gives the exact bytes of a stored record. Shorter values are filled with blanks and longer
  // ones cut, so Record("A", "nA") is "A", three blanks, "nA" and six blanks.
  static std::string Record(const std::string& code, const std::string& name) {
    std::string c = code, n = name;
    c.resize(4, ' ');
    n.resize(8, ' ');
    return c + n;
  }
  // A file of the records (in record-number order) and its index, written through the data files.
  void Build(const std::vector<std::string>& codes, const std::set<std::string>& deleted = {}) {
    // Codes under 128 are no failure: opening an empty file gives data_status::end, not 0, so a
    // check for 0 would fail on a new file.
    ASSERT_LT(data_file_open(kItems, 0), 128);
    for (const std::string& code : codes) {
      // The insert takes its record from this buffer, so the buffer is filled in full, all 12
      // bytes, before each call.
      StringValue buffer = record_buffer(kItems, 1);
      std::memcpy(const_cast<char*>(buffer.pointer), Record(code, "n" + code).data(), kLength);
      ASSERT_LT(data_file_insert(kItems), 128);
    }
    // Deletion waits until the last insert is done, so the deleted records keep their places in
    // the file: five inserted and two deleted still take 60 bytes.
    for (const std::string& code : deleted) {
      // The find by key 1 makes the record current, and the delete then acts on the current
      // record.
      ASSERT_EQ(data_file_find(kItems, 1, sv(code), 0), 0);
      ASSERT_EQ(data_file_delete(kItems, 0), 0);
    }
    ASSERT_EQ(data_file_close(kItems), 0);
  }
  // The codes in the order of a key, read through the data file.
  std::string Walk(std::uint16_t key) {
    // EXPECT instead of ASSERT, because a GoogleTest ASSERT returns without a value and cannot
    // stand in a function that returns a string.
    EXPECT_LT(data_file_open(kItems, 1), 128);
    EXPECT_EQ(set_current_key(kItems, static_cast<std::int16_t>(key)), 0);
    std::string out;
    // Stops at the first status that is not 0, so an empty file gives an empty string and a read
    // error shows as a list that is too short.
    for (ResultCode s = data_file_move(kItems, move_code::first); s == 0; s = data_file_move(kItems, move_code::next)) {
      std::string code = str(record_buffer(kItems, 1)).substr(0, 4);
      // Takes off the padding. For a blank code the search gives npos, npos + 1 wraps to 0, and
      // the whole text is erased.
      code.erase(code.find_last_not_of(' ') + 1);
      out += code + ",";
    }
    data_file_close(kItems);
    return out;
  }
  // Progress callback that counts its calls in the int behind the context pointer.
  static void Count(StringValue, std::uint32_t, void* context) { ++*static_cast<int*>(context); }
};

TEST_F(Reorganise, DeletedRecordsGoAndTheIndexIsBuiltAnew) {
  Build({"E", "B", "D", "A", "C"}, {"B", "D"});
  ASSERT_EQ(read("items.FD").size(), 5u * kLength);
  // A lock file left behind must not stop the run, and the run takes it away.
  write("items.lock", " ");
  int calls = 0;
  ASSERT_EQ(reorganise_file(kItems, Count, &calls), 0);
  EXPECT_EQ(calls, 3);
  // The live records keep their record-number order E, A, C; only the index sorts them.
  EXPECT_EQ(read("items.FD"), Record("E", "nE") + Record("A", "nA") + Record("C", "nC"));
  // 8 bytes plus 4 for each record in each key: 8 + 4 * 3 * 2 = 32.
  EXPECT_EQ(read("items.DIR").size(), 8u + 4u * 3u * 2u) << "no free numbers, three records, two keys";
  EXPECT_FALSE(exists("items.TMP"));
  EXPECT_FALSE(exists("items.lock"));
  EXPECT_FALSE(data_file_is_open(kItems));
  EXPECT_EQ(Walk(1), "A,C,E,");
  EXPECT_EQ(Walk(2), "A,C,E,");
}

TEST_F(Reorganise, RecordsGoBackIntoTheDataFileAlsoWithoutLocks) {
  Build({"B", "A"});
  // The run must leave this word at 3, as it found it, whatever it does with it in between.
  state_word_set(sysvar::up_stat, 1 | 2);
  ASSERT_EQ(reorganise_file(kItems, nullptr, nullptr), 0);
  EXPECT_EQ(state_word_get(sysvar::up_stat), 1 | 2);
  state_word_set(sysvar::up_stat, 1);
  EXPECT_EQ(read("items.FD").size(), 2u * kLength);
  EXPECT_EQ(Walk(1), "A,B,");
}

TEST_F(Reorganise, AnEmptyOrMissingFileGivesAnEmptyFile) {
  // Nothing was built, so the run starts without items.FD and must succeed instead of reporting a
  // missing file.
  ASSERT_EQ(reorganise_file(kItems, nullptr, nullptr), 0);
  EXPECT_EQ(read("items.FD"), "");
  EXPECT_EQ(Walk(1), "");
}

TEST_F(Reorganise, AnOpenFileIsClosedFirstAndItsChangesKept) {
  Build({"B", "A"});
  ASSERT_LT(data_file_open(kItems, 0), 128);
  StringValue buffer = record_buffer(kItems, 1);
  std::memcpy(const_cast<char*>(buffer.pointer), Record("C", "nC").data(), kLength);
  // C has been inserted but the file is not closed yet; the run has to close it before it moves
  // the file, or C could be missing from the result.
  ASSERT_EQ(data_file_insert(kItems), 0);
  ASSERT_EQ(reorganise_file(kItems, nullptr, nullptr), 0);
  EXPECT_EQ(Walk(1), "A,B,C,");
}

TEST_F(Reorganise, InterruptedAfterTheRenameTheTemporaryFileIsTheSource) {
  Build({"B", "A", "C"}, {"A"});
  // Imitates a run that stopped right after its first step, with the live records still only in
  // items.TMP. Its deleted record A must not come back.
  std::filesystem::rename(folder_ + "/items.FD", folder_ + "/items.TMP");
  ASSERT_EQ(reorganise_file(kItems, nullptr, nullptr), 0);
  EXPECT_EQ(Walk(1), "B,C,");
  EXPECT_FALSE(exists("items.TMP"));
}

TEST_F(Reorganise, InterruptedMidwayNothingIsLostOrDoubled) {
  // The original file: five records, one deleted.
  Build({"E", "B", "D", "A", "C"}, {"D"});
  std::filesystem::rename(folder_ + "/items.FD", folder_ + "/items.TMP");
  // The interrupted run had not written a new index, so the old one must not be there to help.
  std::filesystem::remove(folder_ + "/items.DIR");
  // The interrupted run had stored the first two live records again; after it a new record
  // was stored, and the process died in the middle of writing one more.
  write("items.FD", Record("E", "nE") + Record("B", "nB") + Record("F", "nF") + Record("G", "nG").substr(0, 5));
  ASSERT_EQ(reorganise_file(kItems, nullptr, nullptr), 0);
  // E and B are in both files and come out once, A and C come from the temporary file, F from the
  // new file. The deleted D and the torn G are gone, which leaves five records.
  EXPECT_EQ(Walk(1), "A,B,C,E,F,");
  EXPECT_FALSE(exists("items.TMP"));
  EXPECT_EQ(read("items.FD").size(), 5u * kLength);
  // Running it again finds nothing to recover and changes nothing.
  ASSERT_EQ(reorganise_file(kItems, nullptr, nullptr), 0);
  EXPECT_EQ(Walk(1), "A,B,C,E,F,");
}

TEST_F(Reorganise, RecoveringTwiceAddsTheLateRecordsOnce) {
  // A recovery interrupted after it had added the late records to the temporary file.
  Build({"B", "A"});
  std::filesystem::rename(folder_ + "/items.FD", folder_ + "/items.TMP");
  // B had been stored again by the interrupted run, while Z came after it.
  write("items.FD", Record("B", "nB") + Record("Z", "nZ"));
  {
    // Now items.TMP holds B, A, Z, and Z is in both files. The block closes the stream, so the
    // bytes are on disk before the run reads them.
    std::ofstream tmp(folder_ + "/items.TMP", std::ios::binary | std::ios::app);
    tmp << Record("Z", "nZ");
  }
  ASSERT_EQ(reorganise_file(kItems, nullptr, nullptr), 0);
  EXPECT_EQ(Walk(1), "A,B,Z,");
}

TEST_F(Reorganise, AFailureKeepsTheTemporaryFileForTheNextRun) {
  Build({"B", "A", "C"});
  // The index name is taken by a folder: the reorganisation cannot go on after the rename.
  std::filesystem::remove(folder_ + "/items.DIR");
  // An index file cannot be written under the name of a folder, so this forces a failure after the
  // rename.
  std::filesystem::create_directory(folder_ + "/items.DIR");
  EXPECT_GE(reorganise_file(kItems, nullptr, nullptr), 128);
  // From here the temporary file is what the next run recovers from; deleting it on failure would
  // lose the records.
  EXPECT_TRUE(exists("items.TMP"));
  std::filesystem::remove(folder_ + "/items.DIR");
  record_error(2, 0, 0, 0);
  ASSERT_EQ(reorganise_file(kItems, nullptr, nullptr), 0);
  EXPECT_EQ(Walk(1), "A,B,C,");
  EXPECT_FALSE(exists("items.TMP"));
}

TEST_F(Reorganise, RecoveryUnlocksReorganisesAndBacksUp) {
  Build({"B", "A"}, {"B"});
  write("items.lock", " ");
  ASSERT_EQ(env_write(env::settings, env::data_root, sv(folder_)), 0);
  std::vector<std::string> seen;
  // The lambda captures nothing, so it converts to a plain function pointer; the list of names
  // travels through the context pointer instead.
  auto progress = [](std::uint16_t, StringValue name, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::string(sv_view(name)));
  };
  ASSERT_EQ(run_recovery(recovery_option::unlock, progress, &seen), 0);
  EXPECT_EQ(seen, std::vector<std::string>{"items"});
  EXPECT_FALSE(exists("items.lock"));
  EXPECT_EQ(read("items.FD").size(), 2u * kLength) << "unlock alone does not reorganise";
  // The options are bits and can be joined. The backup must follow the reorganisation, since its
  // copies have to equal the shrunken files: one record, 12 bytes.
  ASSERT_EQ(run_recovery(recovery_option::reorganise | recovery_option::backup, nullptr, nullptr), 0);
  EXPECT_EQ(read("items.FD").size(), 1u * kLength);
  EXPECT_EQ(read("Backups/items.FD"), read("items.FD"));
  EXPECT_EQ(read("Backups/items.DIR"), read("items.DIR"));
}

// A process that dies in the middle of a reorganisation (after k records were stored again),
// then a record stored before the next reorganisation: every record is there exactly once.
TEST_F(Reorganise, AProcessDyingMidwayLosesNothing) {
  // With 90 live records, 0 stops at the first progress call and 89 at the last; 63, 64 and 65 lie
  // on both sides of 64.
  for (int k : {0, 1, 40, 63, 64, 65, 89}) {
    SCOPED_TRACE(k);
    std::vector<std::string> codes;
    std::set<std::string> deleted;
    std::string expected;
    for (int i = 0; i < 100; ++i) {
      char code[8];
      // 37 and 100 have no common factor, so the 100 codes 000 to 099 come once each but out of
      // order: 000, 037, 074, 011.
      std::snprintf(code, sizeof code, "%03d", (i * 37) % 100);
      codes.push_back(code);
      // Hits i = 3, 13 up to 93, ten codes in all, starting with 011 for i = 3; 90 records stay
      // live.
      if (i % 10 == 3) deleted.insert(code);
    }
    Build(codes, deleted);
    // Counting upwards gives the key order, because the leading zeros make text order and number
    // order the same.
    for (int i = 0; i < 100; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "%03d", i);
      if (!deleted.count(code)) expected += std::string(code) + ",";
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Statics, because the callback below may capture nothing and must still see the stopping
      // point.
      static int stop_at;
      static int seen;
      stop_at = k;
      seen = 0;
      reorganise_file(kItems, [](StringValue, std::uint32_t, void*) {
        // The count is compared before it is raised: k = 1 lets the first call pass and dies in
        // the second. _exit skips destructors and exit handlers, so nothing is closed or tidied up
        // as in a normal end.
        if (seen++ == stop_at) _exit(0);
      }, nullptr);
      // Reached only when the run ended before call k; the parent then sees status 1 and fails.
      _exit(1);
    }
    int status = 0;
    // The parent must wait for the death before it looks at the files the child was writing.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended before its last record";
    ASSERT_TRUE(exists("items.TMP"));
    // The records stored again before the death have no index on disk: a plain open is refused
    // (the till would show an empty file). One more record is stored through a repair open
    // before the next reorganisation.
    EXPECT_EQ(data_file_open(kItems, 0), k == 0 ? data_status::end : rc::read_error);
    ASSERT_LT(data_file_open(kItems, open_flag::rebuild_index), 128);
    StringValue buffer = record_buffer(kItems, 1);
    std::memcpy(const_cast<char*>(buffer.pointer), Record("NEW", "late").data(), kLength);
    ASSERT_LT(data_file_insert(kItems), 128);
    ASSERT_EQ(data_file_close(kItems), 0);
    ASSERT_EQ(reorganise_file(kItems, nullptr, nullptr), 0);
    // NEW comes last because letters sort after digits.
    EXPECT_EQ(Walk(1), expected + "NEW,");
    EXPECT_EQ(read("items.FD").size(), (90u + 1u) * kLength);
    EXPECT_FALSE(exists("items.TMP"));
    // The next round builds the same codes again; a file left here would give them twice.
    std::filesystem::remove(folder_ + "/items.FD");
    std::filesystem::remove(folder_ + "/items.DIR");
  }
}

// Moves the data files to folder_/data, made the current folder, while data_root names its parent;
// the backup folder is then folder_/Backups, beside the data.
class Backup : public Reorganise {
 protected:
  void SetUp() override {
    Reorganise::SetUp();
    std::filesystem::create_directory(folder_ + "/data");
    ASSERT_EQ(env_write(env::settings, env::data_root, sv(folder_)), 0);
    std::filesystem::current_path(folder_ + "/data");
  }
  std::string Here(const std::string& name) { return read("data/" + name); }
};

TEST_F(Backup, NeededWhileNoDataFileOfTodayIsThere) {
  EXPECT_TRUE(backup_needed()) << "missing folder";
  EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/Backups")) << "made by the check";
  EXPECT_TRUE(backup_needed()) << "empty folder";
  write("Backups/notes.txt", "x");
  EXPECT_TRUE(backup_needed()) << "no data file";
  write("Backups/old.FD", "x");
  // 72 hours back is another day at whatever hour the test runs; a few hours might still be today.
  std::filesystem::last_write_time(folder_ + "/Backups/old.FD",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(72));
  EXPECT_TRUE(backup_needed()) << "a data file of another day";
  // The lower-case ending counts as a data file too, and the old file beside it does no harm.
  write("Backups/items.fd", "x");
  EXPECT_FALSE(backup_needed());
}

TEST_F(Backup, BackupCopiesTheFolderAndRestoreCopiesItBack) {
  Build({"B", "A"});
  write("data/notes.txt", "keep");
  std::filesystem::create_directory(folder_ + "/data/sub");
  // The argument is the direction: false copies the data folder to Backups, true copies Backups
  // over the data folder.
  ASSERT_EQ(copy_data_folder(false), 0);
  EXPECT_EQ(read("Backups/items.FD"), Here("items.FD"));
  EXPECT_EQ(read("Backups/notes.txt"), "keep");
  EXPECT_FALSE(exists("Backups/sub")) << "folders are not copied";
  write("data/TPTILL.lock", " ");
  // Put there by hand, so that the restore below has a lock file it must leave behind.
  write("Backups/items.lock", " ");
  ASSERT_EQ(copy_data_folder(false), 0);
  EXPECT_FALSE(exists("Backups/TPTILL.lock")) << "lock files are no data";
  // Changes after the backup are undone by the restore; an open file is closed first.
  Build({"C"});
  ASSERT_LT(data_file_open(kItems, 0), 128);
  ASSERT_EQ(copy_data_folder(true), 0);
  EXPECT_FALSE(data_file_is_open(kItems));
  EXPECT_EQ(Here("items.FD"), read("Backups/items.FD"));
  EXPECT_EQ(Here("items.DIR"), read("Backups/items.DIR"));
  EXPECT_FALSE(exists("data/items.lock")) << "nor brought back";
}

TEST_F(Backup, BackupWritesTheIndexOfAnOpenFileFirst) {
  Build({"B"});
  ASSERT_LT(data_file_open(kItems, 0), 128);
  StringValue buffer = record_buffer(kItems, 1);
  std::memcpy(const_cast<char*>(buffer.pointer), Record("A", "nA").data(), kLength);
  ASSERT_EQ(data_file_insert(kItems), 0);
  ASSERT_EQ(copy_data_folder(false), 0);
  // 8 + 4 * 2 * 2 = 24 bytes only if the index with both records reached the disk before the copy;
  // with B alone it would have 16.
  EXPECT_EQ(read("Backups/items.DIR").size(), 8u + 4u * 2u * 2u);
}

TEST_F(Backup, RestoreFromAnEmptyFolderCopiesNothing) {
  Build({"B"});
  std::filesystem::create_directory(folder_ + "/Backups");
  const std::string before = Here("items.FD");
  EXPECT_EQ(copy_data_folder(true), 0);
  EXPECT_EQ(Here("items.FD"), before);
  // This remove succeeds only on an empty folder, so it also shows that the restore put nothing in
  // it.
  std::filesystem::remove(folder_ + "/Backups");
  EXPECT_EQ(copy_data_folder(true), 0) << "a missing folder as well";
}

TEST_F(Backup, AFailedCopyStopsTheBackupAndNamesTheFile) {
  Build({"B"});
  // A folder in the backup folder takes the name of the data file.
  std::filesystem::create_directories(folder_ + "/Backups/items.FD");
  ResultCode code = copy_data_folder(false);
  EXPECT_NE(code, 0);
  EXPECT_NE(str(error_detail_text()).find("items.FD"), std::string::npos) << str(error_detail_text());
  record_error(2, 0, 0, 0);
  EXPECT_EQ(run_recovery(recovery_option::backup, nullptr, nullptr), code) << "the recovery reports it too";
  record_error(2, 0, 0, 0);
}

TEST_F(Backup, CopyFileCodes) {
  write("data/a.txt", "abc");
  EXPECT_EQ(copy_file(sv("a.txt"), sv("b.txt")), 0);
  EXPECT_EQ(Here("b.txt"), "abc");
  write("data/a.txt", "new");
  EXPECT_EQ(copy_file(sv("a.txt"), sv("b.txt")), 0) << "overwrites";
  EXPECT_EQ(Here("b.txt"), "new");
  // A missing source is found before a target is made, so no empty c.txt stays behind.
  EXPECT_EQ(copy_file(sv("missing.txt"), sv("c.txt")), 164);
  EXPECT_FALSE(exists("data/c.txt"));
}

// On the database server there is nothing to rebuild: the recovery makes a missing table, checks
// each against the dictionary and leaves the rows (and the folder) alone.
TEST_F(Reorganise, OnTheServerTablesAreMadeAndCheckedAndTheRowsStay) {
  if (!std::filesystem::exists(std::string(PrivatePostgres::kBin) + "/postgres"))
    GTEST_SKIP() << "the PostgreSQL server is not installed";
  PrivatePostgres server;
  ASSERT_TRUE(server.start()) << server.why();
  ASSERT_TRUE(server.create_database("shop"));
  std::string settings = "'" + server.host() + "',shop,tallyra,'" + server.password() + "'";
  ASSERT_EQ(env_write(env::settings, env::database, sv(settings.c_str())), 0);
  ASSERT_EQ(data_store_start(), 0) << str(error_detail_text());
  // With the store started on the server, the same calls as before write to a table instead of a
  // file.
  Build({"B", "A", "C"}, {"A"});
  data_files_close_all();
  EXPECT_EQ(run_recovery(recovery_option::unlock | recovery_option::reorganise, nullptr, nullptr), 0)
      << str(error_detail_text());
  // Ordered by record number, so B precedes C as inserted; trim takes off the padding of CODE.
  EXPECT_EQ(server.psql("SELECT string_agg(trim(\"CODE\"), ',' ORDER BY \"_rec\") FROM items", "shop"), "B,C");
  EXPECT_FALSE(exists("data/items.FD")) << "no file is made beside the table";
  // Makes the table differ from the dictionary. The check must then fail and name the table and
  // the column, not add the column again.
  ASSERT_EQ(server.psql("ALTER TABLE items DROP COLUMN \"NAME\"", "shop"), "");
  EXPECT_EQ(reorganise_file(kItems, nullptr, nullptr), 163);
  EXPECT_NE(str(error_detail_text()).find("items: missing NAME"), std::string::npos) << str(error_detail_text());
  record_error(2, 0, 0, 0);
  // From the top down: the files first, then the store they use, then the connection.
  data_files_close_all();
  data_store_stop();
  sql_database_close();
}

}  // namespace
