// A till process selling into a data file is killed with SIGKILL at random moments.
// The next start sees the interrupted run in the run state file, the data file is
// reorganised, and then every record whose insert had returned is present exactly
// once, every key's index holds every live record in order, and the free list holds
// exactly the deleted record numbers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "pos/pos_constants.h"
#include "pos/pos_hooks.h"
#include "pos/pos_startup.h"
#include "runtime/data/data_file.h"
#include "runtime/data/record_buffer.h"
#include "runtime/mant/reorganise.h"
#include "runtime/start/runtime_start.h"
#include "tests/support/crash_check.h"
#include "tests/support/runtime_fixture.h"

namespace {
constexpr std::uint16_t kSales = 1;
constexpr std::uint32_t kLength = 28;  // CODE 8, NAME 20
constexpr char kDictionary[] =
    "00**01ventas\r\n01       008 ACODE\r\n01       020 ANAME\r\n31 KEY <0001008>\r\n31 KEY <0009020>\r\n";

ResultCode start_till(const std::string& program) {
  const char* args[] = {program.c_str()};
  return runtime_start(nullptr, 1, sv(""), args, sv(kPosIdentifier), sv(kPosDescription), kPosStartOptions,
                       pos_application_event);
}

// The till's child process: starts as the till does, then sells until it is killed.
[[noreturn]] void selling_till(const std::string& program, int log, int run, unsigned seed) {
  if (start_till(program) != 0 || data_file_open(kSales, 0) >= 128) _exit(5);
  std::mt19937 random(seed);
  std::vector<std::string> codes;
  for (ResultCode s = data_file_move(kSales, move_code::first); s == 0; s = data_file_move(kSales, move_code::next))
    codes.emplace_back(record_buffer(kSales, 1).pointer, 8);
  for (int counter = 0;; ++counter) {
    int action = static_cast<int>(random() % 10);
    if (action < 7 || codes.empty()) {
      char code[16];
      std::snprintf(code, sizeof code, "%d%07d", run, counter);
      clear_record(kSales, 0);
      crash_put_field(kSales, code, 0, 8);
      crash_put_field(kSales, "item " + std::to_string(random() % 1000), 8, 20);
      crash_log_event(log, 'i', code);
      if (data_file_insert(kSales) >= 128) _exit(6);
      crash_log_event(log, 'I', code);
      codes.emplace_back(code);
    } else {
      std::size_t pick = random() % codes.size();
      if (data_file_find(kSales, 1, sv(codes[pick]), 0) != 0) _exit(7);
      crash_log_event(log, 'd', codes[pick]);
      if (data_file_delete(kSales, 0) >= 128) _exit(8);
      crash_log_event(log, 'D', codes[pick]);
      codes.erase(codes.begin() + static_cast<std::ptrdiff_t>(pick));
    }
  }
}

class PosCrashRecovery : public RuntimeFixture {
 protected:
  PosCrashRecovery() {
    started_stack_kib_ = kPosStackSize;
    folder_tag_ = "tallyra-crash";
    enter_folder_ = true;
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    write("TPDICC.DAT", kDictionary);
    write("TPCLCFIX.DAT", "NOM$='Crash shop'\n");
    pos_install_hooks();
  }
  void TearDown() override {
    RuntimeFixture::TearDown();
    runtime_set_application_hooks(nullptr);
  }
};

TEST_F(PosCrashRecovery, KilledTillLosesNoReturnedSale) {
  std::mt19937 random(1812);
  std::string program = folder_ + "/tallyra";
  std::string log_path = folder_ + "/events.log";
  for (int run = 1; run <= 5; ++run) {
    int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(log, 0);
    unsigned seed = static_cast<unsigned>(random());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) selling_till(program, log, run, seed);
    close(log);
    // The kill comes at a random moment once the till is selling (a loaded machine starts it slowly).
    std::size_t before = read("events.log").size();
    for (int wait = 0; wait < 1000 && read("events.log").size() < before + 800; ++wait) {
      timespec tick{0, 10 * 1000000L};
      nanosleep(&tick, nullptr);
    }
    timespec pause{0, static_cast<long>(random() % 160) * 1000000L};
    nanosleep(&pause, nullptr);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the till stopped by itself with " << WEXITSTATUS(status);

    // The next start sees the interrupted run and leaves its mark; the sales file is reorganised.
    ASSERT_EQ(start_till(program), 0) << "run " << run;
    ASSERT_EQ(run_state(), 1) << "the interrupted run must be seen";
    ASSERT_EQ(reorganise_file(kSales, nullptr, nullptr), 0) << "run " << run;

    const std::map<std::string, std::string> events = crash_events(read("events.log"));
    const std::string data = read("ventas.FD");
    CrashRecords records;
    ASSERT_NO_FATAL_FAILURE(crash_scan_records(data, kLength, 8, &records));
    crash_expect_records_match(events, records);
    ASSERT_GT(records.present.size(), static_cast<std::size_t>(run * 5)) << "the till sold too little to test anything";

    ASSERT_LT(data_file_open(kSales, 0), 128);
    ASSERT_NO_FATAL_FAILURE(crash_expect_keys(kSales, data, kLength, {{0, 8}, {8, 20}}, records));
    ASSERT_EQ(data_file_close(kSales), 0);
    ASSERT_NO_FATAL_FAILURE(crash_expect_free_list(read("ventas.DIR"), records, 2));

    // A clean end marks the run ended for the next child.
    EXPECT_EQ(runtime_finish(pos_application_event, 0), 0);
    EXPECT_EQ(read("TPFSTAT.DAT").substr(0, 1), "0");
  }
}
}  // namespace
