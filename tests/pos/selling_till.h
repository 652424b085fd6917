#pragma once
// Sets up a till process that sells into the file "ventas", logging each step, until the test kills it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "runtime/data/data_file.h"
#include "runtime/data/record_buffer.h"
#include "tests/pos/till_data_test.h"
#include "tests/support/crash_check.h"

constexpr std::uint16_t kSales = 1;
constexpr std::uint32_t kSalesLength = 28;  // CODE 8, NAME 20
constexpr char kSalesDictionary[] =
    "00**01ventas\r\n01       008 ACODE\r\n01       020 ANAME\r\n31 KEY <0001008>\r\n31 KEY <0009020>\r\n";

// The till's child process: starts as the till does (no display: no form opens), picks up the codes
// already stored, then stores (codes prefix + a 7-digit count) and deletes until it is killed.
[[noreturn]] inline void selling_till(const std::string& program, int log, const std::string& prefix,
                                      unsigned seed) {
  if (start_till(program) != 0 || data_file_open(kSales, 0) >= 128) _exit(5);
  std::mt19937 random(seed);
  std::vector<std::string> codes;
  for (ResultCode s = data_file_move(kSales, move_code::first); s == 0; s = data_file_move(kSales, move_code::next))
    codes.emplace_back(record_buffer(kSales, 1).pointer, 8);
  for (int counter = 0;; ++counter) {
    if (random() % 10 < 7 || codes.empty()) {
      char code[16];
      std::snprintf(code, sizeof code, "%s%07d", prefix.c_str(), counter);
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

// A TillDataTest on the sales file, with the selling till forked, awaited and killed. The child logs
// each store and delete to events.log before and after it (tests/support/crash_check.h), so that the
// file can be checked against the log once the child is killed mid-write.
class SellingTillTest : public TillDataTest {
 protected:
  SellingTillTest(const char* tag, const char* shop) : TillDataTest(tag, kSalesDictionary, shop) {}

  // Forks the selling till (FOLDER/tallyra) on events.log, appended to; its pid in *child.
  void StartSelling(const std::string& prefix, unsigned seed, pid_t* child) {
    const int log = open((folder_ + "/events.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(log, 0);
    *child = fork();
    ASSERT_GE(*child, 0);
    if (*child == 0) selling_till(folder_ + "/tallyra", log, prefix, seed);
    close(log);
  }
  // Waits (up to ten seconds: a loaded machine starts the till slowly) until events.log holds size bytes.
  void WaitForEvents(std::size_t size) const {
    for (int wait = 0; wait < 1000 && read("events.log").size() < size; ++wait) {
      timespec tick{0, 10 * 1000000L};
      nanosleep(&tick, nullptr);
    }
  }
  // Kills the selling till, which must not have stopped by itself.
  static void KillSelling(pid_t child) {
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the till stopped by itself with " << WEXITSTATUS(status);
  }
};
