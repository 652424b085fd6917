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

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "runtime/data/data_file.h"
#include "runtime/data/record_buffer.h"
#include "tests/data/data_fixture.h"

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

void log_event(int fd, char what, const std::string& code) {
  std::string line = what + code + "\n";
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
}

void put(const std::string& text, std::uint16_t offset, std::uint16_t width) {
  char* buffer = const_cast<char*>(record_buffer(1, 1).pointer);
  std::string padded = text;
  padded.resize(width, ' ');
  std::memcpy(buffer + offset, padded.data(), width);
}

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
      put(code, 0, 8);
      put("n" + std::to_string(random() % 1000), 8, 20);
      log_event(log, 'i', code);
      if (data_file_insert(1) >= 128) _exit(6);
      log_event(log, 'I', code);
      codes.emplace_back(code);
    } else {
      std::size_t pick = random() % codes.size();
      std::string code = codes[pick];
      if (data_file_find(1, 1, sv(code), 0) != 0) _exit(7);
      if (action < 17) {
        put("u" + std::to_string(random() % 1000), 8, 20);
        log_event(log, 'u', code);
        if (data_file_update(1) >= 128) _exit(8);
        log_event(log, 'U', code);
      } else {
        log_event(log, 'd', code);
        if (data_file_delete(1, 0) >= 128) _exit(9);
        log_event(log, 'D', code);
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
    std::map<std::string, std::string> events;
    std::istringstream lines(read("events.log"));
    for (std::string line; std::getline(lines, line);)
      if (line.size() > 1) events[line.substr(1)] += line[0];

    // The files open as they were left (the index on disk is whole), then the index is rebuilt.
    ASSERT_LT(data_file_open(1, 0), 128) << "run " << run;
    ASSERT_EQ(data_file_rebuild_index(1), 0);
    std::string data = read("sales.FD");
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
      bool inserted = trail.find('I') != std::string::npos;
      bool delete_started = trail.find('d') != std::string::npos;
      bool deleted = trail.find('D') != std::string::npos;
      int count = present.count(code) ? present[code] : 0;
      EXPECT_LE(count, 1) << code << " " << trail;
      if (inserted && !delete_started) {
        EXPECT_EQ(count, 1) << code << " " << trail;
      }
      if (deleted) {
        EXPECT_EQ(count, 0) << code << " " << trail;
      }
    }
    for (auto& [code, count] : present) EXPECT_TRUE(events.count(code)) << "unknown record " << code;

    // Every live record in every key's order, sorted; the free list is the deleted numbers.
    ASSERT_EQ(data_file_live_count(1), live_numbers.size());
    for (std::uint16_t key = 1; key <= 2; ++key) {
      std::vector<std::uint32_t> order;
      std::vector<std::string> values;
      for (std::uint32_t p = 0; p < live_numbers.size(); ++p) {
        std::uint32_t n = data_file_record_at(1, key, p);
        order.push_back(n);
        values.push_back(key == 1 ? data.substr(n * kLength, 8) : data.substr(n * kLength + 8, 20));
      }
      EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "key " << key;
      std::sort(order.begin(), order.end());
      EXPECT_EQ(order, live_numbers) << "key " << key;
    }
    ASSERT_EQ(data_file_close(1), 0);
    std::string index = read("sales.DIR");
    ASSERT_GE(index.size(), 8u);
    std::uint32_t free_count = 0;
    std::memcpy(&free_count, index.data(), 4);
    ASSERT_EQ(free_count, deleted_numbers.size());
    std::set<std::uint32_t> listed;
    for (std::uint32_t i = 0; i < free_count; ++i) {
      std::uint32_t n = 0;
      std::memcpy(&n, index.data() + 8 + 4 * i, 4);
      listed.insert(n);
    }
    EXPECT_EQ(listed, deleted_numbers);
    EXPECT_EQ(index.size(), 8 + 4 * free_count + 4 * 2 * live_numbers.size());
  }
}

}  // namespace
