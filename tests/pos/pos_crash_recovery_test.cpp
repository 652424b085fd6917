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

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pos/pos_constants.h"
#include "pos/pos_hooks.h"
#include "pos/pos_startup.h"
#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/data/data_file.h"
#include "runtime/data/record_buffer.h"
#include "runtime/mant/reorganise.h"
#include "runtime/startup/runtime_start.h"
#include "tests/support/temp_folder.h"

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

void log_event(int fd, char what, const std::string& code) {
  std::string line = what + code + "\n";
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
}

void put(const std::string& text, std::uint16_t offset, std::uint16_t width) {
  char* buffer = const_cast<char*>(record_buffer(kSales, 1).pointer);
  std::string padded = text;
  padded.resize(width, ' ');
  std::memcpy(buffer + offset, padded.data(), width);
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
      put(code, 0, 8);
      put("item " + std::to_string(random() % 1000), 8, 20);
      log_event(log, 'i', code);
      if (data_file_insert(kSales) >= 128) _exit(6);
      log_event(log, 'I', code);
      codes.emplace_back(code);
    } else {
      std::size_t pick = random() % codes.size();
      if (data_file_find(kSales, 1, sv(codes[pick]), 0) != 0) _exit(7);
      log_event(log, 'd', codes[pick]);
      if (data_file_delete(kSales, 0) >= 128) _exit(8);
      log_event(log, 'D', codes[pick]);
      codes.erase(codes.begin() + static_cast<std::ptrdiff_t>(pick));
    }
  }
}

class PosCrashRecovery : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.enter();
    folder.write("TPDICC.DAT", kDictionary);
    folder.write("TPCLCFIX.DAT", "NOM$='Crash shop'\n");
    pool_configure(kPosStackSize, 0xFFFF);
    pos_install_hooks();
  }
  void TearDown() override {
    if (pool_is_initialised()) {
      runtime_shutdown();
      pool_shutdown(true);
    }
    record_error(2, 0, 0, 0);
    runtime_set_application_hooks(nullptr);
  }
  TempFolder folder{"tallyra-crash"};
};

TEST_F(PosCrashRecovery, KilledTillLosesNoReturnedSale) {
  std::mt19937 random(1812);
  std::string program = folder.path + "/tallyra";
  std::string log_path = folder.path + "/events.log";
  for (int run = 1; run <= 5; ++run) {
    int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(log, 0);
    unsigned seed = static_cast<unsigned>(random());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) selling_till(program, log, run, seed);
    close(log);
    // The kill comes at a random moment once the till is selling (a loaded machine starts it slowly).
    std::size_t before = folder.read("events.log").size();
    for (int wait = 0; wait < 1000 && folder.read("events.log").size() < before + 800; ++wait) {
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

    std::map<std::string, std::string> events;
    std::istringstream lines(folder.read("events.log"));
    for (std::string line; std::getline(lines, line);)
      if (line.size() > 1) events[line.substr(1)] += line[0];

    std::string data = folder.read("ventas.FD");
    ASSERT_EQ(data.size() % kLength, 0u);
    std::map<std::string, int> present;
    std::set<std::uint32_t> deleted_numbers;
    std::vector<std::uint32_t> live_numbers;
    for (std::uint32_t n = 0; n < data.size() / kLength; ++n) {
      std::string record = data.substr(n * kLength, kLength);
      if (record[0] == 27) {
        deleted_numbers.insert(n);
      } else {
        present[record.substr(0, 8)]++;
        live_numbers.push_back(n);
      }
    }
    for (auto& [code, trail] : events) {
      int count = present.count(code) ? present[code] : 0;
      EXPECT_LE(count, 1) << code << " " << trail;
      if (trail.find('I') != std::string::npos && trail.find('d') == std::string::npos) {
        EXPECT_EQ(count, 1) << "a sale whose insert returned is lost: " << code << " " << trail;
      }
      if (trail.find('D') != std::string::npos) {
        EXPECT_EQ(count, 0) << code << " " << trail;
      }
    }
    for (auto& [code, count] : present) EXPECT_TRUE(events.count(code)) << "unknown record " << code;
    ASSERT_GT(present.size(), static_cast<std::size_t>(run * 5)) << "the till sold too little to test anything";

    ASSERT_LT(data_file_open(kSales, 0), 128);
    ASSERT_EQ(data_file_live_count(kSales), live_numbers.size());
    for (std::uint16_t key = 1; key <= 2; ++key) {
      std::vector<std::uint32_t> order;
      std::vector<std::string> values;
      for (std::uint32_t p = 0; p < live_numbers.size(); ++p) {
        std::uint32_t n = data_file_record_at(kSales, key, p);
        order.push_back(n);
        values.push_back(key == 1 ? data.substr(n * kLength, 8) : data.substr(n * kLength + 8, 20));
      }
      EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "key " << key;
      std::sort(order.begin(), order.end());
      EXPECT_EQ(order, live_numbers) << "key " << key;
    }
    ASSERT_EQ(data_file_close(kSales), 0);
    std::string index = folder.read("ventas.DIR");
    ASSERT_GE(index.size(), 8u);
    std::uint32_t free_count = 0;
    std::memcpy(&free_count, index.data(), 4);
    std::set<std::uint32_t> listed;
    for (std::uint32_t i = 0; i < free_count && 8 + 4 * i + 4 <= index.size(); ++i) {
      std::uint32_t n = 0;
      std::memcpy(&n, index.data() + 8 + 4 * i, 4);
      listed.insert(n);
    }
    EXPECT_EQ(listed, deleted_numbers);

    // A clean end marks the run ended for the next child.
    EXPECT_EQ(runtime_finish(pos_application_event, 0), 0);
    EXPECT_EQ(folder.read("TPFSTAT.DAT").substr(0, 1), "0");
  }
}
}  // namespace
