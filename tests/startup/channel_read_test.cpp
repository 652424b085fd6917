/*
 * Checks reading through a channel by lines, by blocks at a position and as values on the work
 * stack, and reading a file by name in part or joined. For file_read, 0xFFFF means that nothing
 * could be read, while 0 is a valid length such as that of an empty line. Functions that return a
 * text leave it on the work stack, so the tests release back to a mark before they end.
 */
#include <string>
#include <vector>

#include "tests/startup/channel_fixture.h"

namespace {

using ChannelRead = ChannelTest;

// Every line of a file through file_read in line mode, until 0xFFFF.
std::vector<std::string> lines_of(std::uint16_t channel, std::uint16_t size = 256) {
  std::vector<std::string> lines;
  std::vector<char> buffer(size);
  // The bound turns a read that makes no progress into a failed comparison instead of a test that
  // hangs.
  for (int guard = 0; guard < 10000; ++guard) {
    std::uint16_t n = file_read(channel, kFileCurrent, kFileLineMode, buffer.data(), size);
    if (n == 0xFFFF) break;
    // The text is built from the returned length, so it does not depend on a closing zero in the
    // buffer.
    lines.emplace_back(buffer.data(), n);
  }
  return lines;
}

// CR, LF and CR LF each end a line and may be mixed in one file. A terminator at the end of the
// file adds no further empty line, and a last line without one still counts.
TEST_F(ChannelRead, LineTerminators) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // In the case \r\r\n the first CR stands alone and ends one empty line; the second belongs to
  // the LF and ends another.
  const Case cases[] = {
      {"A\r\nB\rC\nD", {"A", "B", "C", "D"}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"last line without end", {"last line without end"}},
      {"A\r\n\x1A", {"A"}},            // the old end-of-file mark after the last line
      {"A\r\nB\x1A", {"A", "B\x1A"}},  // inside a line it is data
      {"\n\n", {"", ""}},
      {"\r\r\n", {"", ""}},
      {"", {}},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string name = "lines" + std::to_string(i++) + ".txt";
    write(name, c.bytes);
    std::uint16_t channel = open(name, file_mode::read_only);
    ASSERT_LT(channel, kFileChannelCount);
    EXPECT_EQ(lines_of(channel), c.lines) << name;
    file_close(channel);
  }
}

TEST_F(ChannelRead, LinesAcrossReadPieces) {
  // Lines around the 512-byte piece size, a CR LF split between two pieces.
  std::string first(511, 'x');
  std::string second(600, 'y');
  // The first line fills bytes 0 to 510, so its CR is byte 511, the last of the first piece, and
  // its LF is byte 512, the first of the next. The second line is longer than a whole piece.
  write("long.txt", first + "\r\n" + second + "\r\nend");
  std::uint16_t channel = open("long.txt", file_mode::read_only);
  ASSERT_LT(channel, kFileChannelCount);
  EXPECT_EQ(lines_of(channel, 2048), (std::vector<std::string>{first, second, "end"}));
  file_close(channel);
}

// With room for 5, the 8 characters arrive as 5 and 3. The returned length alone does not tell a
// part from a complete line.
TEST_F(ChannelRead, LongerLineThanBufferComesInParts) {
  write("wide.txt", "abcdefgh\r\nz");
  std::uint16_t channel = open("wide.txt", file_mode::read_only);
  ASSERT_LT(channel, kFileChannelCount);
  EXPECT_EQ(lines_of(channel, 5), (std::vector<std::string>{"abcde", "fgh", "z"}));
  file_close(channel);
}

// Conversion is decided line by line: a line that is valid UTF-8 is converted, another keeps its
// bytes. The last line fails because \xF1 would have to start a longer sequence that does not
// follow.
TEST_F(ChannelRead, Utf8LinesBecomeWindows1252) {
  write("utf8.txt",
        "Espa\xC3\xB1" "a\r\n"          // UTF-8 ñ
        "Espa\xF1" "a\r\n"              // already Windows-1252: unchanged
        "\xE2\x82\xAC 5\r\n"            // €
        "a\xE2\x86\x92" "b\r\n"         // → has no Windows-1252 form
        "plain\r\n"
        "\xC3\xB1\xF1\n");              // mixed: not valid UTF-8, unchanged
  std::uint16_t channel = open("utf8.txt", file_mode::read_only);
  ASSERT_LT(channel, kFileChannelCount);
  // The literals are split before the letter a because it is a hex digit and would be taken into
  // the escape.
  EXPECT_EQ(lines_of(channel), (std::vector<std::string>{"Espa\xF1" "a", "Espa\xF1" "a", "\x80 5", "a?b", "plain",
                                                         "\xC3\xB1\xF1"}));
  file_close(channel);
}

TEST_F(ChannelRead, BlocksAtPositions) {
  std::string bytes;
  for (int i = 0; i < 1500; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  write("block.dat", bytes);
  std::uint16_t channel = open("block.dat", file_mode::read_only);
  ASSERT_LT(channel, kFileChannelCount);
  char buffer[1500];
  EXPECT_EQ(file_read(channel, 0, 1200, buffer, sizeof buffer), 1200);
  EXPECT_EQ(std::string(buffer, 1200), bytes.substr(0, 1200));
  EXPECT_EQ(file_tell(channel), 1200u);
  // From 1200 on, just 300 of the 1500 bytes remain, so the read is short and not an error. The
  // next read has nothing left and gives 0xFFFF.
  EXPECT_EQ(file_read(channel, kFileCurrent, 1000, buffer, sizeof buffer), 300);  // the file ends
  EXPECT_EQ(file_at_end(channel), 1);
  EXPECT_EQ(file_read(channel, kFileCurrent, 10, buffer, sizeof buffer), 0xFFFF);
  EXPECT_EQ(file_read(channel, 100, 10, buffer, 4), 4);  // never beyond the buffer
  EXPECT_EQ(std::string(buffer, 4), bytes.substr(100, 4));
  // Reading at an earlier position clears the end state.
  EXPECT_EQ(file_at_end(channel), 0);
  EXPECT_EQ(file_read(channel, 5000, 10, buffer, sizeof buffer), 0xFFFF);
  EXPECT_EQ(file_read(channel, 0, 10, nullptr, 10), 0xFFFF);
  // A count of 0 succeeds with 0, whereas line mode without buffer space must fail, since 0 would
  // mean an empty line.
  EXPECT_EQ(file_read(channel, 0, 0, buffer, 10), 0);
  EXPECT_EQ(file_read(channel, 0, kFileLineMode, buffer, 0), 0xFFFF);
  file_close(channel);
  EXPECT_EQ(file_read(channel, 0, 10, buffer, sizeof buffer), 0xFFFF);  // closed channel
}

TEST_F(ChannelRead, LineValuesOnTheWorkStack) {
  write("values.txt", "first\r\nsecond");
  std::uint16_t channel = open("values.txt", file_mode::read_only);
  ASSERT_LT(channel, kFileChannelCount);
  StackMark mark = work_stack_mark();
  StringValue one = file_read_line_value(channel);
  StringValue two = file_read_line_value(channel);
  EXPECT_EQ(str(one), "first");
  EXPECT_EQ(str(two), "second");
  // Each value takes one entry and the first is still intact after the second read. The error
  // value at the end of the file takes none.
  EXPECT_EQ(work_stack_mark(), mark + 2);
  StringValue end = file_read_line_value(channel);
  EXPECT_EQ(end.pointer, nullptr);
  EXPECT_EQ(end.length, rc::disk_io);
  EXPECT_EQ(work_stack_mark(), mark + 2);
  work_stack_release(mark);
  file_close(channel);
}

TEST_F(ChannelRead, FileParts) {
  write("ten.dat", "0123456789");
  name_ = win("TEN.DAT");
  struct Case {
    FilePosition position;
    std::int32_t count;
    std::string expected;
  };
  // A count of -1 reads to the end. An explicit range must fit the file: 7 plus 3 reaches byte 10
  // and works, 7 plus 4 would pass it and fails instead of being shortened. Starting exactly at
  // the end gives an empty text.
  const Case cases[] = {
      {4, -1, "456789"}, {0, -1, "0123456789"}, {0, 3, "012"}, {7, 3, "789"},
      {7, 4, "<error 65535>"}, {3, 0, ""}, {10, -1, ""}, {20, 1, "<error 65535>"},
  };
  for (const auto& c : cases) {
    StackMark mark = work_stack_mark();
    EXPECT_EQ(str(read_file_part(sv(name_), c.position, c.count)), c.expected) << c.position << "," << c.count;
    work_stack_release(mark);
  }
  name_ = win("missing.dat");
  EXPECT_EQ(str(read_file_part(sv(name_), 0, -1)), "<error 65535>");
  EXPECT_FALSE(exists("missing.dat"));
  EXPECT_EQ(work_stack_mark(), 0);
}

TEST_F(ChannelRead, FilePartTooBigForTheWorkStack) {
  write("big.dat", std::string(60000, 'b'));
  name_ = win("big.dat");
  // Fill the work stack until less than the file's size is free.
  while (work_stack_available() >= 60000) ASSERT_EQ(work_stack_alloc(30000, 0), 0);
  // The file itself could be read; the lack of stack space is what makes this fail.
  StringValue part = read_file_part(sv(name_), 0, -1);
  EXPECT_EQ(part.pointer, nullptr);
  EXPECT_EQ(part.length, rc::out_of_memory);
  // The stack is emptied first, so that the next failure comes from the file's 70000 bytes, more
  // than a 16-bit length can hold.
  work_stack_release(0);
  write("huge.dat", std::string(70000, 'h'));
  name_ = win("huge.dat");
  EXPECT_EQ(str(read_file_part(sv(name_), 0, -1)), "<error 145>");
}

// Each LF or CR LF is replaced by the separator, also the last one, which leaves a closing
// semicolon. Unlike in line mode, a lone CR is not a line end here and stays in the text.
TEST_F(ChannelRead, JoinedFiles) {
  write("config.dat", "A=1\r\nB$=\"Espa\xC3\xB1" "a\"\nC=3\rD=4\r\n");
  name_ = win("CONFIG.DAT");
  StringValue joined = read_file_joined(sv(name_), sv(";"));
  EXPECT_EQ(str(joined), "A=1;B$=\"Espa\xF1" "a\";C=3\rD=4;");
  work_stack_release(0);
  EXPECT_EQ(str(read_file_joined(sv(name_), sv(""))), "A=1B$=\"Espa\xF1" "a\"C=3\rD=4");
  work_stack_release(0);
  name_ = win("none.dat");
  EXPECT_EQ(str(read_file_joined(sv(name_), sv(";"))), "<error 65535>");
  EXPECT_EQ(work_stack_mark(), 0);
}

}  // namespace
