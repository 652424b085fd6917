/*
 * Checks how files are opened, closed and measured through numbered channels. A successful open
 * returns a channel below kFileChannelCount, with files starting at 3. A failed one returns the
 * error code itself when the quiet bit is set, otherwise 0xFFFF with the error put on record. The
 * fixture fails a test that leaves a file channel open, so the tests close what they open.
 */
#include <string>
#include <vector>

#include "tests/startup/channel_fixture.h"

namespace {

using ChannelOpen = ChannelTest;

// Writing at the end shows what the open did to the old content: abc becomes abcxy where it was
// kept and xy where the file was emptied.
TEST_F(ChannelOpen, ModesOnExistingAndMissingFiles) {
  struct Case {
    std::uint16_t mode;
    bool existing;
    bool opens;
    std::string after;  // file content after writing "xy" at the end (or "<none>")
  };
  const Case cases[] = {
      {file_mode::read_write, true, true, "abcxy"},  {file_mode::read_write, false, true, "xy"},
      {0, true, true, "abcxy"},                      {file_mode::create, true, true, "xy"},
      {file_mode::create, false, true, "xy"},        {file_mode::append, true, true, "abcxy"},
      {file_mode::append, false, true, "xy"},        {file_mode::read_only, true, true, "abc"},
      {file_mode::read_only, false, false, "<none>"},
  };
  for (const auto& c : cases) {
    // The mode number and the letter e or m make the name, so a case does not meet the file of
    // another one.
    std::string name = "Mode" + std::to_string(c.mode) + (c.existing ? "e" : "m") + ".dat";
    if (c.existing) write(name, "abc");
    std::uint16_t channel = open(name, c.mode | file_mode::quiet);
    SCOPED_TRACE(name);
    if (!c.opens) {
      EXPECT_EQ(channel, rc::file_not_found);
      EXPECT_FALSE(exists(name));
      continue;
    }
    ASSERT_GE(channel, 3);
    ASSERT_LT(channel, kFileChannelCount);
    std::uint16_t written = file_write(channel, kFileEnd, "xy", 2);
    // A read-only channel opens normally; it is the write that fails, with 0xFFFF.
    EXPECT_EQ(written, c.mode == file_mode::read_only ? 0xFFFF : 2);
    file_close(channel);
    EXPECT_EQ(read(name), c.after);
  }
  EXPECT_EQ(error_code(), 0) << "quiet failures record nothing";
}

TEST_F(ChannelOpen, MissingFileModeOneIsCreatedEmpty) {
  std::uint16_t channel = open("NEW.DAT", file_mode::read_write);
  ASSERT_LT(channel, kFileChannelCount);
  EXPECT_EQ(file_size(channel), 0u);
  file_close(channel);
  EXPECT_TRUE(exists("NEW.DAT"));
  EXPECT_EQ(read("NEW.DAT"), "");
}

// The capital spelling finds the small-letter file, whose ten bytes are the word written above,
// and the file keeps its own spelling.
TEST_F(ChannelOpen, NamesAreFoundWithoutCase) {
  write("tpdicc.dat", "dictionary");
  std::uint16_t channel = open("TPDICC.DAT", file_mode::read_only);
  ASSERT_LT(channel, kFileChannelCount);
  EXPECT_EQ(file_size(channel), 10u);
  file_close(channel);
  EXPECT_FALSE(exists("TPDICC.DAT"));
}

// Without the quiet bit the caller sees just 0xFFFF; the code, the origin and the file name have
// to be read from the error record.
TEST_F(ChannelOpen, FailureRecordedWithOriginAndNameUnlessQuiet) {
  std::uint16_t channel = open("nofolder\\MISSING.DAT", file_mode::read_only);
  EXPECT_EQ(channel, 0xFFFF);
  EXPECT_EQ(error_code(), rc::file_not_found);
  EXPECT_EQ(error_origin(), origin::streams);
  EXPECT_NE(str(error_detail_text()).find("MISSING.DAT"), std::string::npos) << str(error_detail_text());
  // A second failure appends its name to the detail; the first error stays recorded.
  EXPECT_EQ(file_open(sv(""), 0), 0xFFFF);
  EXPECT_EQ(error_code(), rc::file_not_found);
}

// The name check accepts up to 383 characters and answers data_error for an empty name, an error
// value or 384 characters. Names that pass it can still be refused by the system, which reads as
// file_not_found.
TEST_F(ChannelOpen, BadNames) {
  EXPECT_EQ(file_open(sv(""), file_mode::quiet), rc::data_error);
  EXPECT_EQ(file_open(string_value_error(rc::out_of_memory), file_mode::quiet), rc::data_error);
  std::string long_name(384, 'a');
  EXPECT_EQ(file_open(sv(long_name), file_mode::quiet), rc::data_error);
  // 383 characters pass the name check; the system refuses the 383-byte single name.
  long_name.resize(383);
  EXPECT_EQ(file_open(sv(long_name), file_mode::quiet), rc::file_not_found);
  // A name made of accented letters is longer in UTF-8 than the OS allows: not found, no crash.
  std::string accented(200, '\xE9');
  // Each of the 200 letters takes two bytes in UTF-8, so the name grows to 400 bytes.
  EXPECT_EQ(open(accented, file_mode::read_write | file_mode::quiet), rc::file_not_found);
  EXPECT_EQ(error_code(), 0);
}

// Files get the lowest free channel, from 3 to 39, which makes 37.
TEST_F(ChannelOpen, ThirtySevenChannelsThenFull) {
  std::vector<std::uint16_t> channels;
  for (int i = 0; i < 37; ++i) {
    std::string name = std::to_string(i);
    name += ".dat";
    std::uint16_t channel = open(name, file_mode::create | file_mode::quiet);
    ASSERT_EQ(channel, 3 + i);
    channels.push_back(channel);
  }
  EXPECT_EQ(open("one-more.dat", file_mode::create | file_mode::quiet), rc::data_out_of_bounds);
  // The same refusal without the quiet bit: 0xFFFF is returned and the code goes on record.
  EXPECT_EQ(open("one-more.dat", file_mode::create), 0xFFFF);
  EXPECT_EQ(error_code(), rc::data_out_of_bounds);
  EXPECT_EQ(error_origin(), origin::streams);
  // Closing one frees the lowest channel for the next open.
  EXPECT_EQ(file_close(10), 10);
  EXPECT_EQ(open("again.dat", file_mode::create | file_mode::quiet), 10);
  // Channel 10 is in the list too and now belongs to again.dat, so this loop closes that file as
  // well.
  for (std::uint16_t channel : channels) file_close(channel);
}

// The console name opens no file: plain create gives channel 1, the other modes tried here give 0.
// Closing 0, 1 or 2 returns the number but leaves the channel open.
TEST_F(ChannelOpen, ConsoleAndStandardChannels) {
  EXPECT_EQ(file_open(sv("CON"), file_mode::create), 1);
  EXPECT_EQ(file_open(sv("con"), file_mode::read_write), 0);
  EXPECT_EQ(file_open(sv("CON"), file_mode::create | file_mode::quiet), 1);  // masked with 0x1F
  EXPECT_EQ(file_open(sv("CON"), file_mode::create | file_mode::read_only), 0);
  EXPECT_EQ(file_close(0), 0);
  EXPECT_EQ(file_close(1), 1);
  EXPECT_EQ(file_close(2), 2);
  EXPECT_TRUE(file_channel_is_open(0));
  EXPECT_TRUE(file_channel_is_open(1));
  EXPECT_TRUE(file_channel_is_open(2));
  EXPECT_EQ(file_size(1), 0xFFFFFFFFu);
  EXPECT_EQ(file_tell(0), 0u);
  EXPECT_FALSE(file_channel_is_open(39));
  EXPECT_FALSE(file_channel_is_open(40));
  // A number outside the table is handed back unchanged.
  EXPECT_EQ(file_close(99), 99);
}

TEST_F(ChannelOpen, SizeByName) {
  write("Ten.dat", "0123456789");
  name_ = win("TEN.DAT");
  EXPECT_EQ(file_size_by_name(sv(name_)), 10u);
  name_ = win("none.dat");
  // A missing file also reads as 0, so this result cannot tell it from an empty one; nothing is
  // created or recorded.
  EXPECT_EQ(file_size_by_name(sv(name_)), 0u);
  EXPECT_FALSE(exists("none.dat"));
  EXPECT_EQ(error_code(), 0);
}

}  // namespace
