// The libpq layer against a private PostgreSQL server: loading on first use, the password kept
// out of every text, Windows-1252 bytes kept through the client encoding, a lost connection
// reported and taken up again, and an advisory lock released by the server when its holder dies.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "platform/sql/libpq_library.h"
#include "platform/sql/sql.h"
#include "tests/support/private_postgres.h"

namespace {

// The server is a fixture member, so each test gets its own cluster with an empty "shop" database,
// and tests may stop it or create tables without disturbing one another.
class SqlConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // libpq consults both variables when a connection supplies no password, so a value inherited
    // from the shell could let a connection succeed that the tests expect to be refused.
    unsetenv("PGPASSFILE");
    unsetenv("PGPASSWORD");
    ASSERT_TRUE(server.start()) << server.why();
    ASSERT_TRUE(server.create_database("shop"));
  }
  // The record holds bare pointers, so the password is first copied into password_: the pointer
  // would dangle if it pointed into a temporary argument. A second call reassigns password_, so
  // finish with one record before asking for the next.
  SqlParameters parameters(const std::string& password) {
    password_ = password;
    return SqlParameters{server.host().c_str(), "shop", server.user().c_str(), password_.c_str()};
  }
  // Gives the first column of the first row. A failed statement comes back as "error: ..." instead
  // of stopping the test, so the EXPECT_EQ of the caller prints the server's reason. The value is
  // copied by its length before the result that owns it is freed.
  std::string scalar(SqlConnection* c, const char* statement) {
    SqlResult* r = nullptr;
    if (sql_run(c, statement, 0, nullptr, &r) != sql_status::ok) return std::string("error: ") + sql_error_text(c);
    int length = 0;
    const char* v = sql_value(r, 0, 0, &length);
    std::string text = v ? std::string(v, static_cast<std::size_t>(length)) : "NULL";
    sql_result_free(r);
    return text;
  }
  PrivatePostgres server;
  std::string password_;
};

// Linux lists the path of every mapped file in /proc/self/maps, so a shared library appears there
// only once the dynamic loader has really mapped it. This checks libpq_loaded() against an
// independent source.
bool maps_hold(const char* name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(name) != std::string::npos) return true;
  return false;
}

// Loading is a state of the whole process, so the first two expectations need a process in which
// nothing has connected yet. Keep this test ahead of the others that connect.
TEST_F(SqlConnectionTest, LibpqIsLoadedOnlyByTheFirstConnection) {
  EXPECT_FALSE(libpq_loaded());
  EXPECT_FALSE(maps_hold("libpq.so"));
  SqlConnection* c = nullptr;
  ASSERT_EQ(sql_connect(parameters(server.password()), &c), sql_status::ok) << sql_error_text(c);
  EXPECT_TRUE(libpq_loaded());
  EXPECT_TRUE(maps_hold("libpq.so"));
  EXPECT_EQ(scalar(c, "SHOW client_encoding"), "WIN1252");
  sql_disconnect(c);
}

// Refused connections name the reason and never the password; a password file stands in for an
// empty password.
TEST_F(SqlConnectionTest, ConnectionsRefusedOrMadeWithoutShowingThePassword) {
  TempFolder home("tallyra-pgpass");
  std::string passfile = home.os("pgpass");
  // The fields are host, port, database, user and password. libpq uses the last one only if the
  // first four match the connection.
  home.write("pgpass", server.host() + ":5432:shop:tallyra:" + server.password() + "\n");
  // libpq ignores a password file that group or others may read, so without this mode the
  // "password file" row would fail.
  chmod(passfile.c_str(), 0600);
  struct Case {
    const char* what;
    std::string password;
    const char* database;
    bool use_passfile;
    int status;
    const char* says;
  } cases[] = {
      {"right password", server.password(), "shop", false, sql_status::ok, ""},
      {"wrong password", server.password() + "x", "shop", false, sql_status::connection, "password authentication failed"},
      {"unknown database", server.password(), "nowhere", false, sql_status::connection, "does not exist"},
      {"password file", "", "shop", true, sql_status::ok, ""},
      {"no password at all", "", "shop", false, sql_status::connection, "password"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The other rows name a file that does not exist. Merely unsetting the variable would make
    // libpq fall back to the .pgpass in the home directory of whoever runs the tests.
    if (k.use_passfile) setenv("PGPASSFILE", passfile.c_str(), 1);
    else setenv("PGPASSFILE", "/nonexistent/pgpass", 1);
    SqlParameters p = parameters(k.password);
    p.dbname = k.database;
    SqlConnection* c = nullptr;
    EXPECT_EQ(sql_connect(p, &c), k.status) << sql_error_text(c);
    std::string text = sql_error_text(c);
    EXPECT_NE(text.find(k.says), std::string::npos) << text;
    // The wrong password is the right one plus "x", so this one search would catch either of them
    // in the text.
    EXPECT_EQ(text.find(server.password()), std::string::npos) << text;
    // libpq ends its own messages with a newline, so the text has to be brought to a single line
    // before it is handed out.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(sql_connected(c), k.status == sql_status::ok);
    sql_disconnect(c);
  }
  unsetenv("PGPASSFILE");
}

// Text bytes go in and come out as the runtime keeps them (Windows-1252), and the server holds
// the same characters in UTF-8.
TEST_F(SqlConnectionTest, WindowsTextKeepsItsBytesAndIsUtf8OnTheServer) {
  SqlConnection* c = nullptr;
  ASSERT_EQ(sql_connect(parameters(server.password()), &c), sql_status::ok) << sql_error_text(c);
  ASSERT_EQ(sql_run(c, "CREATE TABLE t (n integer, s text)", 0, nullptr, nullptr), sql_status::ok) << sql_error_text(c);
  // The literal is split after \xF1 because a hex escape swallows every hex digit that follows,
  // and "a" is one. The quotes and the DROP TABLE show that a parameter is stored as data and
  // never parsed as SQL.
  const std::string bytes = "Ca\xF1" "a \x80 1,50 \xC9t\xE9 '\"; DROP TABLE t; --";
  SqlText values[] = {{"1", 1}, {bytes.data(), static_cast<int>(bytes.size())}};
  SqlResult* r = nullptr;
  ASSERT_EQ(sql_run(c, "INSERT INTO t VALUES ($1, $2)", 2, values, &r), sql_status::ok) << sql_error_text(c);
  EXPECT_EQ(sql_rows_changed(r), 1);
  sql_result_free(r);
  EXPECT_EQ(scalar(c, "SELECT s FROM t WHERE n = 1"), bytes);
  // Three letters (ñ, É, é) grow from one byte to two and the euro sign from one to three, so
  // UTF-8 needs 3 + 2 = 5 bytes more.
  EXPECT_EQ(scalar(c, "SELECT octet_length(s) FROM t"), std::to_string(bytes.size() + 5));  // five two/three-byte letters
  EXPECT_EQ(server.psql("SELECT s FROM t", "shop"), "Caña € 1,50 Été '\"; DROP TABLE t; --");
  // A refused statement names the reason and its SQLSTATE and leaves the connection usable.
  EXPECT_EQ(sql_run(c, "INSERT INTO missing VALUES (1)", 0, nullptr, nullptr), sql_status::statement);
  EXPECT_STREQ(sql_error_state(c), "42P01");
  EXPECT_NE(std::string(sql_error_text(c)).find("missing"), std::string::npos);
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM t"), "1");
  EXPECT_STREQ(sql_error_state(c), "");
  sql_disconnect(c);
}

TEST_F(SqlConnectionTest, ALostConnectionIsReportedAndTakenUpAgainOnceTheServerIsBack) {
  SqlConnection* c = nullptr;
  ASSERT_EQ(sql_connect(parameters(server.password()), &c), sql_status::ok) << sql_error_text(c);
  EXPECT_EQ(scalar(c, "SELECT 1"), "1");
  server.stop();
  EXPECT_EQ(sql_run(c, "SELECT 1", 0, nullptr, nullptr), sql_status::connection);
  // The attempt fails while the server is down, but the handle must survive it: the same c is
  // reconnected below, and sql_reconnect takes no parameters of its own.
  EXPECT_EQ(sql_reconnect(c), sql_status::connection);
  EXPECT_FALSE(sql_connected(c));
  ASSERT_TRUE(server.start()) << server.why();
  EXPECT_EQ(sql_reconnect(c), sql_status::ok) << sql_error_text(c);
  EXPECT_EQ(scalar(c, "SELECT 2"), "2");
  sql_disconnect(c);
}

// The server lets go of an advisory lock when the process holding it is killed.
TEST_F(SqlConnectionTest, AnAdvisoryLockOfAKilledProcessIsReleased) {
  // The pipe orders the two processes: the child writes only after it holds the lock. Without it
  // the parent could ask first and get the lock itself.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  SqlParameters p = parameters(server.password());
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child connects after the fork because a libpq connection must not be shared between
    // processes.
    SqlConnection* c = nullptr;
    char answer = sql_connect(p, &c) == sql_status::ok &&
                          sql_run(c, "SELECT pg_advisory_lock(15)", 0, nullptr, nullptr) == sql_status::ok
                      ? 'y'
                      : 'n';
    if (write(ready[1], &answer, 1) != 1) _exit(2);
    // The child must never return into the test, where it would go on to run the parent's checks
    // and the fixture's teardown. It sleeps here until it is killed.
    for (;;) pause();
  }
  // With the parent's copy of the write end closed, the read below returns 0 if the child dies
  // without answering, instead of blocking for ever.
  close(ready[1]);
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  ASSERT_EQ(answer, 'y');
  SqlConnection* c = nullptr;
  ASSERT_EQ(sql_connect(p, &c), sql_status::ok) << sql_error_text(c);
  // The "f" proves that the child's session really holds the lock, so the later "t" can only come
  // from its release.
  EXPECT_EQ(scalar(c, "SELECT pg_try_advisory_lock(15)"), "f");
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  std::string taken = "f";
  // The server notices the closed socket in its own time, so the lock is polled up to 500 times,
  // 10 ms apart, about five seconds. An "error: ..." text also ends the loop and then fails the
  // check below.
  for (int i = 0; i < 500 && taken == "f"; ++i) {
    taken = scalar(c, "SELECT pg_try_advisory_lock(15)");
    if (taken == "f") usleep(10000);
  }
  EXPECT_EQ(taken, "t");
  sql_disconnect(c);
}

}  // namespace
