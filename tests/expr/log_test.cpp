// The log file: its path, trace lines by the bits of _TRACE, framed records and assertions.
#include <regex>
#include <string>

#include "tests/startup/message_fixture.h"
#include "platform/fs/file_system.h"
#include "runtime/core/value_table.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/expr/app_log.h"
#include "runtime/expr/assertions.h"
#include "runtime/startup/error_detail.h"

namespace {

// The flags are set in the constructor so that the base SetUp, which runs later, already finds
// them.
class LogTest : public MessageTest {
 protected:
  LogTest() {
    with_value_tables_ = true;
    with_variables_ = true;
  }
  void SetUp() override {
    MessageTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so this one has to stop
    // by itself.
    if (HasFatalFailure()) return;
    ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
    log_ = os("TPlog.txt");
    ASSERT_EQ(set_log_file(sv(log_)), 0);
  }
  std::string log_;
};

// The stars are escaped for the regex, and date and time match by digits alone because they come
// from the clock.
const char kRecordPattern[] =
    "\\*{29}\r\n Date:\\d\\d-\\d\\d-\\d{4} - Time:\\d\\d:\\d\\d:\\d\\d - User:0\r\n";

// The prefix is at most the first two characters of the application name: TP0001 gives TPlog.txt,
// Q gives Qlog.txt. The stored path has to be emptied first, since SetUp has set one.
TEST_F(LogTest, DefaultPathFollowsTheApplicationPrefix) {
  ASSERT_EQ(env_write(env::misc, env::log_path, sv("")), 0);
  const std::pair<const char*, const char*> cases[] = {
      {"TP0001", "TPlog.txt"}, {"XY:second", "XYlog.txt"}, {"Q", "Qlog.txt"}, {"", "log.txt"}};
  for (const auto& [name, expected] : cases) {
    ASSERT_EQ(env_write(env::settings, env::apname, sv(name)), 0);
    EXPECT_EQ(str(log_file_path()), expected) << name;
  }
}

TEST_F(LogTest, SetLogFileStoresThePathAndDeletesTheOldFile) {
  write("other.txt", "old");
  ASSERT_EQ(set_log_file(sv(os("other.txt"))), 0);
  EXPECT_EQ(str(log_file_path()), os("other.txt"));
  EXPECT_FALSE(std::filesystem::exists(os("other.txt")));
  EXPECT_EQ(str(env_read(env::misc, env::log_path)), os("other.txt"));
}

// Only bits shared within the low byte count: 0x101 and 0x100 share a bit above it, so nothing is
// written, while 0x110 and 0x10 share 0x10.
TEST_F(LogTest, TraceLinesFollowTheLowByteOfTrace) {
  struct Case {
    std::int16_t trace;
    std::uint16_t mask;
    bool written;
  };
  const Case cases[] = {
      {1, 1, true}, {1, 2, false}, {3, 2, true}, {0x101, 0x100, false}, {0x110, 0x10, true}, {0, 0xFF, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(log_);
    ASSERT_EQ(state_word_set(sysvar::trace, c.trace), 0);
    write_log_line(sv("line"), c.mask);
    EXPECT_EQ(read("TPlog.txt"), c.written ? "line\r\n" : "") << c.trace << " " << c.mask;
  }
}

TEST_F(LogTest, DefaultTraceWritesMaskOneAndErrorsAsNumbers) {
  EXPECT_EQ(state_word_get(sysvar::trace), 1);
  write_log_line(sv("uno"), 1);
  write_log_line(string_value_error(164), 1);
  write_log_line(sv("dos"), 2);
  EXPECT_EQ(read("TPlog.txt"), "uno\r\nError #164\r\n");
}

// Trace lines fail silently: the folder is missing, yet neither error code nor detail is set. For
// append_log_record the same kind of failure is reported.
TEST_F(LogTest, WriteFailuresAreIgnored) {
  ASSERT_EQ(set_log_file(sv(os("missing/folder/log.txt"))), 0);
  write_log_line(sv("x"), 1);
  EXPECT_EQ(last_error(), 0u);
  EXPECT_EQ(str(error_detail_text()), "");
}

TEST_F(LogTest, RecordTextIsFramed) {
  EXPECT_EQ(str(log_record_text(sv("Texto"), sv("18-12-2026"), sv("10:11:12"))),
            "*****************************\r\n Date:18-12-2026 - Time:10:11:12 - User:0\r\n"
            "Texto\r\n**********************\r\n\r\n");
}

// An empty path stands for the file given to set_log_file, so both records land in one file, in
// call order.
TEST_F(LogTest, RecordsAreAppendedAtTheEnd) {
  EXPECT_EQ(append_log_record(sv("primero"), sv("")), 0);
  EXPECT_EQ(append_log_record(sv("segundo"), sv(log_)), 0);
  std::string expected = std::string(kRecordPattern) + "primero\r\n\\*{22}\r\n\r\n" + kRecordPattern +
                         "segundo\r\n\\*{22}\r\n\r\n";
  EXPECT_TRUE(std::regex_match(read("TPlog.txt"), std::regex(expected))) << read("TPlog.txt");
}

TEST_F(LogTest, RecordToAnUnopenableFileIsReported) {
  std::string bad = os("missing/x.log");
  EXPECT_EQ(append_log_record(sv("t"), sv(bad)), rc::file_not_found);
  // The result code sits in the low 16 bits of last_error and the origin above them.
  EXPECT_EQ(last_error() & 0xFFFF, rc::file_not_found);
  EXPECT_EQ(last_error() >> 16, origin::streams);
  EXPECT_NE(str(error_detail_text()).find(bad), std::string::npos);
}

TEST_F(LogTest, AssertCheckPassesOnTrue) {
  assert_check(1, "MantAction");
  EXPECT_FALSE(std::filesystem::exists(os(kAssertionLog)));
}

TEST_F(LogTest, FailedAssertionLogsAndEndsTheProcess) {
  std::string previous;
  ASSERT_EQ(fs_current_folder(&previous), fs_code::ok);
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must see this test's folder
  // The statement runs in a forked child, so neither its folder change nor its end touches this
  // process; the record stays on disk and is read afterwards. The empty pattern accepts whatever
  // the child prints.
  EXPECT_DEATH(
      {
        fs_set_current_folder(folder_);
        assert_check(0, "DataFileCtrl");
      },
      "");
  fs_set_current_folder(previous);
  std::string expected = std::string(kRecordPattern) + "DataFileCtrl\r\n\\*{22}\r\n\r\n";
  EXPECT_TRUE(std::regex_match(read(kAssertionLog), std::regex(expected))) << read(kAssertionLog);
}

}  // namespace
