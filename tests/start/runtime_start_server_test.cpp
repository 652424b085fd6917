// Start-up with the database settings: the data files live on a private PostgreSQL server (the
// dictionary's tables made there, bit 0x800 of _AUXSTAT set, the relation-update file of the SQL
// mode read), and a refused connection asks message 0021's question, then leaves the files on
// disk in use, without the password anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/data_file_backend.h"
#include "runtime/data/data_store.h"
#include "runtime/data/record_buffer.h"
#include "runtime/data/sql_database.h"
#include "runtime/data/update_relations.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/start/runtime_start.h"
#include "runtime/startup/error_detail.h"
#include "tests/support/private_postgres.h"
#include "tests/support/runtime_fixture.h"

namespace {

constexpr char kDictionary[] = "00**01articulos\r\n01       013 ACODIGO\r\n31 KEY <0001013>\r\n"
                               "00**02tickets\r\n02       006 NNUMERO\r\n";

std::vector<std::string> g_reasons;
bool g_retry_once = false;

bool recording_lost_handler(std::uint16_t attempt, StringValue reason) {
  g_reasons.emplace_back(sv_view(reason));
  return g_retry_once && attempt == 1;
}

class RuntimeStartServer : public RuntimeFixture {
 protected:
  RuntimeStartServer() {
    started_stack_kib_ = 512;
    folder_tag_ = "tallyra-start-sql";
    enter_folder_ = true;
  }
  void SetUp() override {
    if (!std::filesystem::exists(std::string(PrivatePostgres::kBin) + "/postgres"))
      GTEST_SKIP() << "the PostgreSQL server is not installed";
    g_reasons.clear();
    g_retry_once = false;
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server.start()) << server.why();
    ASSERT_TRUE(server.create_database("shop"));
    write("TPDICC.DAT", kDictionary);
    write("TPRELUP.DAT", "0100 WHERE$='files'\r\n");
    write("TPRELUPSQL.DAT", "0100 WHERE$='server'\r\n");
    sql_database_set_lost_handler(recording_lost_handler);
  }
  void TearDown() override {
    sql_database_set_lost_handler(nullptr);
    RuntimeFixture::TearDown();
  }
  // Starts with the dictionary and the settings as command-line options (quoted: an unquoted value
  // reads in capitals).
  ResultCode start(const std::string& password) {
    host_ = "/HOST='" + server.host() + "'";
    password_ = "/PASSW='" + password + "'";
    std::vector<const char*> args = {"/opt/tallyra/tallyra", host_.c_str(), "/DATABASE='shop'", "/USER='tallyra'",
                                     password_.c_str()};
    return runtime_start(nullptr, static_cast<std::uint16_t>(args.size()), sv(""), args.data(), sv("TP0001"),
                         sv("Tallyra for Windows"), 2, nullptr);
  }
  std::string host_, password_;
  PrivatePostgres server;
};

TEST_F(RuntimeStartServer, TheDataFilesLiveOnTheServerNamedByTheSettings) {
  ASSERT_EQ(start(server.password()), 0) << str(error_detail_text());
  EXPECT_TRUE(data_store_on_server());
  EXPECT_TRUE(state_word_test(sysvar::aux_stat, kAuxStatServer));
  EXPECT_EQ(server.psql("SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables WHERE schemaname = "
                        "'public'",
                        "shop"),
            "articulos,tallyra_numbers,tallyra_units,tickets")
      << "the dictionary's tables are made at start";
  // A record stored goes to the server, not into a file of the folder.
  ASSERT_LT(data_file_open(1, 0), 128);
  clear_record(1, 0);
  ASSERT_EQ(write_field(1, 1, sv("Caf\xE9")), 0);
  ASSERT_EQ(data_file_insert(1), 0);
  EXPECT_EQ(server.psql("SELECT trim(\"CODIGO\") FROM articulos", "shop"), "Caf\xC3\xA9");
  EXPECT_FALSE(folder().exists("articulos.FD"));
  // The relation-update file of the SQL mode is the one read.
  ASSERT_EQ(load_update_relations(1, sv("")), 0);
  const StackMark mark = work_stack_mark();
  EXPECT_EQ(str(select_update_statements(1, sv(""))), "WHERE$='server'");
  work_stack_release(mark);
  EXPECT_EQ(runtime_finish(nullptr, 0), 0);
  EXPECT_EQ(data_file_backend(), nullptr) << "shutdown goes back to the files on disk";
}

TEST_F(RuntimeStartServer, ARefusedConnectionAsksAgainThenLeavesTheFilesOnDisk) {
  g_retry_once = true;
  const std::string wrong = server.password() + "-wrong";
  testing::internal::CaptureStderr();
  ResultCode code = start(wrong);
  std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, kSqlError);
  ASSERT_EQ(g_reasons.size(), 2u) << "asked, retried, asked again, given up";
  EXPECT_NE(g_reasons[0].find("password authentication failed"), std::string::npos) << g_reasons[0];
  for (const std::string& text : {g_reasons[0], g_reasons[1], shown, str(error_detail_text())})
    EXPECT_EQ(text.find(wrong), std::string::npos) << "the password shows nowhere";
  EXPECT_FALSE(data_store_on_server());
  EXPECT_FALSE(state_word_test(sysvar::aux_stat, kAuxStatServer));
  EXPECT_EQ(data_file_backend(), nullptr);
  runtime_finish(nullptr, 0);
}

}  // namespace
