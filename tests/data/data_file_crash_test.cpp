// A process that inserts, updates and deletes records is killed with SIGKILL at
// random moments. After each kill the files open (the index on disk is never
// torn), the index rebuilt from the records holds every record whose insert had
// returned exactly once, in key order, and the free list holds exactly the
// deleted record numbers.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/data/data_file.h"
#include "runtime/data/record_buffer.h"
#include "tests/data/data_fixture.h"
#include "tests/support/crash_check.h"

namespace {

constexpr std::uint16_t kLength = 33;  // CODE 8, NAME 20, QTY 5

class DataFileCrashTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    ASSERT_EQ(Line(FileLine(1, "SALES")), 0);
    ASSERT_EQ(Line(FieldLine(8, 'A', "CODE")), 0);
    ASSERT_EQ(Line(FieldLine(20, 'A', "NAME")), 0);
    ASSERT_EQ(Line(FieldLine(5, 'N', "QTY")), 0);
    ASSERT_EQ(Line("31<0001008>"), 0);
    ASSERT_EQ(Line("31<0009020>"), 0);
    dictionary_complete_keys();
  }
  void CloseAll() override { data_files_close_all(); }
};

// The child: works on the file until it is killed, logging each step before and after it.
[[noreturn]] void worker(int log, int run, unsigned seed) {
  std::mt19937 random(seed);
  if (data_file_open(1, 0) >= 128) _exit(5);
  std::vector<std::string> codes;
  // Codes live from earlier runs are found by walking the file.
  for (ResultCode s = data_file_move(1, move_code::first); s == 0; s = data_file_move(1, move_code::next))
    codes.emplace_back(record_buffer(1, 1).pointer, 8);
  for (int counter = 0;; ++counter) {
    int action = static_cast<int>(random() % 20);
    if (action < 12 || codes.empty()) {
      char code[16];
      std::snprintf(code, sizeof code, "%d%07d", run, counter);
      clear_record(1, 0);
      crash_put_field(1, code, 0, 8);
      crash_put_field(1, "n" + std::to_string(random() % 1000), 8, 20);
      crash_log_event(log, 'i', code);
      if (data_file_insert(1) >= 128) _exit(6);
      crash_log_event(log, 'I', code);
      codes.emplace_back(code);
    } else {
      std::size_t pick = random() % codes.size();
      std::string code = codes[pick];
      if (data_file_find(1, 1, sv(code), 0) != 0) _exit(7);
      if (action < 17) {
        crash_put_field(1, "u" + std::to_string(random() % 1000), 8, 20);
        crash_log_event(log, 'u', code);
        if (data_file_update(1) >= 128) _exit(8);
        crash_log_event(log, 'U', code);
      } else {
        crash_log_event(log, 'd', code);
        if (data_file_delete(1, 0) >= 128) _exit(9);
        crash_log_event(log, 'D', code);
        codes.erase(codes.begin() + static_cast<std::ptrdiff_t>(pick));
      }
    }
  }
}

TEST_F(DataFileCrashTest, EveryReturnedInsertSurvivesAKillAndTheRebuiltIndexIsExact) {
  std::mt19937 random(2026);
  std::string log_path = folder_ + "/events.log";
  for (int run = 1; run <= 6; ++run) {
    int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(log, 0);
    unsigned seed = static_cast<unsigned>(random());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) worker(log, run, seed);
    close(log);
    timespec pause{0, static_cast<long>(20 + random() % 180) * 1000000L};
    nanosleep(&pause, nullptr);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the worker stopped by itself with " << WEXITSTATUS(status);

    // What every code went through, over all runs so far.
    const std::map<std::string, std::string> events = crash_events(read("events.log"));

    // The files open as they were left (the index on disk is whole but may miss the records
    // stored after it was written: then only the repair open takes it), then the index is rebuilt.
    ASSERT_LT(data_file_open(1, open_flag::rebuild_index), 128) << "run " << run;
    ASSERT_EQ(data_file_rebuild_index(1), 0);
    const std::string data = read("sales.FD");
    CrashRecords records;
    ASSERT_NO_FATAL_FAILURE(crash_scan_records(data, kLength, 8, &records));
    crash_expect_records_match(events, records);

    // Every live record in every key's order, sorted; the free list is the deleted numbers.
    ASSERT_NO_FATAL_FAILURE(crash_expect_keys(1, data, kLength, {{0, 8}, {8, 20}}, records));
    ASSERT_EQ(data_file_close(1), 0);
    ASSERT_NO_FATAL_FAILURE(crash_expect_free_list(read("sales.DIR"), records, 2));
  }
}

}  // namespace
