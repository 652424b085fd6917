// Records stored while the file size limit (RLIMIT_FSIZE, SIGXFSZ ignored) refuses the next one
// half-way: the insert fails with 137 naming the file, the part that reached the file is cut off
// again, and the file opens afterwards with every record whose insert returned. In a child
// process: the limit is the process's.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "runtime/data/data_file.h"
#include "runtime/data/record_buffer.h"
#include "runtime/startup/error_detail.h"
#include "tests/data/data_fixture.h"

namespace {

constexpr std::uint16_t kLength = 28;  // CODE 8, NAME 20

class RefusedWrites : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    ASSERT_EQ(Line(FileLine(1, "SALES")), 0);
    ASSERT_EQ(Line(FieldLine(8, 'A', "CODE")), 0);
    ASSERT_EQ(Line(FieldLine(20, 'A', "NAME")), 0);
    ASSERT_EQ(Line("31<0001008>"), 0);
    dictionary_complete_keys();
  }
  void CloseAll() override { data_files_close_all(); }
};

// In the child: files may grow to limit bytes, a write beyond failing (SIGXFSZ ignored).
bool limit_file_size(rlim_t limit_bytes) {
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = limit_bytes;
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TEST_F(RefusedWrites, ARecordCutOffByTheFileSizeLimitLeavesTheFileWhole) {
  const int kLimit = 10 * kLength + 11;  // the eleventh record fits only in part
  const pid_t child = fork();
  if (child == 0) {
    if (!limit_file_size(kLimit) || data_file_open(1, 0) >= 128) _exit(2);
    int stored = 0;
    for (; stored < 20; ++stored) {
      clear_record(1, 0);
      write_field(1, 1, sv("S" + std::to_string(100 + stored)));
      write_field(1, 2, sv("sale " + std::to_string(stored)));
      ResultCode code = data_file_insert(1);
      if (code >= 128) {
        const bool named = std::string(sv_view(error_detail_text())).find("SALES.FD") != std::string::npos ||
                           std::string(sv_view(error_detail_text())).find("sales.FD") != std::string::npos;
        if (code != rc::write_error || !named) _exit(3);
        break;
      }
    }
    if (stored != 10) _exit(4);
    _exit(data_file_close(1) == 0 ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read("sales.FD").size(), 10u * kLength) << "no part of the refused record is left";
  ASSERT_EQ(data_file_open(1, open_flag::read_only), 0) << sv_view(error_detail_text());
  EXPECT_EQ(data_file_live_count(1), 10u);
  int walked = 0;
  for (ResultCode s = data_file_move(1, move_code::first); s == 0; s = data_file_move(1, move_code::next)) ++walked;
  EXPECT_EQ(walked, 10);
}

// Records gathered for one write in bulk, the limit lying inside a write of many: the records
// that reached the file whole stay and are counted and listed, the cut one is cut away, and the
// rest are told as lost, so that written and lost make every record gathered.
TEST_F(RefusedWrites, GatheredRecordsCutByTheLimitKeepTheWholeOnesAndTellTheRest) {
  const int kLimit = 3000 * kLength + 11;  // inside the second gathered write
  const pid_t child = fork();
  if (child == 0) {
    if (!limit_file_size(kLimit) || data_file_open(1, 0) >= 128) _exit(2);
    std::uint32_t gathered = 0, lost = 0;
    ResultCode code = 0;
    while (code == 0 && gathered < 6000) {
      clear_record(1, 0);
      write_field(1, 1, sv("S" + std::to_string(100000 + gathered)));
      write_field(1, 2, sv("sale " + std::to_string(gathered)));
      ++gathered;
      code = data_file_gather_append(1, &lost);
    }
    if (code == 0) code = data_file_gather_flush(1, &lost);
    if (code != rc::write_error || lost == 0) _exit(3);
    if (data_file_control(1)->record_count != 3000 || gathered - lost != 3000) _exit(4);
    if (data_file_index_records(1, 0) != 0) _exit(5);
    _exit(data_file_close(1) == 0 ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const std::string data = read("sales.FD");
  EXPECT_EQ(data.size(), 3000u * kLength) << "no part of a cut record is left";
  EXPECT_EQ(data.substr(2999u * kLength, 7), "S102999");
  ASSERT_EQ(data_file_open(1, open_flag::read_only), 0) << sv_view(error_detail_text());
  EXPECT_EQ(data_file_live_count(1), 3000u);
}

// Gathered records are written in turns of 64 KiB, and a close writes and lists what is left.
TEST_F(RefusedWrites, GatheredRecordsLeftAtCloseAreWrittenAndListed) {
  ASSERT_EQ(data_file_open(1, 0), data_status::end);
  std::uint32_t lost = 0;
  for (int i = 0; i < 5000; ++i) {
    clear_record(1, 0);
    write_field(1, 1, sv("S" + std::to_string(100000 + i)));
    ASSERT_EQ(data_file_gather_append(1, &lost), 0);
  }
  EXPECT_GT(data_file_control(1)->record_count, 0u) << "full turns are written as they fill";
  EXPECT_LT(data_file_control(1)->record_count, 5000u) << "the last ones wait";
  ASSERT_EQ(data_file_close(1), 0);
  EXPECT_EQ(read("sales.FD").size(), 5000u * kLength);
  ASSERT_EQ(data_file_open(1, open_flag::read_only), 0) << sv_view(error_detail_text());
  EXPECT_EQ(data_file_live_count(1), 5000u);
}

}  // namespace
