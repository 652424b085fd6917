/*
 * Points _INHND at an open file channel and reads it line by line with read_input_line, which must
 * give an empty text when the value is 0, at the end of the file, after closing and for 77.
 */
#include "runtime/expr/input_line.h"
#include "tests/startup/channel_fixture.h"

namespace {

using InputLine = ChannelTest;

TEST_F(InputLine, InputLinesFromTheChannelInInhnd) {
  write("input.txt", "one\ntwo\n");
  std::uint16_t channel = open("input.txt", file_mode::read_only);
  ASSERT_LT(channel, kFileChannelCount);
  EXPECT_EQ(str(read_input_line()), "");  // _INHND is 0
  state_word_set(sysvar::in_hnd, static_cast<std::int16_t>(channel));
  EXPECT_EQ(str(read_input_line()), "one");
  EXPECT_EQ(str(read_input_line()), "two");
  EXPECT_EQ(str(read_input_line()), "");  // at its end
  work_stack_release(0);
  file_close(channel);
  EXPECT_EQ(str(read_input_line()), "");  // closed channel
  state_word_set(sysvar::in_hnd, 77);
  EXPECT_EQ(str(read_input_line()), "");
}

}  // namespace
