// Several tills on one database (a private PostgreSQL server), each a till process in a shop
// folder of its own (configuration, templates, register log, ticket.txt) selling through an input
// script: every ticket is stored once with its own number and its lines, the article counters
// are the sums of the lines, a cash closing by one till counts the others' tickets and starts the
// numbers again for all of them; a till killed inside a ticket's unit loses no closed ticket,
// stores nothing of that one and holds nothing on the server; a connection cut or a server restart in the middle of a ticket shows
// message 0021, and after "Reintentar" (or "Cancelar" and "cta" again, the ticket having stayed on
// screen) the ticket is stored once, whole; a till that cannot reach the server at start stops
// instead of selling onto files of its own folder; a ticket closed on another till while a cash
// closing waits at its "¿Continuar?" is not stored (message 1024, the ticket stays on screen)
// until that closing has been recorded, then stored in the new period; a closing till killed
// there leaves no fence behind.
// The selling tests sell 1,000 tickets per till (about 20 s for both on two cores under the
// sanitizers); TALLYRA_SQL_TILLS_TICKETS sets another count.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sql/sql.h"
#include "tests/pos/shop_folder.h"
#include "tests/pos/till_process.h"
#include "tests/support/private_postgres.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/tool_run.h"

namespace {

constexpr const char* kSettings[] = {"DATABASE_HOST", "DATABASE_DBNAME", "DATABASE_USER", "DATABASE_PASSW"};
// The article every ticket sells, and the one each till adds to it (till k: kOwn[k % 4]).
constexpr const char* kShared = "Cafe con leche";
constexpr const char* kSharedCode = "0302";
constexpr const char* kOwn[] = {"Cafe solo", "Capuchino", "Chocolate", "Zumo naranja"};
// The page of those articles.
constexpr const char* kPage = "click \"pg-\"\n";

int TicketsPerTill() {
  const char* wanted = std::getenv("TALLYRA_SQL_TILLS_TICKETS");
  const int n = wanted ? std::atoi(wanted) : 0;
  return n > 0 ? n : 1000;
}

class SqlTills : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new PrivatePostgres();
    started_ = server_->start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(started_) << server_->why();
    database_ = "tills" + std::to_string(++databases_);
    ASSERT_TRUE(server_->create_database(database_));
    // The shop's articles into the database as a shop moving to it does: imported into a folder
    // on disk, then pushed.
    ASSERT_NO_FATAL_FAILURE(copy_shipped_shop(master_.path));
    for (const char* name : kSettings) unsetenv(name);
    ASSERT_NO_FATAL_FAILURE(import_demo_articles(master_.path));
    unsetenv("PGPASSFILE");
    setenv("DATABASE_HOST", server_->host().c_str(), 1);
    setenv("DATABASE_DBNAME", database_.c_str(), 1);
    setenv("DATABASE_USER", server_->user().c_str(), 1);
    setenv("DATABASE_PASSW", server_->password().c_str(), 1);
    ToolRun push = run_tool({"sql", "push", "--app", master_.path}, master_.path);
    ASSERT_EQ(push.status, 0) << push.out << push.err;
    std::istringstream rows(Query("SELECT trim(\"REFERENCIA\") || '=' || trim(\"STOCK\") FROM articulos"));
    for (std::string row; std::getline(rows, row);) {
      const std::size_t at = row.find('=');
      if (at != std::string::npos) stock_[row.substr(0, at)] = std::atoi(row.c_str() + at + 1);
    }
    ASSERT_EQ(stock_.count(kShared), 1u);
  }
  void TearDown() override {
    for (const char* name : kSettings) unsetenv(name);
  }

  std::string Query(const std::string& statement) { return server_->psql(statement, database_); }
  int QueryInt(const std::string& statement) {
    const std::string text = Query(statement);
    EXPECT_EQ(text.find("psql failed"), std::string::npos) << text;
    return std::atoi(text.c_str());
  }

  // A till's own folder: the shipped shop (configuration, templates), no data files.
  TempFolder& Till(std::size_t k) {
    while (tills_.size() <= k) {
      tills_.push_back(std::make_unique<TempFolder>("tallyra-sql-till"));
      copy_shipped_shop(tills_.back()->path);
    }
    return *tills_[k];
  }
  // n tickets of the shared article and the till's own one, each cashed with "cta".
  static std::string Sales(std::size_t k, int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
      text += std::string("click \"") + kShared + "\"\nclick \"" + kOwn[k % 4] + "\"\nclick \"cta\"\n";
    return text;
  }
  std::string Script(std::size_t k, const std::string& name, const std::string& steps) {
    Till(k).write(name, steps);
    return Till(k).os(name);
  }

  // The ticket numbers in a till's register log, each as often as it is there.
  std::multiset<int> Registered(std::size_t k) {
    std::multiset<int> numbers;
    const std::string log = Till(k).read("tpregistry.log");
    for (std::size_t at = log.find("Ticket"); at != std::string::npos; at = log.find("Ticket", at + 6))
      numbers.insert(std::atoi(log.c_str() + at + 6));
    return numbers;
  }
  // The numbers of the ticket headers stored, each as often as it is there.
  std::multiset<int> Stored() {
    std::multiset<int> numbers;
    std::istringstream rows(Query("SELECT trim(\"NUMERO\") FROM tickets WHERE trim(\"N_LINE\") = ''"));
    for (std::string row; std::getline(rows, row);)
      if (!row.empty()) numbers.insert(std::atoi(row.c_str()));
    return numbers;
  }
  // Every header has exactly lines lines and every line its header; none is stored twice.
  void ExpectWholeTickets(int lines) {
    EXPECT_EQ(QueryInt("SELECT count(*) FROM (SELECT 1 FROM tickets WHERE trim(\"N_LINE\") <> '' "
                       "GROUP BY \"NUMERO\" HAVING count(*) <> " + std::to_string(lines) + ") odd"),
              0)
        << "a ticket with a line missing or twice";
    EXPECT_EQ(QueryInt("SELECT count(*) FROM tickets l WHERE trim(l.\"N_LINE\") <> '' AND NOT EXISTS (SELECT 1 "
                       "FROM tickets h WHERE h.\"NUMERO\" = l.\"NUMERO\" AND trim(h.\"N_LINE\") = '')"),
              0)
        << "lines without their header";
    EXPECT_EQ(QueryInt("SELECT count(*) FROM (SELECT 1 FROM tickets GROUP BY \"NUMERO\", \"N_LINE\" "
                       "HAVING count(*) > 1) twice"),
              0)
        << "a record stored twice";
  }
  // Units and stock of an article as the update relations left them.
  std::pair<int, int> Counters(const std::string& name) {
    const std::string row = Query("SELECT coalesce(nullif(trim(\"UNIDADES\"), ''), '0') || ',' || trim(\"STOCK\") "
                                  "FROM articulos WHERE trim(\"REFERENCIA\") = '" + name + "'");
    return {std::atoi(row.c_str()), std::atoi(row.c_str() + row.find(',') + 1)};
  }
  // Units of every article equal the sum of its lines (whatever was sold).
  void ExpectCountersAreTheLines() {
    EXPECT_EQ(QueryInt("SELECT count(*) FROM articulos a LEFT JOIN (SELECT trim(\"CODIGO\") AS code, "
                       "sum(trim(\"CANTIDAD\")::numeric) AS units FROM tickets WHERE trim(\"N_LINE\") <> '' "
                       "GROUP BY 1) l ON l.code = trim(a.\"CODIGO\") "
                       "WHERE coalesce(nullif(trim(a.\"UNIDADES\"), '')::numeric, 0) <> coalesce(l.units, 0)"),
              0)
        << Query("SELECT \"CODIGO\", \"UNIDADES\" FROM articulos WHERE trim(\"UNIDADES\") NOT IN ('', '0')");
  }
  // Sessions of the test's database other than psql's own, once the server has noticed.
  int Sessions() {
    const std::string count = "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + database_ +
                              "' AND pid <> pg_backend_pid()";
    int n = QueryInt(count);
    for (int i = 0; i < 200 && n > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      n = QueryInt(count);
    }
    return n;
  }

  // Another session holding an article's row: a till's ticket with that article waits on it
  // inside its unit. Null (with a failure) when it cannot be had.
  SqlConnection* HoldArticle(const std::string& name) {
    return Hold("SELECT 1 FROM articulos WHERE trim(\"REFERENCIA\") = '" + name + "' FOR UPDATE");
  }
  // Another session that ran hold in a transaction it keeps open.
  SqlConnection* Hold(const std::string& hold) {
    SqlParameters settings{server_->host().c_str(), database_.c_str(), server_->user().c_str(),
                           server_->password().c_str()};
    SqlConnection* holder = nullptr;
    if (sql_connect(settings, &holder) != sql_status::ok || sql_run(holder, "BEGIN", 0, nullptr, nullptr) != 0 ||
        sql_run(holder, hold.c_str(), 0, nullptr, nullptr) != 0) {
      ADD_FAILURE() << sql_error_text(holder);
      sql_disconnect(holder);
      return nullptr;
    }
    return holder;
  }
  // The server processes of the test's database waiting on a lock, once there are n of them (or
  // the till gave up running, or ten seconds passed).
  std::vector<int> Waiting(std::size_t n, TillProcess& till) {
    std::vector<int> pids;
    for (int i = 0; i < 1000 && pids.size() < n && till.running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      pids.clear();
      std::istringstream rows(Query("SELECT pid FROM pg_stat_activity WHERE datname = '" + database_ +
                                    "' AND wait_event_type = 'Lock'"));
      for (std::string row; std::getline(rows, row);)
        if (!row.empty()) pids.push_back(std::atoi(row.c_str()));
    }
    return pids;
  }

  // A step that holds a till where it is: a screenshot into a pipe (the till's write waits for a
  // reader). Gate(k, name) is the step; Pass lets the till go on by reading the picture whole.
  std::string Gate(std::size_t k, const std::string& name) {
    const std::string path = Till(k).os(name + ".pipe");
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    return "screenshot " + path + "\n";
  }
  // False when the till ended first or a minute passed.
  bool Pass(std::size_t k, const std::string& name, TillProcess& till) {
    const int pipe = open(Till(k).os(name + ".pipe").c_str(), O_RDONLY | O_NONBLOCK);
    bool read_some = false, passed = false;
    for (int i = 0; pipe >= 0 && i < 6000 && !passed; ++i) {
      pollfd ready{pipe, POLLIN, 0};
      if (poll(&ready, 1, 10) > 0) {
        char bytes[65536];
        const ssize_t n = read(pipe, bytes, sizeof bytes);
        read_some = read_some || n > 0;
        passed = n == 0 && read_some;
      } else if (!till.running()) {
        break;
      }
    }
    if (pipe >= 0) close(pipe);
    return passed;
  }
  // Whether the till has printed text into its ticket.txt (within a minute, while it runs).
  bool Printed(std::size_t k, const std::string& text, TillProcess& till) {
    for (int i = 0; i < 6000 && till.running(); ++i) {
      if (Till(k).read("ticket.txt").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Till(k).read("ticket.txt").find(text) != std::string::npos;
  }

  // The steps of a cash closing on till k, answering yes to both questions (the closing, then
  // emptying the history); gate, when given, holds the till at the first question.
  std::string ClosingSteps(std::size_t k, const char* gate) {
    std::string steps = "click \"adm\"\nwait \"Menu de Administracion\"\nclick \"Cierre Caja\"\nwait \"Solicitud de Información\"\n";
    if (gate) steps += Gate(k, gate);
    return steps + "key Enter\nwait \"Solicitud de Información\"\nkey Enter\n";
  }

  static PrivatePostgres* server_;
  static bool started_;
  static int databases_;
  std::string database_;
  TempFolder master_{"tallyra-sql-shop"};
  std::vector<std::unique_ptr<TempFolder>> tills_;
  std::map<std::string, int> stock_;
};

PrivatePostgres* SqlTills::server_ = nullptr;
bool SqlTills::started_ = false;
int SqlTills::databases_ = 0;

class SqlTillsAtOnce : public SqlTills, public ::testing::WithParamInterface<int> {};

TEST_P(SqlTillsAtOnce, EveryTicketOnceWithItsOwnNumberCountersAddUpAndOneClosingSeesAll) {
  const std::size_t tills = static_cast<std::size_t>(GetParam());
  const int each = TicketsPerTill();
  const int total = static_cast<int>(tills) * each;
  std::vector<TillProcess> running(tills);
  for (std::size_t k = 0; k < tills; ++k)
    ASSERT_TRUE(running[k].start(Till(k).path, Script(k, "sell.script", kPage + Sales(k, each)), "sell"));
  for (std::size_t k = 0; k < tills; ++k) ASSERT_EQ(running[k].wait(), 0) << "till " << k << ": " << running[k].err;

  // Numbers 1..total, each once; each till registered its own tickets, no number in two logs.
  std::multiset<int> stored = Stored();
  std::multiset<int> registered;
  for (std::size_t k = 0; k < tills; ++k) {
    std::multiset<int> own = Registered(k);
    EXPECT_EQ(own.size(), static_cast<std::size_t>(each)) << "till " << k;
    registered.insert(own.begin(), own.end());
  }
  std::multiset<int> expected;
  for (int n = 1; n <= total; ++n) expected.insert(n);
  EXPECT_EQ(stored, expected) << "every ticket stored once, numbered 1.." << total;
  EXPECT_EQ(registered, expected) << "every ticket registered once, by the till that sold it";
  ExpectWholeTickets(2);
  // The counters the update relations keep: the shared article once per ticket of every till.
  std::map<std::string, int> sold{{kShared, total}};
  for (std::size_t k = 0; k < tills; ++k) sold[kOwn[k % 4]] += each;
  for (const auto& [name, units] : sold) {
    EXPECT_EQ(Counters(name), std::make_pair(units, stock_[name] - units)) << name;
  }
  ExpectCountersAreTheLines();

  // The cash closing on till 0: the summary counts every till's sales, the history this one
  // closing of all tickets; the tickets are gone for every till and the numbers start again.
  TillProcess closing;
  ASSERT_TRUE(closing.start(Till(0).path,
                            Script(0, "close.script",
                                   "click \"adm\"\nwait \"Menu de Administracion\"\nclick \"Cierre Caja\"\n"
                                   "wait \"Solicitud de Información\"\nkey Enter\n"
                                   "wait \"Solicitud de Información\"\nkey Enter\n"),
                            "close"));
  ASSERT_EQ(closing.wait(), 0) << closing.err;
  const std::string printed = Till(0).read("ticket.txt");
  std::ostringstream shared_line;
  shared_line << kSharedCode << "   " << kShared;
  EXPECT_NE(printed.find("Resumen de caja"), std::string::npos) << printed;
  const std::size_t at = printed.find(shared_line.str());
  ASSERT_NE(at, std::string::npos) << printed;
  EXPECT_EQ(std::atoi(printed.c_str() + at + 27), total) << printed.substr(at, 42);
  const std::size_t history = printed.find(" C ", printed.find("Historial de cierres de caja"));
  ASSERT_NE(history, std::string::npos) << printed;
  EXPECT_EQ(std::atoi(printed.c_str() + history + 3), total) << "one closing of all tickets: " << printed;
  EXPECT_EQ(QueryInt("SELECT count(*) FROM tickets"), 0);
  EXPECT_EQ(QueryInt("SELECT count(*) FROM caja"), 0) << "the history was cleared after it was printed";
  EXPECT_EQ(Counters(kShared), std::make_pair(0, stock_[kShared] - total)) << "units reset, stock kept";
  TillProcess next;
  const std::size_t other = tills - 1;
  ASSERT_TRUE(next.start(Till(other).path, Script(other, "next.script", kPage + Sales(other, 2)), "next"));
  ASSERT_EQ(next.wait(), 0) << next.err;
  EXPECT_EQ(Stored(), (std::multiset<int>{1, 2})) << "another till numbers from 1 again";
}

INSTANTIATE_TEST_SUITE_P(Tills, SqlTillsAtOnce, ::testing::Values(2, 4));

TEST_F(SqlTills, ATillKilledMidTicketLosesNoClosedTicketAndHoldsNothingOnTheServer) {
  const int each = 60;
  SqlConnection* holder = HoldArticle("Agua 50cl");
  ASSERT_NE(holder, nullptr);
  // Eight tickets closed; the ninth, with the water, waits inside its unit with its header and
  // first line stored there, and is killed so.
  TillProcess killed, other;
  ASSERT_TRUE(killed.start(Till(0).path,
                           Script(0, "sell.script",
                                  kPage + Sales(0, 8) + "click \"Agua 50cl\"\nclick \"" + kShared +
                                      "\"\nclick \"cta\"\nwait \"never\"\n"),
                           "killed"));
  ASSERT_EQ(Waiting(1, killed).size(), 1u) << killed.err;
  // The other till's first ticket waits behind the killed one's unit (the ticket file's rows).
  ASSERT_TRUE(other.start(Till(1).path, Script(1, "sell.script", kPage + Sales(1, each)), "other"));
  ASSERT_EQ(Waiting(2, other).size(), 2u) << other.err;
  killed.kill_now();
  sql_run(holder, "ROLLBACK", 0, nullptr, nullptr);
  sql_disconnect(holder);
  ASSERT_EQ(other.wait(), 0) << "the other till sells on once the killed one's locks are gone: " << other.err;

  const std::multiset<int> closed = Registered(0), stored = Stored();
  EXPECT_EQ(closed, (std::multiset<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(stored.size(), 8u + each);
  EXPECT_EQ(std::set<int>(stored.begin(), stored.end()).size(), stored.size()) << "no number twice";
  for (int number : closed) EXPECT_EQ(stored.count(number), 1u) << "closed ticket " << number << " lost";
  for (int number : Registered(1)) EXPECT_EQ(stored.count(number), 1u) << "ticket " << number;
  EXPECT_EQ(stored.count(9), 0u) << "nothing of the killed ticket";
  ExpectWholeTickets(2);
  ExpectCountersAreTheLines();
  EXPECT_EQ(Counters("Agua 50cl"), std::make_pair(0, stock_["Agua 50cl"]));
  // The server let go of the killed till's session with its transaction and locks.
  EXPECT_EQ(Sessions(), 0);
  EXPECT_EQ(QueryInt("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'"), 0);
  // The killed till's folder starts again (its lock file was the dead process's): the start offers
  // the recovery after the interrupted run, and it sells on with the next number.
  TillProcess again;
  const int before = *stored.rbegin();
  ASSERT_TRUE(again.start(Till(0).path,
                          Script(0, "again.script",
                                 std::string("wait \"Solicitud de Información\"\nkey Enter\nwait \"Reorg. Options\"\n"
                                             "click #3100\nkey Enter\n") +
                                     kPage + Sales(0, 1)),
                          "again"));
  ASSERT_EQ(again.wait(), 0) << again.err;
  EXPECT_EQ(Stored().count(before + 1), 1u);
}

// A cash closing whose connection is cut while it resets the counters (another session holds the
// water's row). Answered "Reintentar", it runs again whole and records the closing once;
// answered "Cancelar", it records nothing (no cash record, the tickets and the counters as they
// were), and run again later it records the closing once.
class SqlTillsClosingCut : public SqlTills, public ::testing::WithParamInterface<bool> {};

TEST_P(SqlTillsClosingCut, TheClosingIsRecordedOnceOrNotAtAll) {
  const bool retry = GetParam();
  TillProcess selling;
  ASSERT_TRUE(selling.start(Till(0).path, Script(0, "sell.script", kPage + Sales(0, 3)), "sell"));
  ASSERT_EQ(selling.wait(), 0) << selling.err;
  const std::string menu = "click \"adm\"\nwait \"Menu de Administracion\"\nclick \"Cierre Caja\"\n"
                           "wait \"Solicitud de Información\"\nkey Enter\n";
  const std::string history = "wait \"Solicitud de Información\"\nkey Enter\n";
  SqlConnection* holder = HoldArticle("Agua 50cl");
  ASSERT_NE(holder, nullptr);
  TillProcess cut;
  ASSERT_TRUE(cut.start(Till(0).path,
                        Script(0, "cut.script",
                               menu + "wait \"Alerta de Mensaje Fatal\"\n" +
                                   (retry ? "click \"Reintentar\"\n" + history
                                          : "click \"Cancelar\"\nwait \"Alerta de Mensaje Fatal\"\nkey Enter\n")),
                        "cut"));
  const std::vector<int> waiting = Waiting(1, cut);
  ASSERT_EQ(waiting.size(), 1u) << cut.err;
  EXPECT_EQ(Query("SELECT pg_terminate_backend(" + std::to_string(waiting[0]) + ")"), "t");
  sql_run(holder, "ROLLBACK", 0, nullptr, nullptr);
  sql_disconnect(holder);
  ASSERT_EQ(cut.wait(), 0) << cut.err;
  if (!retry) {
    EXPECT_EQ(QueryInt("SELECT count(*) FROM caja"), 0);
    EXPECT_EQ(Stored(), (std::multiset<int>{1, 2, 3}));
    EXPECT_EQ(Counters(kShared), std::make_pair(3, stock_[kShared] - 3));
    TillProcess again;
    ASSERT_TRUE(again.start(Till(0).path, Script(0, "close.script", menu + history), "again"));
    ASSERT_EQ(again.wait(), 0) << again.err;
  }
  const std::string printed = Till(0).read("ticket.txt");
  const std::size_t start = printed.find("Historial de cierres de caja");
  ASSERT_NE(start, std::string::npos) << printed;
  EXPECT_EQ(printed.find("Historial de cierres de caja", start + 1), std::string::npos) << printed;
  const std::size_t line = printed.find(" C ", start);
  ASSERT_NE(line, std::string::npos) << printed;
  EXPECT_EQ(std::atoi(printed.c_str() + line + 3), 3) << printed;
  EXPECT_EQ(printed.find(" C ", line + 1), std::string::npos) << "one closing: " << printed;
  EXPECT_EQ(Stored(), std::multiset<int>{});
  EXPECT_EQ(Counters(kShared), std::make_pair(0, stock_[kShared] - 3));
}

INSTANTIATE_TEST_SUITE_P(Answer, SqlTillsClosingCut, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Reintentar" : "Cancelar");
                         });

// A till that cannot reach its server at start does not fall back to data files of its own
// folder (tickets there would take numbers the other tills take too): after 0021 and
// "Cancelar" it ends with 162 and has written nothing.
TEST_F(SqlTills, ATillThatCannotReachTheServerAtStartStopsWithoutFilesOfItsOwn) {
  setenv("DATABASE_HOST", (Till(0).path + "/no-server").c_str(), 1);
  TillProcess till;
  ASSERT_TRUE(till.start(Till(0).path,
                         Script(0, "start.script",
                                "wait \"Alerta de Mensaje Fatal\"\nclick \"Cancelar\"\nwait \"Alerta de Mensaje Fatal\"\n"
                                "key Enter\n"),
                         "start"));
  EXPECT_EQ(till.wait(), 162) << till.err;
  for (const char* file : {"tickets.FD", "articulos.FD", "caja.FD", "TPFSTAT.DAT", "tpregistry.log"})
    EXPECT_FALSE(Till(0).exists(file)) << file;
}

// Till 0 runs a cash closing and waits at its "¿Continuar?" (its summary printed); till 1 closes
// a ticket meanwhile. The ticket is not stored: message 1024, the ticket stays on screen. The
// closing is recorded with what its summary counted; "Reintentar" on till 1 then stores the
// ticket once, in the new period, numbered 1. Nothing is lost. A closing on a third till at the
// same time is refused.
TEST_F(SqlTills, ACashClosingKeepsTheOtherTillsTicketsOutUntilItIsRecorded) {
  TillProcess selling;
  ASSERT_TRUE(selling.start(Till(0).path, Script(0, "sell.script", kPage + Sales(0, 3)), "sell"));
  ASSERT_EQ(selling.wait(), 0) << selling.err;
  TillProcess closing, other;
  ASSERT_TRUE(closing.start(Till(0).path,
                            Script(0, "close.script",
                                   "click \"adm\"\nwait \"Menu de Administracion\"\nclick \"Cierre Caja\"\n"
                                   "wait \"Solicitud de Información\"\n" + Gate(0, "answer") +
                                       "key Enter\nwait \"Solicitud de Información\"\nkey Enter\n"),
                            "close"));
  ASSERT_TRUE(Printed(0, "Resumen de caja", closing)) << closing.err;
  ASSERT_TRUE(other.start(Till(1).path,
                          Script(1, "sell.script",
                                 kPage + Sales(1, 1) + "wait \"Mensaje Informativo\"\n" + Gate(1, "told") +
                                     Gate(1, "retry") + "click \"Reintentar\"\nwait \"Tallyra for Windows\"\n"),
                          "other"));
  ASSERT_TRUE(Pass(1, "told", other)) << "the other till was told of the closing: " << other.err;
  EXPECT_EQ(Stored(), (std::multiset<int>{1, 2, 3})) << "nothing stored while the closing waits";
  EXPECT_TRUE(Registered(1).empty());
  // A second closing meanwhile, on a third till, is refused (after its few seconds' wait) and
  // prints nothing.
  TillProcess second;
  ASSERT_TRUE(second.start(Till(2).path,
                           Script(2, "close.script",
                                  "click \"adm\"\nwait \"Menu de Administracion\"\nclick \"Cierre Caja\"\n"
                                  "wait \"Alerta de Mensaje Fatal\"\nkey Enter\n"),
                           "second"));
  ASSERT_EQ(second.wait(), 0) << second.err;
  EXPECT_EQ(Till(2).read("ticket.txt"), "");

  ASSERT_TRUE(Pass(0, "answer", closing)) << closing.err;
  ASSERT_EQ(closing.wait(), 0) << closing.err;
  const std::string printed = Till(0).read("ticket.txt");
  std::ostringstream shared_line;
  shared_line << kSharedCode << "   " << kShared;
  const std::size_t at = printed.find(shared_line.str());
  ASSERT_NE(at, std::string::npos) << printed;
  EXPECT_EQ(std::atoi(printed.c_str() + at + 27), 3) << printed.substr(at, 42);
  const std::size_t history = printed.find(" C ", printed.find("Historial de cierres de caja"));
  ASSERT_NE(history, std::string::npos) << printed;
  EXPECT_EQ(std::atoi(printed.c_str() + history + 3), 3) << "the closing of the tickets it counted: " << printed;
  EXPECT_EQ(Stored(), std::multiset<int>{});

  ASSERT_TRUE(Pass(1, "retry", other)) << other.err;
  ASSERT_EQ(other.wait(), 0) << "stored on Reintentar after the closing: " << other.err;
  EXPECT_EQ(Stored(), std::multiset<int>{1}) << "the new period's first ticket";
  EXPECT_EQ(Registered(1), std::multiset<int>{1});
  ExpectWholeTickets(2);
  ExpectCountersAreTheLines();
  EXPECT_EQ(Counters(kShared), std::make_pair(1, stock_[kShared] - 4)) << "every ticket sold is in the stock";
  EXPECT_EQ(QueryInt("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'"), 0);
}

// Till 1 numbers a ticket (its number 4 taken) just before till 0's closing and stores it just
// after that closing has been recorded: held between the two by a session keeping the number
// series' row, then by a stop signal once the take went through. The ticket is stored, registered
// and printed as the new period's first ticket, not as ticket 4 of a period that has ended.
TEST_F(SqlTills, ATicketNumberedBeforeAClosingAndStoredAfterItIsNumberedInTheNewPeriod) {
  TillProcess selling;
  ASSERT_TRUE(selling.start(Till(0).path, Script(0, "sell.script", kPage + Sales(0, 3)), "sell"));
  ASSERT_EQ(selling.wait(), 0) << selling.err;
  SqlConnection* holder = Hold("SELECT 1 FROM tallyra_numbers WHERE name = 'number tickets' FOR UPDATE");
  ASSERT_NE(holder, nullptr);
  TillProcess other;
  ASSERT_TRUE(other.start(Till(1).path,
                          Script(1, "sell.script",
                                 std::string(kPage) + "click \"" + kShared + "\"\nclick \"" + kOwn[1] +
                                     "\"\nclick \"prn\"\nwait \"Atendido por\"\nkey Down\nkey Enter\n"),
                          "other"));
  const std::size_t waiting = Waiting(1, other).size();
  const bool waits = waiting == 1;
  if (waits) ::kill(other.pid, SIGSTOP);
  sql_run(holder, "ROLLBACK", 0, nullptr, nullptr);
  sql_disconnect(holder);
  ASSERT_TRUE(waits) << "the other till waits for the series: " << other.err;
  for (int i = 0; i < 500 && QueryInt("SELECT last FROM tallyra_numbers WHERE name = 'number tickets'") != 4; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(QueryInt("SELECT last FROM tallyra_numbers WHERE name = 'number tickets'"), 4) << "number 4 taken";

  TillProcess closing;
  ASSERT_TRUE(closing.start(Till(0).path, Script(0, "close.script", ClosingSteps(0, nullptr)), "close"));
  const int closed = closing.wait();
  ::kill(other.pid, SIGCONT);
  ASSERT_EQ(closed, 0) << closing.err;
  ASSERT_EQ(other.wait(), 0) << other.err;
  EXPECT_EQ(Stored(), std::multiset<int>{1}) << "the new period's first ticket";
  EXPECT_EQ(Registered(1), std::multiset<int>{1});
  const std::string printed = Till(1).read("ticket.txt");
  const std::size_t at = printed.find("Ticket:");
  ASSERT_NE(at, std::string::npos) << printed;
  EXPECT_EQ(std::atoi(printed.c_str() + at + 7), 1) << printed;
  ExpectWholeTickets(2);
  ExpectCountersAreTheLines();
}

// Till 1 cancels the last ticket ("C", yes) while till 0's closing waits at its "¿Continuar?":
// refused (message 1026), nothing deleted, no stock given back. Once the closing has counted and
// recorded that ticket, "C" again finds no ticket of the new period to cancel.
TEST_F(SqlTills, CancellingTheLastTicketDuringAnotherTillsClosingIsRefused) {
  TillProcess selling;
  ASSERT_TRUE(selling.start(Till(0).path, Script(0, "sell.script", kPage + Sales(0, 3)), "sell"));
  ASSERT_EQ(selling.wait(), 0) << selling.err;
  const auto sold = Counters(kShared);
  TillProcess closing, other;
  ASSERT_TRUE(closing.start(Till(0).path, Script(0, "close.script", ClosingSteps(0, "answer")), "close"));
  ASSERT_TRUE(Printed(0, "Resumen de caja", closing)) << closing.err;
  ASSERT_TRUE(other.start(Till(1).path,
                          Script(1, "cancel.script",
                                 "click \"C\"\nwait \"Solicitud de Información\"\nkey Enter\n"
                                 "wait \"Mensaje Informativo\"\n" + Gate(1, "told") + "key Enter\n" +
                                     Gate(1, "retry") + "click \"C\"\nwait \"Mensaje Informativo\"\nkey Enter\n"),
                          "other"));
  ASSERT_TRUE(Pass(1, "told", other)) << "the other till was told of the closing: " << other.err;
  EXPECT_EQ(Stored(), (std::multiset<int>{1, 2, 3})) << "nothing cancelled while the closing waits";
  EXPECT_EQ(Counters(kShared), sold) << "no stock given back";

  ASSERT_TRUE(Pass(0, "answer", closing)) << closing.err;
  ASSERT_EQ(closing.wait(), 0) << closing.err;
  const std::string printed = Till(0).read("ticket.txt");
  const std::size_t history = printed.find(" C ", printed.find("Historial de cierres de caja"));
  ASSERT_NE(history, std::string::npos) << printed;
  EXPECT_EQ(std::atoi(printed.c_str() + history + 3), 3) << "the closing of the three tickets: " << printed;

  ASSERT_TRUE(Pass(1, "retry", other)) << other.err;
  ASSERT_EQ(other.wait(), 0) << other.err;
  EXPECT_EQ(Stored(), std::multiset<int>{});
  EXPECT_EQ(Counters(kShared), std::make_pair(0, sold.second)) << "the stock of the tickets closed stays taken";
  EXPECT_EQ(QueryInt("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'"), 0);
}

// A till killed at its closing's "¿Continuar?" leaves no fence: another till stores again.
TEST_F(SqlTills, AClosingTillKilledLeavesNoFenceBehind) {
  TillProcess selling;
  ASSERT_TRUE(selling.start(Till(0).path, Script(0, "sell.script", kPage + Sales(0, 2)), "sell"));
  ASSERT_EQ(selling.wait(), 0) << selling.err;
  TillProcess closing;
  ASSERT_TRUE(closing.start(Till(0).path,
                            Script(0, "close.script",
                                   "click \"adm\"\nwait \"Menu de Administracion\"\nclick \"Cierre Caja\"\n"
                                   "wait \"Solicitud de Información\"\n" + Gate(0, "answer") + "key Enter\n"),
                            "close"));
  ASSERT_TRUE(Printed(0, "Resumen de caja", closing)) << closing.err;
  EXPECT_EQ(QueryInt("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND mode = 'ExclusiveLock'"), 1);
  closing.kill_now();
  EXPECT_EQ(Sessions(), 0);
  TillProcess other;
  ASSERT_TRUE(other.start(Till(1).path, Script(1, "sell.script", kPage + Sales(1, 1)), "other"));
  ASSERT_EQ(other.wait(), 0) << other.err;
  EXPECT_EQ(Stored(), (std::multiset<int>{1, 2, 3}));
  EXPECT_EQ(Registered(1), std::multiset<int>{3});
  EXPECT_EQ(QueryInt("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'"), 0);
}

// How the connection goes while a ticket is being stored, and what the user answers to 0021.
struct Loss {
  const char* name;
  bool restart;  // the server restarted, else the till's connection cut
  bool cancel;   // "Cancelar": the close fails, the ticket stays on screen and "cta" closes it again
};

class SqlTillsLost : public SqlTills, public ::testing::WithParamInterface<Loss> {};

TEST_P(SqlTillsLost, TheTicketOnScreenIsStoredOnceAfterMessage0021AndRetry) {
  // The third ticket's store waits on the water's row inside its unit, so the connection goes at
  // a known point.
  SqlConnection* holder = HoldArticle("Agua 50cl");
  ASSERT_NE(holder, nullptr);
  const Loss loss = GetParam();
  const std::string name = loss.name;
  std::filesystem::create_directories(TALLYRA_BINARY_DIR "/screenshots");
  TillProcess till;
  ASSERT_TRUE(till.start(Till(0).path,
                         Script(0, "lost.script",
                                kPage + Sales(0, 2) + "click \"Agua 50cl\"\nclick \"" + kShared + "\"\nclick \"cta\"\n" +
                                    "wait \"Alerta de Mensaje Fatal\"\nscreenshot " + TALLYRA_BINARY_DIR +
                                    "/screenshots/till-sql-lost-" + name + ".png\n" +
                                    (loss.cancel ? "click \"Cancelar\"\nwait \"Alerta de Mensaje Fatal\"\nkey Enter\n"
                                                   "click \"cta\"\n"
                                                 : "click \"Reintentar\"\n") +
                                    "wait \"Tallyra for Windows\"\n" + Sales(0, 1)),
                         "lost"));
  const std::vector<int> waiting = Waiting(1, till);
  ASSERT_EQ(waiting.size(), 1u) << "the third ticket never waited on the row: " << till.err;
  EXPECT_EQ(Stored(), (std::multiset<int>{1, 2})) << "the third ticket is not stored while it waits";
  if (!loss.restart) {
    EXPECT_EQ(Query("SELECT pg_terminate_backend(" + std::to_string(waiting[0]) + ")"), "t");
    sql_run(holder, "ROLLBACK", 0, nullptr, nullptr);
  } else {
    // The till does not run while the server goes and comes back: it finds its connection gone.
    ASSERT_EQ(kill(till.pid, SIGSTOP), 0);
    server_->stop();
    ASSERT_TRUE(server_->start()) << server_->why();
    ASSERT_EQ(kill(till.pid, SIGCONT), 0);
  }
  sql_disconnect(holder);
  ASSERT_EQ(till.wait(), 0) << "0021 shown and retried: " << till.err;
  EXPECT_EQ(Stored(), (std::multiset<int>{1, 2, 3, 4}));
  EXPECT_EQ(Registered(0), (std::multiset<int>{1, 2, 3, 4}));
  ExpectWholeTickets(2);
  EXPECT_EQ(Counters("Agua 50cl"), std::make_pair(1, stock_["Agua 50cl"] - 1));
  EXPECT_EQ(Counters(kShared), std::make_pair(4, stock_[kShared] - 4));
  EXPECT_EQ(QueryInt("SELECT count(*) FROM tickets WHERE trim(\"NUMERO\") = '3' AND trim(\"N_LINE\") = '' AND "
                     "trim(\"TOTAL\")::numeric = 2.5"),
            1)
      << Query("SELECT * FROM tickets WHERE trim(\"NUMERO\") = '3'");
}

INSTANTIATE_TEST_SUITE_P(Connection, SqlTillsLost,
                         ::testing::Values(Loss{"Cut", false, false}, Loss{"ServerRestart", true, false},
                                           Loss{"CutAndCancelled", false, true}),
                         [](const ::testing::TestParamInfo<Loss>& info) { return std::string(info.param.name); });

}  // namespace
