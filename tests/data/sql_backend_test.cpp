// Data files on the database server behave as the files on disk: one script of inserts, finds,
// moves, updates and deletes through the data-file operations gives the same statuses and the
// same records on both backends (a private PostgreSQL server for the second).
#include <gtest/gtest.h>

#include <string>

#include "runtime/data/data_file.h"
#include "runtime/data/record_buffer.h"
#include "runtime/data/sql_backend.h"
#include "runtime/data/sql_database.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "tests/data/data_fixture.h"
#include "tests/support/private_postgres.h"

namespace {

constexpr std::uint16_t kArticles = 1;
// CODE's 4 bytes, NAME's 10 and STOCK's 5, as laid out in SetUp. The raw record that run_ranges
// reads into must be this long.
constexpr std::size_t kLength = 19;

// One operation of the script. The value and number columns change meaning with the kind, so
// run_script casts number to whatever type the called operation takes.
struct Step {
  char kind;          // i insert, f find, m move, u update NAME, d delete, n live count
  const char* value;  // code (insert), searched value (find), new name (update)
  const char* name;   // name (insert)
  int number;         // key (find), move code (move), flags (delete)
};

// Each step acts on the position and working record left by the step before, so the order matters.
// The second B1 gets status 6 but is stored all the same: the later find of B1 and its delete take
// the Agua record, and B1 Otro is still in the table at the end. Six inserts less two deletes
// leave four rows.
const Step kScript[] = {
    {'m', "", "", move_code::first},   {'i', "C1", "Zumo", 0},           {'i', "A1", "Caf\xE9", 0},
    {'i', "B1", "Agua", 0},            {'i', "B2", "Agua", 0},           {'i', "B1", "Otro", 0},
    {'n', "", "", 0},                  {'m', "", "", move_code::first},  {'m', "", "", move_code::next},
    {'m', "", "", move_code::next},    {'m', "", "", move_code::last},   {'m', "", "", move_code::next},
    {'m', "", "", move_code::previous}, {'f', "B", "", 1},               {'m', "", "", move_code::next},
    {'f', "Agua", "", 2},              {'m', "", "", move_code::next},   {'m', "", "", move_code::next},
    {'f', "Bz", "", 1},                {'f', "Zz", "", 1},               {'m', "", "", move_code::previous},
    {'f', "A1", "", 1},                {'m', "", "", move_code::previous}, {'m', "", "", move_code::previous | move_code::read_not_found},
    {'f', "B2", "", 1},                {'u', "Leche", "", 0},            {'f', "Leche", "", 2},
    {'f', "B1", "", 1},                {'d', "", "", 0},                 {'m', "", "", move_code::next},
    {'f', "C1", "", 1},                {'d', "", "", 2},                 {'n', "", "", 0},
    {'m', "", "", move_code::first},   {'m', "", "", move_code::next},   {'m', "", "", move_code::next},
    {'m', "", "", move_code::next},    {'i', "D1", "Pan", 0},            {'m', "", "", move_code::last},
};

// Each comparison runs the same routine twice in one test, first on the files on disk and then,
// after data_file_set_backend, on the server. Both runs start without records, because the
// server's table is separate from the file on disk. Each routine closes its file before returning,
// so no file is open when the backend changes.
class SqlBackend : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // An ASSERT that fails in the base SetUp only returns from that function, so the failure has
    // to be checked here before going on.
    if (HasFatalFailure()) return;
    ASSERT_EQ(Line(FileLine(1, "ARTICULOS")), 0);
    ASSERT_EQ(Line(FieldLine(4, 'A', "CODE")), 0);
    ASSERT_EQ(Line(FieldLine(10, 'A', "NAME")), 0);
    ASSERT_EQ(Line(FieldLine(5, 'N', "STOCK")), 0);
    // A key part is a start, counted from 1, and a length. CODE fills bytes 1 to 4, so the second
    // key starts at byte 5 and covers the 10 bytes of NAME.
    ASSERT_EQ(Line(KeyLine(1, {{1, 4}})), 0);
    ASSERT_EQ(Line(KeyLine(1, {{5, 10}})), 0);
    ASSERT_TRUE(server.start()) << server.why();
    ASSERT_TRUE(server.create_database("shop"));
    // Host, database, user and password, in that order. Writing the setting opens no connection;
    // that waits until an SQL operation needs one, so the server must be up and the database made
    // by then.
    std::string settings = "'" + server.host() + "',shop,tallyra,'" + server.password() + "'";
    ASSERT_EQ(env_write(env::settings, env::database, sv(settings.c_str())), 0);
  }
  // The order matters: files are closed while the backend that opened them is still set and its
  // connection still open. Only then does the backend go back to the default and the connection
  // end.
  void CloseAll() override {
    data_files_close_all();
    data_file_set_backend(nullptr);
    sql_database_close();
  }
  std::string field(std::uint16_t n) {
    StackMark mark = work_stack_mark();
    // The text is copied into a std::string before the release, because the work stack used since
    // the mark is given back there.
    std::string text(sv_view(read_field(kArticles, n, 1)));
    work_stack_release(mark);
    return text;
  }
  // The script's log: per step its status and the working record's code and name.
  std::string run_script() {
    std::string log;
    const ResultCode opened = data_file_open(kArticles, 0);
    // Opening a file that has no records yet may give a status other than 0, such as
    // data_status::end, so anything below 128 is accepted here and the exact value goes into the
    // log for comparison.
    EXPECT_LT(opened, 128) << str(error_detail_text());
    log += "o" + std::to_string(opened) + "|";
    for (const Step& step : kScript) {
      ResultCode code = 0;
      switch (step.kind) {
        case 'i':
          // Clearing first keeps fields of the previous record, STOCK among them, out of the new
          // one.
          data_file_move(kArticles, move_code::clear);
          write_field(kArticles, 1, sv(step.value));
          write_field(kArticles, 2, sv(step.name));
          code = data_file_insert(kArticles);
          break;
        case 'f': code = data_file_find(kArticles, static_cast<std::int16_t>(step.number), sv(step.value), 0); break;
        case 'm': code = data_file_move(kArticles, static_cast<std::uint16_t>(step.number)); break;
        case 'u':
          // Only NAME is rewritten; the other fields stay as the step before left them in the
          // working record. That is why the script finds B2 just before renaming it to Leche.
          write_field(kArticles, 2, sv(step.value));
          code = data_file_update(kArticles);
          break;
        case 'd': code = data_file_delete(kArticles, static_cast<std::uint16_t>(step.number)); break;
        case 'n': code = static_cast<ResultCode>(data_file_live_count(kArticles)); break;
      }
      // The duplicate insert, for example, logs "i6:B1  Otro      |". Fields keep their padding,
      // so a difference in blanks between the backends shows too.
      log += std::string(1, step.kind) + std::to_string(code) + ":" + field(1) + field(2) + "|";
    }
    EXPECT_EQ(data_file_close(kArticles), 0);
    return log;
  }
  // Ranges and seeks by another key: inserts, then update ranges over key values, seeks with each
  // read mode, prefix checks; then every record in key order.
  std::string run_ranges() {
    std::string log;
    log += "o" + std::to_string(data_file_open(kArticles, 0)) + "|";
    for (const char* row : {"A1Agua", "A2Pan", "B1Agua", "B2Aguacate", "C1Zumo"}) {
      data_file_move(kArticles, move_code::clear);
      // The first two characters are the code and the rest is the name: "B2Aguacate" gives B2 and
      // Aguacate.
      write_field(kArticles, 1, StringValue{row, 2});
      write_field(kArticles, 2, sv(row + 2));
      log += "i" + std::to_string(data_file_insert(kArticles)) + "|";
    }
    // Sets STOCK to 7 whatever it held, so B1, which falls in both the Agua and the B ranges,
    // still ends with 7 and not 14.
    auto add_seven = [](std::uint16_t file, void*) -> ResultCode { return write_field(file, 3, sv("7")); };
    struct Range {
      std::uint16_t key;
      const char* value;
      std::uint16_t flags;
    } ranges[] = {{2, "Agua", 0}, {1, "B", 0}, {1, "D1", find_flag::create}, {2, "Nada", 0}};
    // "B" takes in both B1 and B2, so a range goes by the start of the key. No code D1 exists, and
    // the create flag makes that record with a blank name. "Nada" has no match and no create flag,
    // so no record appears for it.
    for (const Range& r : ranges) {
      const ResultCode code = data_file_update_range(kArticles, r.key, sv(r.value), r.flags, add_seven, nullptr);
      log += "r" + std::to_string(code) + ":" + field(1) + "|";
    }
    for (std::uint16_t mode : {0, 1, 2, 3}) {
      // With the working record blanked, any text before the slash in the log was put there by the
      // seek itself. After the slash comes buffer 2, the other place a seek can read into.
      data_file_move(kArticles, move_code::clear);
      const ResultCode code = data_file_seek_key(kArticles, 2, sv("Pan"), mode);
      log += "s" + std::to_string(code) + ":" + field(1) + field(2) + "/" + str(record_buffer(kArticles, 2)) + "|";
    }
    // Goes back to key 1 after the seeks by key 2. The listing below names no key in its moves and
    // is expected in code order.
    data_file_find(kArticles, 1, sv("B"), 0);
    for (const char* prefix : {"B", "A", "C"}) log += "p" + std::to_string(key_prefix_matches(kArticles, 0, sv(prefix)));
    log += "|";
    for (ResultCode c = data_file_move(kArticles, move_code::first); c == 0; c = data_file_move(kArticles, move_code::next))
      log += field(1) + field(2) + field(3) + "|";
    // A bulk load's record, then every record by its position in key 2's order.
    data_file_move(kArticles, move_code::clear);
    write_field(kArticles, 1, sv("E1"));
    write_field(kArticles, 2, sv("Bizcocho"));
    // Taken before the append, so that on disk the indexing starts at the appended record; taken
    // afterwards, it would start beyond it.
    const std::uint32_t from = data_file_control(kArticles)->record_count;  // 0 on the server: it lists rows itself
    const ResultCode appended = data_file_append(kArticles);
    const ResultCode listed = data_file_index_records(kArticles, from);
    // Three statuses in a row, append, index and rebuild, so "a000" means that all three
    // succeeded.
    log += "a" + std::to_string(appended) + std::to_string(listed) + std::to_string(data_file_rebuild_index(kArticles)) + "|";
    std::string record(kLength, ' ');
    // Runs one position past the last record on purpose: seven records give positions 0 to 7, and
    // position 7 must log "none". D1 comes first because its blank name sorts before Agua.
    for (std::uint32_t p = 0; p <= data_file_live_count(kArticles); ++p) {
      const std::uint32_t n = data_file_record_at(kArticles, 2, p);
      if (n == kNoRecord || data_file_read_record(kArticles, n, record.data()) != 0) record = "none";
      log += record + "|";
    }
    data_file_close(kArticles);
    return log;
  }
  PrivatePostgres server;
};

TEST_F(SqlBackend, RangesAndSeeksByAnotherKeyGiveWhatTheFilesOnDiskGive) {
  const std::string on_disk = run_ranges();
  data_file_set_backend(sql_data_file_backend());
  const std::string on_server = run_ranges();
  // Equality alone would also hold if both backends were wrong in the same way, so the checks
  // below pin parts of the log to literal text. Checking the disk's log is enough, as the two are
  // equal.
  EXPECT_EQ(on_server, on_disk);
  // The ranges added to their records, one made its record, and the seeks read where asked.
  EXPECT_NE(on_disk.find("|B1  Agua          7|B2  Aguacate      7|C1  Zumo           |D1                7|"),
            std::string::npos) << on_disk;
  EXPECT_NE(on_disk.find("s0:A2  Pan       /                   |"), std::string::npos) << on_disk;
  EXPECT_NE(on_disk.find("|a000|D1                7|A1  Agua          7|"), std::string::npos) << on_disk;
  EXPECT_NE(on_disk.find("|E1  Bizcocho       |A2  Pan            |C1  Zumo           |none|"), std::string::npos) << on_disk;
  // Here the seek found A2 but left the working record blank, 4 and 10 spaces, and put the record
  // in buffer 2.
  EXPECT_NE(on_disk.find("s0:              /A2  Pan            |"), std::string::npos) << on_disk;
}

TEST_F(SqlBackend, TheScriptGivesWhatTheFilesOnDiskGive) {
  const std::string on_disk = run_script();
  data_file_set_backend(sql_data_file_backend());
  const std::string on_server = run_script();
  EXPECT_EQ(on_server, on_disk);
  EXPECT_NE(on_disk.find("i6:B1  Otro"), std::string::npos);  // the script meets a duplicate key
  // Asks the server directly, past the data-file operations. The name went in with the single byte
  // E9 and comes back as é, so the text is converted on its way to the table.
  EXPECT_EQ(server.psql("SELECT string_agg(trim(\"CODE\") || ' ' || trim(\"NAME\"), ',' ORDER BY \"_key1\") FROM articulos", "shop"),
            "A1 Café,B1 Otro,B2 Leche,D1 Pan");
}

TEST_F(SqlBackend, AnExclusiveOpenHoldsTheTablesLockUntilClosed) {
  data_file_set_backend(sql_data_file_backend());
  // The table is new and empty, so a successful open reports data_status::end here instead of 0.
  ASSERT_EQ(data_file_open(kArticles, open_flag::exclusive), data_status::end) << str(error_detail_text());
  EXPECT_EQ(server.psql("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'", "shop"), "1");
  ASSERT_EQ(data_file_close(kArticles), 0);
  // pg_locks shows the locks of all sessions on the server. The test has not called
  // sql_database_close yet, so the lock must go with the file's close.
  EXPECT_EQ(server.psql("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'", "shop"), "0");
}

}  // namespace
