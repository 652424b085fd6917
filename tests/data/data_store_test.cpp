// The data files on a private PostgreSQL server through the operations that mean the same on the
// files: a store with its update relations is one unit (a failing statement leaves nothing of
// it), tills selling the same article at once lose no count, document numbers are taken once and
// start again when the file is emptied, an exclusive open is held again after the server came
// back, a document saved again after a lost connection reads the texts it was given although
// the environment store where they lay moved, and while another session holds the closing fence
// no record of the file it covers is stored or deleted (a document's lines go all or none).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/data/data_fence.h"
#include "runtime/data/data_store.h"
#include "runtime/data/document_lines.h"
#include "runtime/data/document_save.h"
#include "runtime/data/line_grid.h"
#include "runtime/data/sql_database.h"
#include "runtime/data/sql_locks.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "tests/data/relation_fixture.h"
#include "tests/support/private_postgres.h"

namespace {

const char kRelationUpdates[] = "0200FILEREL(1;1;'STOCK{articulos}=STOCK{articulos}-_SGN*QTY{movs}')\r\n"
                                "0200 FILEREL(1;1;'SOLD{articulos}=SOLD{articulos}+_SGN*QTY{movs}')\r\n";

bool retry_lost(std::uint16_t attempt, StringValue) { return attempt < 50; }

int g_cuts = 0;  // the sessions cut by _CUT$

// _CUT$(n): on line 2 of the first run, ends the session from inside it (the unit fails). It and
// _GROW$ grow the store's group 9, which lies below the option texts of group 31, so they move.
StringValue cut_once(StringValue name, std::int16_t line) {
  static const std::string growth(3000, '#');
  const std::string called(sv_view(name));
  if (called == "_CUT$" && line == 2 && g_cuts == 0) {
    ++g_cuts;
    sql_database_run("SELECT pg_terminate_backend(pg_backend_pid())", 0, nullptr, nullptr);
    env_write(env::misc, 40, sv(growth.c_str()));
  }
  if (called == "_GROW$") env_write(env::misc, 40, sv(growth.c_str()));
  return sv("");
}

class DataStore : public RelationTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(PrivatePostgres::kBin) + "/postgres"))
      GTEST_SKIP() << "the PostgreSQL server is not installed";
    RelationTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server.start()) << server.why();
    ASSERT_TRUE(server.create_database("shop"));
    std::string settings = "'" + server.host() + "',shop,tallyra,'" + server.password() + "'";
    ASSERT_EQ(env_write(env::settings, env::database, sv(settings.c_str())), 0);
    ASSERT_EQ(data_store_start(), 0) << str(error_detail_text());
    ASSERT_TRUE(data_store_on_server());
    Open(kArticles);
    Open(kMoves);
    ASSERT_EQ(Insert(kArticles, {{"CODE", "A1"}, {"NAME", "Apple"}, {"STOCK", "1000"}, {"SOLD", "0"}}), 0);
  }
  void CloseAll() override {
    expression_set_application_function(nullptr);
    grid_free(&grid);
    RelationTest::CloseAll();
    data_store_stop();
    sql_database_set_lost_handler(nullptr);
    sql_database_close();
  }
  std::string Rows(const std::string& query) { return server.psql(query, "shop"); }
  // A move line of document D1 for an article.
  void Move(int line, const std::string& code, const std::string& qty) {
    Clear(kMoves);
    Set(kMoves, {{"DOC", "D1"}, {"N_LINE", std::to_string(line)}, {"CODE", code}, {"QTY", qty}});
  }
  PrivatePostgres server;
  LineGrid grid{};
};

TEST_F(DataStore, AStoreAndItsUpdatesAreStoredWholeOrNotAtAll) {
  write("TPRELUPSQL.DAT", kRelationUpdates);
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  Move(1, "A1", "3");
  ASSERT_EQ(store_record_with_updates(store_flag::insert, kMoves, sv(""), sv("")), 0) << str(error_detail_text());
  EXPECT_EQ(Rows("SELECT count(*) FROM movs"), "1");
  EXPECT_EQ(Rows("SELECT trim(\"STOCK\") || '/' || trim(\"SOLD\") FROM articulos"), "997/3");
  EXPECT_FALSE(data_unit_open()) << "the unit ended with its store";

  // A statement failing after the record and the article were stored undoes both on the server
  // (on the files the record operation stays done: nothing there can undo it).
  update_relations_forget();
  write("TPRELUPSQL.DAT", std::string(kRelationUpdates) + "0200 NOPE{9}=1\r\n");
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  Move(2, "A1", "5");
  EXPECT_GE(store_record_with_updates(store_flag::insert, kMoves, sv(""), sv("")), 128);
  EXPECT_EQ(Rows("SELECT count(*) FROM movs"), "1");
  EXPECT_EQ(Rows("SELECT trim(\"STOCK\") || '/' || trim(\"SOLD\") FROM articulos"), "997/3");
  EXPECT_FALSE(data_unit_open());
}

// Each till sells, then takes half of its lines back (a delete reverts: it changes the article
// without an insert, whose record number would queue the tills one behind the other).
TEST_F(DataStore, TillsSellingTheSameArticleAtOnceLoseNoCount) {
  write("TPRELUPSQL.DAT", kRelationUpdates);
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  constexpr int kTills = 3, kEach = 30;
  sql_database_close();  // each till its own connection, made on first use
  std::vector<pid_t> tills;
  for (int t = 0; t < kTills; ++t) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string doc = "T" + std::to_string(t);
      for (int i = 1; i <= kEach; ++i) {
        Clear(kMoves);
        Set(kMoves, {{"DOC", doc}, {"N_LINE", std::to_string(i)}, {"CODE", "A1"}, {"QTY", "2"}});
        if (store_record_with_updates(store_flag::insert, kMoves, sv(""), sv("")) != 0) _exit(1);
      }
      for (int i = 1; i <= kEach / 2; ++i) {
        Clear(kMoves);
        Set(kMoves, {{"DOC", doc}, {"N_LINE", std::to_string(i)}});
        StackMark mark = work_stack_mark();
        StringValue key = key_value(kMoves, 1, record_buffer(kMoves, record_half::working));
        ResultCode found = data_file_find(kMoves, 1, key, 0);
        work_stack_release(mark);
        if (found != 0 || store_record_with_updates(store_flag::erase, kMoves, sv(""), sv("")) != 0) _exit(2);
      }
      _exit(0);
    }
    tills.push_back(pid);
  }
  for (pid_t pid : tills) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a till's store failed";
  }
  constexpr int kSold = 2 * kTills * (kEach - kEach / 2);
  EXPECT_EQ(Rows("SELECT count(*) FROM movs"), std::to_string(kTills * (kEach - kEach / 2)));
  EXPECT_EQ(Rows("SELECT trim(\"STOCK\") || '/' || trim(\"SOLD\") FROM articulos"),
            std::to_string(1000 - kSold) + "/" + std::to_string(kSold));
}

// A unit whose session goes in the middle is run again whole on a new one: its later statements
// never run on their own outside it.
struct CutUnit {
  int runs = 0;
  std::vector<ResultCode> codes;  // per run: the insert after the cut
};

ResultCode insert_article(const char* code) {
  clear_record(1, 0);
  write_field(1, 1, sv(code));
  return data_file_insert(1);
}

ResultCode cut_in_the_middle(void* context) {
  CutUnit* unit = static_cast<CutUnit*>(context);
  if (ResultCode code = insert_article("B1")) return code;
  if (++unit->runs == 1) sql_database_run("SELECT pg_terminate_backend(pg_backend_pid())", 0, nullptr, nullptr);
  ResultCode code = insert_article("B2");
  unit->codes.push_back(code);
  return code;
}

TEST_F(DataStore, AUnitCutInTheMiddleIsRunAgainWhole) {
  sql_database_set_lost_handler(retry_lost);
  CutUnit unit;
  bool already = true;
  ASSERT_EQ(data_unit_run(sv("cut 1"), cut_in_the_middle, &unit, &already), 0) << str(error_detail_text());
  EXPECT_FALSE(already);
  EXPECT_EQ(unit.runs, 2);
  ASSERT_EQ(unit.codes.size(), 2u);
  EXPECT_GE(unit.codes[0], 128) << "the insert after the cut fails instead of storing on its own";
  EXPECT_EQ(unit.codes[1], 0);
  EXPECT_EQ(Rows("SELECT string_agg(trim(\"CODE\"), ',' ORDER BY \"CODE\") FROM articulos"), "A1,B1,B2");
  EXPECT_FALSE(data_unit_open());
}

TEST_F(DataStore, NumbersAreTakenOnceAndStartAgainWhenTheFileIsEmptied) {
  struct Step {
    char what;  // t take (from last), e empty the file
    std::int64_t last;
    std::int64_t expected;
  } steps[] = {
      {'t', 0, 1}, {'t', 0, 2},  // another till's number not stored yet
      {'t', 7, 8}, {'e', 0, 0}, {'t', 0, 1},
  };
  for (const Step& step : steps) {
    if (step.what == 'e') {
      ASSERT_EQ(data_file_empty(kMoves), 0) << str(error_detail_text());
      EXPECT_FALSE(data_file_is_open(kMoves));
      continue;
    }
    std::int64_t number = -1;
    ASSERT_EQ(data_number_take(kMoves, step.last, &number), 0) << str(error_detail_text());
    EXPECT_EQ(number, step.expected) << "from " << step.last;
  }
  Open(kMoves);
  Move(1, "A1", "1");
  ASSERT_EQ(data_file_insert(kMoves), 0);
  ASSERT_EQ(data_file_empty(kMoves), 0);
  EXPECT_EQ(Rows("SELECT count(*) FROM movs"), "0");
  EXPECT_EQ(Rows("SELECT count(*) FROM articulos"), "1") << "only that file";
  EXPECT_FALSE(folder().exists("movs.FD"));

  // Each emptying moves the numbering's period on (a number taken before it belongs to the last).
  std::int64_t period = -1;
  ASSERT_EQ(data_number_period(kMoves, &period), 0);
  EXPECT_EQ(period, 2);
  ASSERT_EQ(data_number_period(kArticles, &period), 0);
  EXPECT_EQ(period, 0) << "a file never emptied";

  // On the files the number is the last plus one and emptying deletes the files.
  data_files_close_all();
  data_store_stop();
  Open(kMoves);
  ASSERT_EQ(data_file_insert(kMoves), 0);
  std::int64_t number = -1;
  ASSERT_EQ(data_number_take(kMoves, 7, &number), 0);
  EXPECT_EQ(number, 8);
  ASSERT_TRUE(folder().exists("movs.FD"));
  ASSERT_EQ(data_file_empty(kMoves), 0);
  EXPECT_FALSE(folder().exists("movs.FD"));
  EXPECT_FALSE(folder().exists("movs.DIR"));
  ASSERT_EQ(data_number_period(kMoves, &period), 0);
  EXPECT_EQ(period, 0);
}

// Another session holds the fence exclusive (a closing on another till): every store and delete
// of the covered file is refused with 175 and changes nothing (nor the records its relations
// would change); other files are stored. Once that session lets go, the delete goes through whole.
TEST_F(DataStore, TheCoveredFileIsNotChangedWhileAClosingHoldsTheFence) {
  write("TPRELUPSQL.DAT", kRelationUpdates);
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  for (int line = 1; line <= 2; ++line) {
    Move(line, "A1", "2");
    ASSERT_EQ(store_record_with_updates(store_flag::insert, kMoves, sv(""), sv("")), 0) << str(error_detail_text());
  }
  data_fence_cover(kMoves);
  SqlConnection* closing = nullptr;
  SqlParameters settings{server.host().c_str(), "shop", server.user().c_str(), server.password().c_str()};
  ASSERT_EQ(sql_connect(settings, &closing), sql_status::ok);
  ASSERT_EQ(sql_run(closing, "SELECT pg_advisory_lock(21574, 1)", 0, nullptr, nullptr), 0);
  struct Case {
    const char* what;
    std::uint16_t file;
    ResultCode expected;
  } cases[] = {{"insert", kMoves, kFenceHeld}, {"delete", kMoves, kFenceHeld}, {"insert", kArticles, 0}};
  for (const Case& c : cases) {
    ResultCode code = 0;
    if (std::string(c.what) == "delete") {
      code = delete_document_lines(kMoves, sv("D1"), sv(""), sv(""));
    } else if (c.file == kMoves) {
      Move(3, "A1", "5");
      code = store_record_with_updates(store_flag::insert, kMoves, sv(""), sv(""));
    } else {
      Clear(kArticles);
      Set(kArticles, {{"CODE", "B2"}, {"NAME", "Pear"}, {"STOCK", "10"}, {"SOLD", "0"}});
      code = store_record_with_updates(store_flag::insert, kArticles, sv(""), sv(""));
    }
    EXPECT_EQ(code, c.expected) << c.what << " " << c.file;
    EXPECT_EQ(Rows("SELECT count(*) FROM movs"), "2") << c.what;
    EXPECT_EQ(Rows("SELECT trim(\"STOCK\") || '/' || trim(\"SOLD\") FROM articulos WHERE trim(\"CODE\") = 'A1'"), "996/4")
        << c.what;
    EXPECT_FALSE(data_unit_open());
  }
  sql_disconnect(closing);
  for (int i = 0; i < 200 && Rows("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'") != "0"; ++i) usleep(10000);
  ASSERT_EQ(delete_document_lines(kMoves, sv("D1"), sv(""), sv("")), 0) << str(error_detail_text());
  EXPECT_EQ(Rows("SELECT count(*) FROM movs"), "0");
  EXPECT_EQ(Rows("SELECT trim(\"STOCK\") || '/' || coalesce(nullif(trim(\"SOLD\"), ''), '0') FROM articulos "
                 "WHERE trim(\"CODE\") = 'A1'"),
            "1000/0");
  data_fence_cover(0);
}

TEST_F(DataStore, AnExclusiveOpenIsHeldAgainAfterTheServerCameBack) {
  data_file_close(kArticles);
  ASSERT_LT(data_file_open(kArticles, open_flag::exclusive), 128) << str(error_detail_text());
  const std::string advisory = "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND granted";
  ASSERT_EQ(Rows(advisory), "1");
  server.stop();
  ASSERT_TRUE(server.start()) << server.why();
  EXPECT_EQ(Rows(advisory), "0") << "the old session and its lock are gone";
  sql_database_set_lost_handler(retry_lost);
  ASSERT_EQ(data_file_move(kArticles, move_code::first), 0) << str(error_detail_text());
  EXPECT_EQ(Rows(advisory), "1") << "taken again on the new session";
  ASSERT_EQ(sql_locks_held().size(), 1u);
  EXPECT_EQ(sql_locks_held()[0], "articulos");
  data_file_close(kArticles);
  EXPECT_EQ(Rows(advisory), "0");
  EXPECT_TRUE(sql_locks_held().empty());
}

// The screen's option text lies where the till keeps it, at the top of group 31 of the store; the
// first run is cut on line 2 after the store moved.
TEST_F(DataStore, ADocumentRunAgainAfterTheStoreMovedStoresHeaderAndLinesOnce) {
  sql_database_set_lost_handler(retry_lost);
  expression_set_application_function(cut_once);
  g_cuts = 0;
  ASSERT_EQ(grid_create(&grid, 1, 10, 0), 0);
  ASSERT_EQ(grid_push_column(&grid, 4, field_number_by_name(kMoves, sv("CODE"))), 0);
  std::int16_t n = 1;
  for (const char* code : {"A1", "A2", "A3"}) ASSERT_EQ(grid_set_cell(&grid, n++, 1, sv(code)), 0);
  Clear(kMoves);
  Set(kMoves, {{"DOC", "D1"}});
  ASSERT_EQ(env_push(env::aux, sv("WRITECAB0$='CODE{movs}=\"HDR\";QTY{movs}=9':"
                                  "WRITELINS$='X$=_CUT$(_LNUM);QTY{movs}=_LNUM':SAVED$='S%=7'")),
            0);
  DocumentSave save{kMoves, kMoves, &grid, env_top(env::aux), sv(""), sv("")};
  ASSERT_EQ(save_document(&save), 0) << str(error_detail_text());
  EXPECT_EQ(g_cuts, 1) << "the first run was cut";
  EXPECT_EQ(Rows("SELECT string_agg(trim(\"DOC\") || '/' || trim(\"N_LINE\") || '/' || trim(\"CODE\") || '/' || "
                 "trim(\"QTY\"), ',' ORDER BY \"N_LINE\", \"CODE\") FROM movs"),
            "D1//HDR/9,D1/1/A1/1,D1/2/A2/2,D1/3/A3/3");
  EXPECT_EQ(expression_integer(sv("S%")), 7) << "SAVED$ read from the same text";
  EXPECT_FALSE(data_unit_open());
  env_pop(env::aux);
}

// The header passes read their statements after the initial statements grew the store.
TEST_F(DataStore, HeaderPassesReadTheirStatementsAfterTheStoreMoved) {
  expression_set_application_function(cut_once);
  Clear(kMoves);
  Set(kMoves, {{"DOC", "D1"}});
  ASSERT_EQ(env_push(env::aux, sv("WRITECAB0$='X$=_GROW$(0)':NUMCAB$='2':WRITECAB1$='DOC{movs}=\"H1\";1':"
                                  "WRITECAB2$='DOC{movs}=\"H2\";1'")),
            0);
  DocumentSave save{kMoves, kMoves, nullptr, env_top(env::aux), sv(""), sv("")};
  ASSERT_EQ(store_document_headers(&save), 0) << str(error_detail_text());
  EXPECT_EQ(Rows("SELECT string_agg(trim(\"DOC\"), ',' ORDER BY \"DOC\") FROM movs"), "H1,H2");
  env_pop(env::aux);
}

}  // namespace
