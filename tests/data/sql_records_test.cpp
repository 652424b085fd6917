// The record operations of a data file on the database server, against a private PostgreSQL
// server: reads by number, seeks and steps in key order (equal keys in record-number order), the
// order kept across updates, deletes, and numbers of records inserted by processes at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/data/data_file.h"
#include "runtime/data/sql_database.h"
#include "runtime/data/sql_records.h"
#include "runtime/data/sql_tables.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "tests/data/data_fixture.h"
#include "tests/support/private_postgres.h"

namespace {

constexpr std::uint16_t kArticles = 1;
constexpr std::size_t kLength = 19;  // CODE 4, NAME 10, STOCK 5

// Builds the raw bytes of a record: code and name padded on the right, stock aligned to the right.
// record("B1", "Agua", 2) gives "B1  Agua          2". Code, name and stock must fit 4, 10 and 5
// characters, because the padding lengths are unsigned subtractions.
std::string record(const std::string& code, const std::string& name, int stock) {
  std::string r = code + std::string(4 - code.size(), ' ') + name + std::string(10 - name.size(), ' ');
  std::string s = std::to_string(stock);
  return r + std::string(5 - s.size(), ' ') + s;
}

// These tests call the sql_record operations directly and never open the data file, so each one
// first creates the tables with sql_tables_create.
class SqlRecords : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Line(FileLine(1, "ARTICULOS")), 0);
    ASSERT_EQ(Line(FieldLine(4, 'A', "CODE")), 0);
    ASSERT_EQ(Line(FieldLine(10, 'A', "NAME")), 0);
    ASSERT_EQ(Line(FieldLine(5, 'N', "STOCK")), 0);
    ASSERT_EQ(Line(KeyLine(1, {{1, 4}})), 0);
    ASSERT_EQ(Line(KeyLine(1, {{5, 10}})), 0);
    // The tests hand buffers of kLength bytes to operations that fill a whole record, so the
    // defined length has to agree before any of them runs.
    ASSERT_EQ(record_length(kArticles), kLength);
    ASSERT_TRUE(server.start()) << server.why();
    ASSERT_TRUE(server.create_database("shop"));
    std::string settings = "'" + server.host() + "',shop,tallyra,'" + server.password() + "'";
    ASSERT_EQ(env_write(env::settings, env::database, sv(settings.c_str())), 0);
  }
  void CloseAll() override { sql_database_close(); }
  std::uint32_t insert(const std::string& bytes) {
    // Starts as kNoRecord so that a failed insert is not mistaken for record 0, which is a valid
    // number.
    std::uint32_t number = kNoRecord;
    EXPECT_EQ(sql_record_insert(kArticles, bytes.data(), &number), 0) << str(error_detail_text());
    return number;
  }
  // The codes in key order, walked forward or backward from the first or last.
  std::string walk(std::uint16_t key, int direction) {
    std::string codes, bytes(kLength, ' '), next(kLength, ' ');
    std::uint32_t at = kNoRecord, number = 0;
    // kNoRecord asks for the first or last record, depending on direction. After that both the
    // number and the bytes of the current record are passed, since equal keys are told apart by
    // number: from B1 (record 2) the step by name goes to B2 (record 3), also Agua. Any status
    // other than 0 ends the walk, so a failure shows as a shortened list.
    while (sql_record_step(kArticles, key, at, bytes.data(), direction, &number, next.data()) == 0) {
      codes += next.substr(0, 4) + "|";
      at = number;
      bytes = next;
    }
    return codes;
  }
  PrivatePostgres server;
};

TEST_F(SqlRecords, ReadSeekStepUpdateAndDeleteKeepTheKeyOrder) {
  ASSERT_EQ(sql_tables_create(), 0) << str(error_detail_text());
  EXPECT_EQ(insert(record("C1", "Zumo", 3)), 0u);
  EXPECT_EQ(insert(record("A1", "Caf\xE9", 1)), 1u);
  EXPECT_EQ(insert(record("B1", "Agua", 2)), 2u);
  EXPECT_EQ(insert(record("B2", "Agua", 5)), 3u);
  std::string out(kLength, ' ');
  ASSERT_EQ(sql_record_read(kArticles, 1, out.data()), 0);
  EXPECT_EQ(out, record("A1", "Caf\xE9", 1));
  EXPECT_EQ(sql_record_read(kArticles, 9, out.data()), 1);
  EXPECT_EQ(walk(1, +1), "A1  |B1  |B2  |C1  |");
  EXPECT_EQ(walk(1, -1), "C1  |B2  |B1  |A1  |");
  EXPECT_EQ(walk(2, +1), "B1  |B2  |A1  |C1  |");  // equal names in record-number order
  // Status 0 means the key found starts with the value, 1 that the next greater key was taken, 2
  // that there is none. "B3" passes B2 and lands on C1 with 1; "D" lies beyond C1 and gives 2. An
  // empty value matches the first record.
  struct Seek {
    std::uint16_t key;
    const char* value;
    ResultCode status;
    const char* code;
  } seeks[] = {
      {1, "B", 0, "B1  "}, {1, "B2", 0, "B2  "}, {1, "B3", 1, "C1  "}, {1, "D", 2, ""},
      {2, "Agua", 0, "B1  "}, {2, "Caf\xE9", 0, "A1  "}, {2, "Cb", 1, "C1  "}, {1, "", 0, "A1  "},
  };
  for (const Seek& s : seeks) {
    std::uint32_t number = kNoRecord;
    // Blanked each time, so that the record of the previous seek cannot pass for this one's
    // result.
    out.assign(kLength, ' ');
    EXPECT_EQ(sql_record_seek(kArticles, s.key, sv(s.value), &number, out.data()), s.status) << s.value;
    if (s.status != 2) {
      EXPECT_EQ(out.substr(0, 4), s.code) << s.value;
    }
  }
  // An update moves the record in the order of the key it changes.
  EXPECT_EQ(sql_record_update(kArticles, 2, record("B1", "Zz", 2).data()), 0);
  // Record 2 is now Zz, which sorts after Zumo, so B1 moves from first to last by name.
  EXPECT_EQ(walk(2, +1), "B2  |A1  |C1  |B1  |");
  EXPECT_EQ(sql_record_update(kArticles, 9, record("X", "X", 0).data()), 1);
  EXPECT_EQ(sql_record_delete(kArticles, 0), 0);
  // Record 0 was C1. Deleting or reading it again gives 1, the same status as a number that never
  // existed, such as 9 above.
  EXPECT_EQ(sql_record_delete(kArticles, 0), 1);
  EXPECT_EQ(sql_record_read(kArticles, 0, out.data()), 1);
  EXPECT_EQ(walk(1, +1), "A1  |B1  |B2  |");
  std::uint32_t count = 0;
  ASSERT_EQ(sql_record_count(kArticles, &count), 0);
  EXPECT_EQ(count, 3u);
  // A deleted number is not handed out again.
  EXPECT_EQ(insert(record("D1", "Leche", 1)), 4u);
  // Record 1 went in with é as the single byte E9. The server holds it as a character, and NAME
  // keeps its full width of 10: four letters and six blanks.
  EXPECT_EQ(server.psql("SELECT \"NAME\" FROM articulos WHERE \"_rec\" = 1", "shop"), "Café      ");
}

TEST_F(SqlRecords, ProcessesInsertingAtOnceGetDistinctRecordNumbers) {
  ASSERT_EQ(sql_tables_create(), 0) << str(error_detail_text());
  // A connection left open would be shared through fork, and the messages of several processes
  // would mix on one socket.
  sql_database_close();  // each child makes its own connection
  constexpr int kProcesses = 3, kEach = 100;
  std::vector<std::pair<pid_t, int>> children;
  for (int p = 0; p < kProcesses; ++p) {
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(channel[0]);
      std::string out;
      for (int i = 0; i < kEach; ++i) {
        std::uint32_t number = kNoRecord;
        // Every record of a child has the same code, "P0" for the first child, so this also
        // inserts many equal values of key 1, which sql_record_insert accepts with status 0.
        std::string bytes = record("P" + std::to_string(p), "N" + std::to_string(i), i);
        // _exit ends the child without running exit handlers or destructors, which belong to the
        // parent's test run. Code 3 means a failed insert, code 2 an incomplete write.
        if (sql_record_insert(kArticles, bytes.data(), &number) != 0) _exit(3);
        out += std::to_string(number) + " ";
      }
      if (::write(channel[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(2);
      _exit(0);
    }
    // The parent must close its copy of the write end, or the read loop below would never see the
    // end of the child's output.
    close(channel[1]);
    children.emplace_back(pid, channel[0]);
  }
  std::vector<long> numbers;
  // The pipe is read to its end before waitpid, so a child can never be stuck on a full pipe while
  // the parent waits for it.
  for (auto [pid, fd] : children) {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Each number is followed by a blank, the last one too, so find always succeeds and the loop
    // stops exactly at the end: "12 13 " gives 12, then 13.
    for (std::size_t at = 0; at < out.size();) {
      std::size_t blank = out.find(' ', at);
      numbers.push_back(std::stol(out.substr(at, blank - at)));
      at = blank + 1;
    }
  }
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kProcesses * kEach));
  std::sort(numbers.begin(), numbers.end());
  // Once sorted, the numbers must be exactly 0 to 299, which rules out gaps as well as duplicates.
  for (std::size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], static_cast<long>(i));
  std::uint32_t count = 0;
  // The parent has had no connection since closing its own before the forks, so this count runs on
  // a new one.
  ASSERT_EQ(sql_record_count(kArticles, &count), 0);
  EXPECT_EQ(count, static_cast<std::uint32_t>(kProcesses * kEach));
}

}  // namespace
