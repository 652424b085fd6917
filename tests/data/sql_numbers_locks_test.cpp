// Numbers taken and exclusive opens held on a private PostgreSQL server: a series continues from
// the data and never goes back, processes taking at once never get the same number, and a lock
// held by a process is refused to others and gone once that process is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "runtime/data/sql_database.h"
#include "runtime/data/sql_locks.h"
#include "runtime/data/sql_numbers.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "tests/support/private_postgres.h"
#include "tests/support/runtime_fixture.h"

namespace {

class SqlNumbersLocks : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server.start()) << server.why();
    ASSERT_TRUE(server.create_database("shop"));
    std::string settings = "'" + server.host() + "',shop,tallyra,'" + server.password() + "'";
    ASSERT_EQ(env_write(env::settings, env::database, sv(settings.c_str())), 0);
  }
  void TearDown() override {
    sql_database_close();
    RuntimeFixture::TearDown();
  }
  // Runs body in count child processes (each with its own connection: the parent has none yet)
  // and returns what each wrote to its pipe.
  template <typename Body>
  std::vector<std::string> in_children(int count, Body body) {
    EXPECT_EQ(sql_database(), nullptr);
    std::vector<std::pair<pid_t, int>> children;
    for (int i = 0; i < count; ++i) {
      int channel[2];
      if (pipe(channel) != 0) return {};
      pid_t pid = fork();
      if (pid == 0) {
        close(channel[0]);
        std::string out = body(i);
        if (::write(channel[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(2);
        _exit(0);
      }
      close(channel[1]);
      children.emplace_back(pid, channel[0]);
    }
    std::vector<std::string> outputs;
    for (auto [pid, fd] : children) {
      std::string out;
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
      close(fd);
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      outputs.push_back(out);
    }
    return outputs;
  }
  PrivatePostgres server;
};

TEST_F(SqlNumbersLocks, ASeriesContinuesFromTheDataAndNeverGoesBack) {
  struct Step {
    const char* series;
    std::int64_t floor;
    std::int64_t expected;
  } steps[] = {
      {"tickets", 0, 1},   {"tickets", 0, 2},     {"tickets", 41, 42},  // the data already holds 41
      {"tickets", 5, 43},  {"closings", 7, 8},    {"tickets", 43, 44},
  };
  for (const Step& step : steps) {
    std::int64_t number = -1;
    ASSERT_EQ(sql_number_take(sv(step.series), step.floor, &number), 0) << str(error_detail_text());
    EXPECT_EQ(number, step.expected) << step.series << " from " << step.floor;
  }
  EXPECT_EQ(server.psql("SELECT string_agg(name || '=' || last, ',' ORDER BY name) FROM tallyra_numbers", "shop"),
            "closings=8,tickets=44");
}

TEST_F(SqlNumbersLocks, ProcessesTakingAtOnceNeverGetTheSameNumber) {
  constexpr int kProcesses = 4, kEach = 250;
  std::vector<std::string> outputs = in_children(kProcesses, [](int) {
    std::string out;
    for (int i = 0; i < kEach; ++i) {
      std::int64_t number = 0;
      if (sql_number_take(sv("tickets"), 0, &number) != 0) return out + "failed " + str(error_detail_text());
      out += std::to_string(number) + " ";
    }
    return out;
  });
  std::vector<long> all;
  for (const std::string& out : outputs) {
    ASSERT_EQ(out.find("failed"), std::string::npos) << out;
    std::size_t at = 0;
    while (at < out.size()) {
      std::size_t blank = out.find(' ', at);
      all.push_back(std::stol(out.substr(at, blank - at)));
      at = blank + 1;
    }
  }
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kProcesses * kEach));
  std::sort(all.begin(), all.end());
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], static_cast<long>(i + 1));
}

TEST_F(SqlNumbersLocks, ALockIsRefusedToOthersAndGoneWhenItsHolderIsKilled) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    char answer = sql_lock_take(sv("articulos")) == 0 ? 'y' : 'n';
    if (::write(ready[1], &answer, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  close(ready[0]);
  ASSERT_EQ(answer, 'y');
  EXPECT_EQ(sql_lock_take(sv("articulos")), 175);
  EXPECT_EQ(str(error_detail_text()), "articulos");
  EXPECT_EQ(sql_lock_take(sv("tickets")), 0);  // another name is free
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ResultCode code = 175;
  for (int i = 0; i < 500 && code == 175; ++i) {
    code = sql_lock_take(sv("articulos"));
    if (code == 175) usleep(10000);
  }
  EXPECT_EQ(code, 0);
  // Released, the server holds only the other name's lock.
  EXPECT_EQ(sql_lock_release(sv("articulos")), 0);
  EXPECT_EQ(server.psql("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'", "shop"), "1");  // "tickets"
}

// A lost connection asks the handler (message 0021 by default) and, while it says so, connects
// again and runs the statement again: the number is taken once, after the server is back.
PrivatePostgres* g_server = nullptr;
std::vector<std::string> g_reasons;
bool restart_on_second_ask(std::uint16_t attempt, StringValue reason) {
  g_reasons.push_back(std::string(sv_view(reason)));
  if (attempt == 2) g_server->start();
  return attempt <= 3;
}
bool give_up(std::uint16_t, StringValue) { return false; }

TEST_F(SqlNumbersLocks, ALostConnectionIsRetriedWhileTheHandlerSaysSo) {
  std::int64_t number = 0;
  ASSERT_EQ(sql_number_take(sv("tickets"), 0, &number), 0);
  EXPECT_EQ(number, 1);
  g_server = &server;
  g_reasons.clear();
  sql_database_set_lost_handler(give_up);
  server.stop();
  EXPECT_EQ(sql_number_take(sv("tickets"), 0, &number), kSqlError);
  EXPECT_EQ(last_error(), kSqlError | (std::uint32_t{origin::sql_connect} << 16));
  sql_database_set_lost_handler(restart_on_second_ask);
  ASSERT_EQ(sql_number_take(sv("tickets"), 0, &number), 0) << str(error_detail_text());
  EXPECT_EQ(number, 2);
  ASSERT_EQ(g_reasons.size(), 2u);
  for (const std::string& reason : g_reasons) {
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find(server.password()), std::string::npos);
  }
  // Inside a transaction the statement is not run again: the caller redoes its transaction.
  ASSERT_EQ(sql_database_run("BEGIN", 0, nullptr, nullptr), 0);
  server.stop();
  ASSERT_TRUE(server.start()) << server.why();
  g_reasons.clear();
  bool lost = false;
  EXPECT_EQ(sql_database_run("SELECT 1", 0, nullptr, nullptr, &lost), kSqlError);
  EXPECT_TRUE(lost);
  EXPECT_TRUE(g_reasons.empty());
  ASSERT_EQ(sql_number_take(sv("tickets"), 0, &number), 0) << str(error_detail_text());
  EXPECT_EQ(number, 3);
  sql_database_set_lost_handler(nullptr);
}

}  // namespace
