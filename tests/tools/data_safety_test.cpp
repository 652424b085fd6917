// tallyra-tool on data files in trouble: no usable index, a file held by another process or
// left locked by one that died, a disk that fills up. Nothing is hidden, cut or reported as a
// success that was not one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/lock_holder.h"
#include "tests/support/small_disk.h"
#include "tests/tools/tool_app.h"

namespace {

// Runs the tool as a separate process on an article file that is damaged, locked or out of disk
// space, and judges it by exit status, messages and the bytes left on disk. The tests first import
// known rows, then bring about the trouble, and most compare the files with copies read
// beforehand. A refusal has to leave the records unchanged, and where reorg is the remedy, a later
// export counts the rows to show that none was lost or slipped in.
class DataSafety : public ToolApp {
 protected:
  // Rows of the export after its header line.
  static std::size_t rows(const std::string& csv) {
    // Counts line ends and takes one off for the header: a header and two records hold three,
    // giving 2. Text without a line end gives 0, since subtracting from an unsigned zero would
    // wrap to a huge number.
    std::size_t n = 0;
    for (std::size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2)) ++n;
    return n == 0 ? 0 : n - 1;
  }
};

TEST_F(DataSafety, RecordsWithoutAUsableIndexAreRefusedUntilReorganised) {
  write("in.csv", articles_csv(30));
  ASSERT_EQ(tool({"import", "articulos", os("in.csv")}).status, 0);
  const std::string records = read("articulos.FD");
  // The first round has no index file at all, the second one of zero length.
  for (const bool empty : {false, true}) {
    std::remove(os("articulos.DIR").c_str());
    if (empty) write("articulos.DIR", "");
    const ToolRun exported = tool({"export", "articulos"});
    EXPECT_EQ(exported.status, 1) << exported.out;
    EXPECT_EQ(exported.out.find("CODE,"), std::string::npos) << "not even a header line passes for an empty file";
    EXPECT_NE(exported.err.find("articulos.DIR"), std::string::npos) << exported.err;
    EXPECT_NE(exported.err.find("tallyra-tool reorg articulos"), std::string::npos) << exported.err;
    // Checked before the import below, so it speaks for the export alone: the index stays absent
    // in the first round and is the test's own empty file in the second.
    EXPECT_EQ(exists("articulos.DIR"), empty) << "no empty index is made beside records";
    write("more.csv", "CODE,NAME\nZ1,late\n");
    EXPECT_EQ(tool({"import", "articulos", os("more.csv")}).status, 1);
    EXPECT_EQ(read("articulos.FD"), records);
  }
  // The second round left a zero-length index, so reorg has only the records to work from.
  ASSERT_EQ(tool({"reorg", "articulos"}).status, 0);
  const ToolRun exported = tool({"export", "articulos"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  // A refused import that had still stored its Z1 row would make this 31.
  EXPECT_EQ(rows(exported.out), 30u);
}

TEST_F(DataSafety, AFileAnotherProcessHoldsIsRefusedByReorgAndImport) {
  write("in.csv", articles_csv(20));
  ASSERT_EQ(tool({"import", "articulos", os("in.csv")}).status, 0);
  const std::string records = read("articulos.FD");
  const std::string index = read("articulos.DIR");
  const pid_t holder = lock_holder_start(os("articulos.lock"));
  ASSERT_GT(holder, 0);
  const ToolRun reorg = tool({"reorg", "articulos"});
  EXPECT_EQ(reorg.status, 1);
  EXPECT_NE(reorg.err.find("articulos.lock"), std::string::npos) << reorg.err;
  EXPECT_NE(reorg.err.find("another till or tool has it open"), std::string::npos) << reorg.err;
  EXPECT_EQ(read("articulos.FD"), records);
  EXPECT_EQ(read("articulos.DIR"), index);
  // The temporary file of a reorganisation is absent, so the refusal left no half-done work
  // behind.
  EXPECT_FALSE(exists("articulos.TMP"));
  EXPECT_TRUE(exists("articulos.lock")) << "the holder's lock stays";
  write("more.csv", "CODE,NAME\nZ1,late\n");
  const ToolRun import = tool({"import", "articulos", os("more.csv")});
  EXPECT_EQ(import.status, 1);
  EXPECT_NE(import.err.find("articulos.lock"), std::string::npos) << import.err;
  // While the holder writes, its records may be ahead of the index on disk: reading goes on.
  EXPECT_EQ(tool({"export", "articulos"}).status, 0);
  const ToolRun check = tool({"check"});
  EXPECT_EQ(check.out, "0 problems\n") << "a held lock is no problem";
  // The holder has to live until here, because the expectations above depend on a lock whose owner
  // is still running.
  lock_holder_kill(holder);
}

TEST_F(DataSafety, TheLockOfAKilledProcessIsNamedReportedAndReorganisedAway) {
  write("in.csv", articles_csv(20));
  ASSERT_EQ(tool({"import", "articulos", os("in.csv")}).status, 0);
  const pid_t holder = lock_holder_start(os("articulos.lock"));
  ASSERT_GT(holder, 0);
  lock_holder_kill(holder);  // as kill -9 of an import leaves it
  ASSERT_TRUE(exists("articulos.lock"));
  write("more.csv", "CODE,NAME\nZ1,late\n");
  const ToolRun import = tool({"import", "articulos", os("more.csv")});
  EXPECT_EQ(import.status, 1);
  for (const char* expected : {"articulos.lock", "is locked", "If none is running", "tallyra-tool reorg articulos"})
    EXPECT_NE(import.err.find(expected), std::string::npos) << expected << "\n" << import.err;
  // An empty file is enough to pass for an interrupted reorganisation, so one check has two
  // leftovers to report.
  write("articulos.TMP", "");
  const ToolRun check = tool({"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("articulos.lock:0: a stale lock of articulos"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("articulos.TMP:0: an interrupted reorganisation of articulos"), std::string::npos)
      << check.out;
  // Taken away again so that reorg faces the stale lock alone.
  std::remove(os("articulos.TMP").c_str());
  ASSERT_EQ(tool({"reorg", "articulos"}).status, 0);
  EXPECT_FALSE(exists("articulos.lock"));
  EXPECT_EQ(tool({"import", "articulos", os("more.csv")}).status, 0);
  // The 20 first rows plus Z1, which was refused while the lock stood and stored once reorg had
  // removed it.
  EXPECT_EQ(rows(tool({"export", "articulos"}).out), 21u);
}

TEST_F(DataSafety, AFullDiskStopsTheImportWithItsCauseAndHidesNothing) {
  // 64k is 65536 bytes, about 13 for each of the 5000 records imported below, so longer records
  // cannot all fit.
  SmallDisk disk("64k");
  if (!disk.mounted) GTEST_SKIP() << "mounting a tmpfs needs root";
  disk.folder.write("TPDICC.DAT", kToolArticleDictionary);
  write("in.csv", articles_csv(5000));
  // The CSV stays in the ordinary folder; only the application's files lie on the small disk.
  const ToolRun import = run_tool({"import", "--app", disk.folder.path, "articulos", os("in.csv")}, elsewhere.path);
  EXPECT_EQ(import.status, 1);
  // The file that could not be written (the records or their index) and the system's cause.
  const bool named = import.err.find("articulos.FD: No space left on device") != std::string::npos ||
                     import.err.find("articulos.DIR: No space left on device") != std::string::npos;
  EXPECT_TRUE(named) << import.err;
  EXPECT_NE(import.err.find("the import stops here"), std::string::npos) << import.err;
  // The first line end must also be the last character.
  EXPECT_EQ(import.err.find('\n'), import.err.size() - 1) << "one message, not one per row:\n" << import.err.substr(0, 3000);
  EXPECT_EQ(import.out.find("5000 records stored"), std::string::npos) << import.out;
  // Whatever reached the disk is either all shown or refused: never fewer rows as a success.
  const std::size_t records = disk.folder.read("articulos.FD").size() / kToolArticleLength;
  // The division above drops a record cut off by the full disk, so only whole ones are expected as
  // rows.
  const ToolRun exported = run_tool({"export", "--app", disk.folder.path, "articulos"}, elsewhere.path);
  if (exported.status == 0) EXPECT_EQ(rows(exported.out), records);
  else EXPECT_NE(exported.err.find("reorg"), std::string::npos) << exported.err;
}

}  // namespace
