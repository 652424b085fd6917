// Power cuts during a day of tickets. A till started as the till starts closes tickets (a header
// line and two item lines each, stored and then forced to the disk as a ticket's save is) while
// platform/fs records every write, sync and rename below the shop's folder. The folder is then
// rewritten as a disk would hold it after a power cut at many points of that run: synced data
// kept, later sectors dropped or torn, renames without a folder sync undone. After each cut the
// till starts again, the tickets file is reorganised, and every ticket whose close had returned
// before the cut is there with all its lines, exactly once, in an index that holds every record.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/fs/power_cut.h"
#include "runtime/data/data_file.h"
#include "runtime/data/document_save.h"
#include "runtime/data/record_buffer.h"
#include "runtime/mant/reorganise.h"
#include "tests/pos/till_data_test.h"
#include "tests/support/crash_check.h"

namespace {

constexpr std::uint16_t kTickets = 1;
constexpr std::uint32_t kLength = 29;  // NUM 6, LINE 3, TEXT 20
constexpr int kTicketCount = 6;
constexpr int kLinesPerTicket = 3;
constexpr char kDictionary[] =
    "00**01tickets\r\n01       006 ANUM\r\n01       003 ALINE\r\n01       020 ATEXT\r\n"
    "31 KEY <0001009>\r\n31 KEY <0010020>\r\n";

std::string code_of(int ticket, int line) {
  char code[16];
  std::snprintf(code, sizeof code, "%06d%03d", ticket, line);
  return code;
}

class PosPowerCut : public TillDataTest {
 protected:
  PosPowerCut() : TillDataTest("tallyra-power", kDictionary, "Power cut shop") {}
  void TearDown() override {
    fs_power_cut_forget();
    TillDataTest::TearDown();
  }

  // One day of tickets, recorded; the operation count at which each ticket's close returned.
  void SellRecorded(const std::string& program, std::vector<std::uint32_t>* closed_at) {
    ASSERT_EQ(fs_power_cut_record(folder_), 0);
    ASSERT_EQ(start_till(program), 0);
    ASSERT_LT(data_file_open(kTickets, 0), 128);
    for (int ticket = 1; ticket <= kTicketCount; ++ticket) {
      for (int line = 0; line < kLinesPerTicket; ++line) {
        clear_record(kTickets, 0);
        crash_put_field(kTickets, code_of(ticket, line), 0, 9);
        crash_put_field(kTickets, line == 0 ? "ticket " + std::to_string(ticket) : "item " + std::to_string(line), 9, 20);
        ASSERT_LT(data_file_insert(kTickets), 128);
      }
      ASSERT_EQ(data_file_sync(kTickets), 0);
      closed_at->push_back(fs_power_cut_operations());
    }
    ASSERT_EQ(data_file_close(kTickets), 0);
    ASSERT_EQ(runtime_finish(pos_application_event, 0), 0);
    fs_power_cut_stop();
  }
};

TEST_F(PosPowerCut, EveryClosedTicketSurvivesACutAtAnyPoint) {
  const std::string program = folder_ + "/tallyra";
  std::vector<std::uint32_t> closed_at;
  ASSERT_NO_FATAL_FAILURE(SellRecorded(program, &closed_at));
  const std::uint32_t total = fs_power_cut_operations();
  ASSERT_GT(total, closed_at.back()) << "the log must reach past the last close";

  int cuts = 0;
  for (std::uint32_t cut = 0; cut <= total; cut += cut < closed_at.back() ? 1 : 3) {
    for (std::uint32_t seed : {cut * 2 + 1, cut * 2 + 2}) {
      SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(total) + " operations, seed " +
                   std::to_string(seed));
      ASSERT_EQ(fs_power_cut_apply(cut, seed), 0);
      ++cuts;
      ASSERT_EQ(start_till(program), 0);
      ASSERT_EQ(reorganise_file(kTickets, nullptr, nullptr), 0);

      CrashRecords records;
      const std::string data = read("tickets.FD");
      ASSERT_NO_FATAL_FAILURE(crash_scan_records(data, kLength, 9, &records));
      for (const auto& [code, count] : records.present) EXPECT_EQ(count, 1) << "stored twice: " << code;
      for (int ticket = 1; ticket <= kTicketCount; ++ticket) {
        if (closed_at[ticket - 1] > cut) continue;
        for (int line = 0; line < kLinesPerTicket; ++line)
          EXPECT_EQ(records.present.count(code_of(ticket, line)), 1u)
              << "ticket " << ticket << " was closed before the cut and lost line " << line;
      }
      ASSERT_LT(data_file_open(kTickets, 0), 128);
      ASSERT_NO_FATAL_FAILURE(crash_expect_keys(kTickets, data, kLength, {{0, 9}, {9, 20}}, records));
      ASSERT_EQ(data_file_close(kTickets), 0);
      ASSERT_EQ(runtime_finish(pos_application_event, 0), 0);
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(cuts, 40);
}

// The simulation itself: synced bytes stay, unsynced ones may go, an unsynced rename is undone.
TEST_F(PosPowerCut, TheSimulatedDiskKeepsWhatWasSyncedAndUndoesUnsyncedRenames) {
  write("kept.txt", "old");
  ASSERT_EQ(fs_power_cut_record(folder_), 0);
  FILE* stream = nullptr;
  ASSERT_EQ(fs_open_stream(folder_ + "/kept.txt", "wb", &stream), 0);
  ASSERT_EQ(std::fwrite("synced", 1, 6, stream), 6u);
  ASSERT_EQ(fs_sync_stream(stream), 0);
  const std::uint32_t after_sync = fs_power_cut_operations();
  const std::string tail(4096, 'x');
  ASSERT_EQ(std::fwrite(tail.data(), 1, tail.size(), stream), tail.size());
  std::fclose(stream);
  ASSERT_EQ(fs_rename(folder_ + "/kept.txt", folder_ + "/moved.txt", false), 0);
  const std::uint32_t after_rename = fs_power_cut_operations();
  fs_power_cut_stop();

  ASSERT_EQ(fs_power_cut_apply(0, 1), 0);
  EXPECT_EQ(read("kept.txt"), "old");
  bool some_dropped = false, some_kept = false;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    ASSERT_EQ(fs_power_cut_apply(after_rename, seed), 0);
    EXPECT_FALSE(exists("moved.txt")) << "a rename without a folder sync survived";
    const std::string bytes = read("kept.txt");
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(bytes.substr(0, 6), "synced");
    some_dropped |= bytes.size() < 6 + tail.size();
    some_kept |= bytes.find('x') != std::string::npos;
  }
  EXPECT_TRUE(some_dropped && some_kept) << "unsynced sectors must sometimes go and sometimes stay";
  ASSERT_EQ(fs_power_cut_apply(after_sync, 3), 0);
  EXPECT_EQ(read("kept.txt"), "synced");
}

}  // namespace
