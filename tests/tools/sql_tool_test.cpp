// tallyra-tool sql push, pull and check against a private PostgreSQL server: the records go into
// their table and come back byte for byte, a table that does not fit is reported, a row that is
// no record leaves the data file as it was, and the password shows nowhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/private_postgres.h"
#include "tests/tools/tool_app.h"

namespace {

class SqlTool : public ToolApp {
 protected:
  void SetUp() override {
    ToolApp::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server.start()) << server.why();
    ASSERT_TRUE(server.create_database("shop"));
    unsetenv("PGPASSFILE");
    setenv("DATABASE_HOST", server.host().c_str(), 1);
    setenv("DATABASE_DBNAME", "shop", 1);
    setenv("DATABASE_USER", server.user().c_str(), 1);
    setenv("DATABASE_PASSW", server.password().c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"DATABASE_HOST", "DATABASE_DBNAME", "DATABASE_USER", "DATABASE_PASSW"}) unsetenv(name);
    ToolApp::TearDown();
  }
  // A tool run on the files on disk: the settings naming the server left out for it (with them
  // the data files live on the server).
  ToolRun on_files(const std::vector<std::string>& args) {
    const std::string host = std::getenv("DATABASE_HOST") ? std::getenv("DATABASE_HOST") : "";
    unsetenv("DATABASE_HOST");
    unsetenv("DATABASE_DBNAME");
    ToolRun run = tool(args);
    if (!host.empty()) setenv("DATABASE_HOST", host.c_str(), 1);
    setenv("DATABASE_DBNAME", "shop", 1);
    return run;
  }
  std::string exported() { return on_files({"export", "articulos"}).out; }
  PrivatePostgres server;
};

TEST_F(SqlTool, PushAndPullCopyEveryRecordByteForByte) {
  write("in.csv", "CODE,NAME,STOCK\nA1,Caña,1\nA2,Té €,2\nA3,Zumo,3\nA4,Agua,4\n");
  ASSERT_EQ(on_files({"import", "articulos", os("in.csv")}).status, 0);
  const std::string data = read("articulos.FD");
  const std::string csv = exported();
  ToolRun push = tool({"sql", "push"});
  ASSERT_EQ(push.status, 0) << push.err;
  EXPECT_EQ(push.out, "articulos: 4 records pushed\n");
  EXPECT_EQ(server.psql("SELECT string_agg(trim(\"NAME\"), ',' ORDER BY \"_rec\") FROM articulos", "shop"),
            "Caña,Té €,Zumo,Agua");
  EXPECT_EQ(server.psql("SELECT count(*) FROM pg_indexes WHERE tablename = 'articulos'", "shop"), "3");
  // The server orders a key as the index does.
  EXPECT_EQ(server.psql("SELECT string_agg(trim(\"CODE\"), ',' ORDER BY \"_key2\", \"_rec\") FROM articulos", "shop"),
            "A4,A1,A2,A3");
  // With the server configured the other tools work on its tables: the export reads the rows.
  EXPECT_EQ(tool({"export", "articulos"}).out, csv);
  write("more.csv", "CODE,NAME,STOCK\nA5,Pan,5\n");
  ASSERT_EQ(tool({"import", "articulos", os("more.csv")}).status, 0);
  EXPECT_EQ(server.psql("SELECT \"_rec\" FROM articulos WHERE trim(\"CODE\") = 'A5'", "shop"), "4")
      << "record numbers go on past the pushed ones";
  // A second push replaces the rows instead of adding to them.
  ASSERT_EQ(tool({"sql", "push", "articulos"}).status, 0);
  EXPECT_EQ(server.psql("SELECT count(*) FROM articulos", "shop"), "4");
  // Back into a shop folder without the files.
  std::remove(os("articulos.FD").c_str());
  std::remove(os("articulos.DIR").c_str());
  ToolRun pull = tool({"sql", "pull", "articulos"});
  ASSERT_EQ(pull.status, 0) << pull.err;
  EXPECT_EQ(pull.out, "articulos: 4 records pulled\n");
  EXPECT_EQ(read("articulos.FD"), data);
  EXPECT_EQ(exported(), csv);
  ToolRun check = tool({"sql", "check"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "articulos: fits the dictionary\n");
}

// A pull keeps the record numbers: the numbers missing between the rows come back as deleted
// records, so relations that hold record numbers still find theirs.
TEST_F(SqlTool, PullKeepsRecordNumbersAndRefusesRowsThatAreNoRecord) {
  write("in.csv", "CODE,NAME,STOCK\nA1,Uno,1\nA2,Dos,2\nA3,Tres,3\n");
  ASSERT_EQ(on_files({"import", "articulos", os("in.csv")}).status, 0);
  ASSERT_EQ(tool({"sql", "push"}).status, 0);
  ASSERT_EQ(server.psql("DELETE FROM articulos WHERE \"_rec\" = 1", "shop"), "");
  ASSERT_EQ(tool({"sql", "pull"}).status, 0);
  const std::string data = read("articulos.FD");
  ASSERT_EQ(data.size(), 3 * kToolArticleLength);
  EXPECT_EQ(data[kToolArticleLength], '\x1b');
  EXPECT_EQ(data.substr(2 * kToolArticleLength, 4), "A3  ");
  EXPECT_EQ(exported(), "CODE,NAME,PRICE,STOCK\r\nA1,Uno,,1\r\nA3,Tres,,3\r\n");
  // A row whose field is not the field's width is no record of this dictionary.
  ASSERT_EQ(server.psql("UPDATE articulos SET \"NAME\" = 'too long for the field' WHERE \"_rec\" = 2", "shop"), "");
  ToolRun pull = tool({"sql", "pull"});
  EXPECT_EQ(pull.status, 1);
  EXPECT_NE(pull.err.find("articulos record 2"), std::string::npos) << pull.err;
  EXPECT_EQ(read("articulos.FD"), data);
}

TEST_F(SqlTool, CheckNamesWhatATableLacksAndFailuresNeverShowThePassword) {
  ASSERT_EQ(tool({"sql", "push"}).status, 0);  // an empty file still gets its table
  EXPECT_EQ(server.psql("SELECT count(*) FROM articulos", "shop"), "0");
  ASSERT_EQ(server.psql("ALTER TABLE articulos DROP COLUMN \"STOCK\"", "shop"), "");
  ASSERT_EQ(server.psql("ALTER TABLE articulos ADD COLUMN colour text", "shop"), "");
  ToolRun check = tool({"sql", "check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.err.find("missing STOCK"), std::string::npos) << check.err;
  EXPECT_NE(check.err.find("not in the dictionary colour"), std::string::npos) << check.err;
  setenv("DATABASE_PASSW", (server.password() + "-wrong").c_str(), 1);
  ToolRun refused = tool({"sql", "push"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("password authentication failed"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find(server.password()), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out.find(server.password()), std::string::npos);
  unsetenv("DATABASE_HOST");
  unsetenv("DATABASE_DBNAME");
  ToolRun none = tool({"sql", "pull"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no database is configured"), std::string::npos) << none.err;
}

}  // namespace
