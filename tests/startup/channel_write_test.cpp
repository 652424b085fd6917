/*
 * Checks writing through channels, the functions that write a file by name in one call, and
 * deleting and renaming. Most steps compare the file on disk with the expected bytes, often while
 * the channel is still open, so data held back in a buffer would show up as a failure. Return
 * values differ by function: file_write and write_file give a byte count, append_to_file gives 0
 * for success, and rename and delete give 0 or -1.
 */
#include <filesystem>
#include <string>

#include "tests/startup/channel_fixture.h"

namespace {

using ChannelWrite = ChannelTest;

// Each runs with the stream's buffer and without it (file_mode::unbuffered, as data files open).
class ChannelWriteModes : public ChannelTest, public ::testing::WithParamInterface<std::uint16_t> {};

TEST_P(ChannelWriteModes, WritesAtPositionsAndAtTheEnd) {
  std::uint16_t channel = open("Record.dat", static_cast<std::uint16_t>(file_mode::create | GetParam()));
  ASSERT_LT(channel, kFileChannelCount);
  EXPECT_EQ(file_write(channel, kFileEnd, "AAAA", 4), 4);
  EXPECT_EQ(file_write(channel, kFileEnd, "BBBB", 4), 4);
  // Position 2 overwrites in place, turning AAAABBBB into AAxyBBBB, and the channel then stands at
  // 4, right behind the two bytes.
  EXPECT_EQ(file_write(channel, 2, "xy", 2), 2);
  EXPECT_EQ(read("Record.dat"), "AAxyBBBB");  // visible at once, before closing
  EXPECT_EQ(file_tell(channel), 4u);
  // Reading right after writing continues at the current position.
  char buffer[8];
  EXPECT_EQ(file_read(channel, kFileCurrent, 2, buffer, sizeof buffer), 2);
  EXPECT_EQ(std::string(buffer, 2), "BB");
  EXPECT_EQ(file_size(channel), 8u);
  EXPECT_EQ(file_tell(channel), 6u);  // unchanged by the size query
  // Writing beyond the end fills the gap with zero bytes.
  EXPECT_EQ(file_write(channel, 10, "Z", 1), 1);
  // The length is given because the text contains zero bytes: 8 old ones, 2 that fill the gap and
  // the Z make 11.
  EXPECT_EQ(read("Record.dat"), std::string("AAxyBBBB\0\0Z", 11));
  // A null pointer is refused when bytes are asked for; a length of 0 is a valid write of nothing.
  EXPECT_EQ(file_write(channel, 0, nullptr, 3), rc::data_error);
  EXPECT_EQ(file_write(channel, 0, "", 0), 0);
  file_close(channel);
  EXPECT_EQ(file_write(channel, 0, "x", 1), 0xFFFF);  // closed
}

TEST_P(ChannelWriteModes, LargeWritesAndReadsBetweenThem) {
  std::string bytes;
  // The bytes run through all 256 values again and again, so a write that altered line ends or
  // stopped at a zero would be noticed.
  for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>(i));
  std::uint16_t channel = open("large.dat", static_cast<std::uint16_t>(file_mode::create | GetParam()));
  ASSERT_LT(channel, kFileChannelCount);
  EXPECT_EQ(file_write(channel, 0, bytes.data(), static_cast<std::uint16_t>(bytes.size())), 5000);
  EXPECT_EQ(read("large.dat"), bytes);
  // A read right after a write at a nearby position sees the new bytes, not stale ones.
  char buffer[16];
  ASSERT_EQ(file_read(channel, 100, 16, buffer, sizeof buffer), 16);
  EXPECT_EQ(std::string(buffer, 16), bytes.substr(100, 16));
  // The read above may have left bytes 100 to 115 in a buffer. Changing 104 to 107 inside that
  // range shows whether the next read still uses the old copy.
  EXPECT_EQ(file_write(channel, 104, "new!", 4), 4);
  ASSERT_EQ(file_read(channel, 100, 16, buffer, sizeof buffer), 16);
  bytes.replace(104, 4, "new!");
  EXPECT_EQ(std::string(buffer, 16), bytes.substr(100, 16));
  file_close(channel);
  EXPECT_EQ(read("large.dat"), bytes);
}

INSTANTIATE_TEST_SUITE_P(BufferedAndUnbuffered, ChannelWriteModes, ::testing::Values(std::uint16_t{0}, file_mode::unbuffered));

TEST_F(ChannelWrite, WriteValues) {
  std::uint16_t channel = open("value.dat", file_mode::create);
  ASSERT_LT(channel, kFileChannelCount);
  EXPECT_EQ(file_write_value(channel, kFileEnd, sv("hello")), 5);
  // An error value is not written: its code comes back and the file keeps just the first text.
  EXPECT_EQ(file_write_value(channel, kFileEnd, string_value_error(rc::out_of_memory)), rc::out_of_memory);
  file_close(channel);
  EXPECT_EQ(read("value.dat"), "hello");
}

TEST_F(ChannelWrite, SeekAndEnd) {
  write("seek.dat", "0123456789");
  std::uint16_t channel = open("seek.dat", file_mode::read_only);
  ASSERT_LT(channel, kFileChannelCount);
  EXPECT_EQ(file_seek(channel, 4), 0);
  EXPECT_EQ(file_tell(channel), 4u);
  EXPECT_EQ(file_at_end(channel), 0);
  // The end is reported from the position alone, with no read in between, unlike feof in C, which
  // needs a read that failed.
  EXPECT_EQ(file_seek(channel, 10), 0);
  EXPECT_EQ(file_at_end(channel), 1);
  EXPECT_EQ(file_seek(channel, 12), 0);  // beyond the size: allowed, and at the end
  EXPECT_EQ(file_at_end(channel), 1);
  file_close(channel);
  EXPECT_EQ(file_seek(channel, 0), rc::disk_io);
}

// These functions take a file name, so no channel has to be opened or closed here. Position 0
// overwrites the start and keeps the rest, kFileReplace drops the old content, and kFileEnd
// creates the file if needed.
TEST_F(ChannelWrite, WriteFileAndAppend) {
  name_ = win("LOG.TXT");
  EXPECT_EQ(write_file(sv(name_), kFileEnd, "one\r\n", 5), 5);
  EXPECT_EQ(write_file(sv(name_), kFileEnd, "two\r\n", 5), 5);
  EXPECT_EQ(read("LOG.TXT"), "one\r\ntwo\r\n");
  EXPECT_EQ(write_file(sv(name_), 0, "ONE", 3), 3);
  EXPECT_EQ(read("LOG.TXT"), "ONE\r\ntwo\r\n");
  EXPECT_EQ(write_file(sv(name_), kFileReplace, "new", 3), 3);
  EXPECT_EQ(read("LOG.TXT"), "new");
  // An empty write counts as a failure here and leaves the file alone, while append_to_file below
  // accepts an empty text with 0.
  EXPECT_EQ(write_file(sv(name_), kFileEnd, "x", 0), 0xFFFF);
  EXPECT_EQ(read("LOG.TXT"), "new");
  EXPECT_EQ(append_to_file(sv(name_), kFileEnd, sv("+more")), 0);
  EXPECT_EQ(read("LOG.TXT"), "new+more");
  EXPECT_EQ(append_to_file(sv(name_), kFileEnd, sv("")), 0);
  EXPECT_EQ(append_to_file(sv(name_), kFileEnd, string_value_error(rc::string_too_long)), rc::string_too_long);
  // The log's name is found without case, so no second file appears.
  name_ = win("log.txt");
  EXPECT_EQ(append_to_file(sv(name_), kFileEnd, sv("!")), 0);
  EXPECT_EQ(read("LOG.TXT"), "new+more!");
  EXPECT_FALSE(exists("log.txt"));
  name_ = win("nofolder\\x.txt");
  // A missing folder is not created; the append fails.
  EXPECT_EQ(append_to_file(sv(name_), kFileEnd, sv("x")), rc::file_io);
}

// On Linux, writing to /dev/full fails as if no space were left. The error must show in the write
// itself and not first when the channel is closed, or a caller would take the data as stored.
TEST_F(ChannelWrite, FullDiskGivesShortWrites) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::uint16_t channel = file_open(sv("/dev/full"), file_mode::read_write);
  ASSERT_LT(channel, kFileChannelCount);
  EXPECT_EQ(file_write(channel, kFileEnd, "data", 4), 0xFFFF);
  file_close(channel);
  EXPECT_EQ(append_to_file(sv("/dev/full"), kFileEnd, sv("record")), rc::file_io);
  // A failed append must not remove its target.
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(ChannelWrite, DeleteAndRename) {
  write("Old.dat", "old");
  write("Taken.dat", "taken");
  std::string old_name = win("OLD.DAT"), new_name = win("New.dat"), taken = win("taken.dat");
  // The target is compared without case too, so taken.dat collides with Taken.dat and both files
  // stay as they are.
  EXPECT_EQ(file_rename(sv(old_name), sv(taken)), -1);  // an existing name is kept
  EXPECT_EQ(read("Taken.dat"), "taken");
  EXPECT_EQ(file_rename(sv(old_name), sv(new_name)), 0);
  EXPECT_EQ(read("New.dat"), "old");
  EXPECT_FALSE(exists("Old.dat"));
  // The source has already been renamed, so this fails for want of a file to move.
  EXPECT_EQ(file_rename(sv(old_name), sv(new_name)), -1);
  EXPECT_EQ(file_delete(sv(new_name)), 0);
  EXPECT_FALSE(exists("New.dat"));
  EXPECT_EQ(file_delete(sv(new_name)), -1);
  EXPECT_EQ(file_delete(sv("")), -1);
  EXPECT_EQ(file_delete(string_value_error(rc::data_error)), -1);
}

}  // namespace
