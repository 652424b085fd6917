// Units of work on a private PostgreSQL server: stored whole or not at all, run again whole after
// a lost connection, and never stored twice under one token.
#include <gtest/gtest.h>

#include <string>

#include "runtime/data/sql_database.h"
#include "runtime/data/sql_transaction.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "tests/support/private_postgres.h"
#include "tests/support/runtime_fixture.h"

namespace {

// Points at the fixture's server while a test runs, because the lost handler and the ticket unit
// are plain functions that cannot reach the fixture object.
PrivatePostgres* g_server = nullptr;
int g_asked = 0;
// The lost handler: it counts how often it is asked and brings the server back, and its answer is
// whether the start succeeded.
bool restart_server(std::uint16_t, StringValue) {
  ++g_asked;
  return g_server->start();
}

// A ticket: its header and three lines; stop_after_header ends the server in the middle of the
// first run, fail_at makes the unit fail by itself at that line.
struct Ticket {
  int number;
  int runs = 0;
  bool stop_after_header = false;
  int fail_at = 0;
};

ResultCode store_ticket(void* context) {
  Ticket* t = static_cast<Ticket*>(context);
  // Counted before anything can fail, so a run that is broken off still shows in the count.
  ++t->runs;
  std::string number = std::to_string(t->number);
  // The SqlText entries hold pointers into number and text, so both strings must live until the
  // call has returned.
  SqlText header[] = {{number.data(), static_cast<int>(number.size())}};
  if (ResultCode code = sql_database_run("INSERT INTO tickets VALUES ($1)", 1, header, nullptr)) return code;
  // Stops the server in the first run only; otherwise the repeated run would lose its connection
  // again. The header has been inserted by then, so the line inserts that follow meet a stopped
  // server.
  if (t->stop_after_header && t->runs == 1) g_server->stop();
  for (int line = 1; line <= 3; ++line) {
    if (line == t->fail_at) return 151;
    std::string text = std::to_string(line);
    SqlText values[] = {{number.data(), static_cast<int>(number.size())}, {text.data(), static_cast<int>(text.size())}};
    if (ResultCode code = sql_database_run("INSERT INTO lines VALUES ($1, $2)", 2, values, nullptr)) return code;
  }
  return 0;
}

class SqlTransaction : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server.start()) << server.why();
    ASSERT_TRUE(server.create_database("shop"));
    ASSERT_EQ(server.psql("CREATE TABLE tickets (n integer PRIMARY KEY); CREATE TABLE lines (n integer, line integer)", "shop"), "");
    std::string settings = "'" + server.host() + "',shop,tallyra,'" + server.password() + "'";
    ASSERT_EQ(env_write(env::settings, env::database, sv(settings.c_str())), 0);
    g_server = &server;
    g_asked = 0;
    sql_database_set_lost_handler(restart_server);
  }
  void TearDown() override {
    sql_database_set_lost_handler(nullptr);
    sql_database_close();
    RuntimeFixture::TearDown();
  }
  std::string stored() {
    return server.psql("SELECT (SELECT string_agg(n::text, ',' ORDER BY n) FROM tickets) || ' / ' || "
                       "(SELECT count(*) FROM lines)",
                       "shop");
  }
  PrivatePostgres server;
};

TEST_F(SqlTransaction, AUnitIsStoredWholeOnceOrNotAtAll) {
  // The cases share one database and build on each other, so their order matters: the fourth finds
  // ticket 1 and adds ticket 3, giving 1,3 and 2 * 3 = 6 lines. It takes two runs and one restart.
  // A repeated token gives code 0 without a run and sets already.
  struct Case {
    const char* what;
    Ticket ticket;
    const char* token;
    ResultCode code;
    int runs;
    bool already;
    int asked;
    const char* stored;
  } cases[] = {
      {"stored", {1}, "till1:1", 0, 1, false, 0, "1 / 3"},
      {"the same token again", {1}, "till1:1", 0, 0, true, 0, "1 / 3"},
      {"fails at its second line", {2, 0, false, 2}, "till1:2", 151, 1, false, 0, "1 / 3"},
      {"server gone after the header", {3, 0, true}, "till1:3", 0, 2, false, 1, "1,3 / 6"},
      {"another till's token", {4}, "till2:1", 0, 1, false, 0, "1,3,4 / 9"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_asked = 0;
    bool already = false;
    EXPECT_EQ(sql_transaction_run(sv(c.token), store_ticket, &c.ticket, &already), c.code) << str(error_detail_text());
    EXPECT_EQ(c.ticket.runs, c.runs);
    EXPECT_EQ(already, c.already);
    EXPECT_EQ(g_asked, c.asked);
    EXPECT_EQ(stored(), c.stored);
  }
  // The token till1:2 is missing because its unit failed.
  EXPECT_EQ(server.psql("SELECT string_agg(token, ',' ORDER BY token) FROM tallyra_units", "shop"), "till1:1,till1:3,till2:1");
}

}  // namespace
