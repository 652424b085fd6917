// Hostile input for program files: mutated block files read in every line format, parameter
// blocks pushed and popped on the option stack, and mutated font files. Every case must end with a
// line count, 0xFFFF or a result code, the option stack as deep as before, the work stack at its
// mark and no pool block behind. Fixed seeds keep every run the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/data/program_params.h"
#include "runtime/mant/font_file.h"
#include "runtime/mant/option_stack.h"
#include "runtime/mant/program_file.h"
#include "runtime/startup/environment_store.h"
#include "tests/mant/mant_fixture.h"
#include "tests/support/mutation.h"

namespace {

// The generator is taken by reference, so each call continues the test's one random sequence.
// Adding or removing a draw anywhere changes all the cases after it.
std::string mutate(std::mt19937& rng, const std::string& text, const std::vector<std::string>& seeds) {
  static const MutationRecipe recipe{"0123456789 ;:=$%'\"\r\n\tABZ", 5, 4, 24};
  return mutate_text(rng, text, recipe, seeds);
}

class HostileProgramFiles : public MantTest {
 protected:
  void SetUp() override {
    MantTest::SetUp();
    reset_screen_fonts();
  }
  // A failed ASSERT leaves the test in the middle of a case, possibly with fonts or parameter
  // blocks still pushed. Both stacks are emptied here so that the next test starts level.
  void TearDown() override {
    reset_screen_fonts();
    while (option_stack_depth()) drop_parameter_block();
    MantTest::TearDown();
  }
};

// Callback of read_block_lines: the context is the caller's counter, which grows by 1 for a text
// of even length and by 2 for an odd one. It accepts each line by returning true.
bool count_lines(StringValue text, void* context) {
  *static_cast<std::uint32_t*>(context) += 1u + text.length % 2;
  return true;
}

// Lines have 0 to 11 characters, about two in three drawn from digits and the space so that block
// numbers turn up often, the rest being any byte. Formats run from 0 to 8.
TEST_F(HostileProgramFiles, BlockLinePartsOfRandomLines) {
  std::mt19937 rng(1);
  for (int i = 0; i < 5000; ++i) {
    std::string line(rng() % 12, ' ');
    for (char& c : line) c = (rng() % 3) ? "0123456789 "[rng() % 11] : static_cast<char>(rng());
    const StringValue value{line.data(), static_cast<std::uint16_t>(line.size())};
    std::uint16_t block = 0;
    StringValue text{};
    if (block_line_parts(value, static_cast<std::uint16_t>(rng() % 9), &block, &text)) {
      // The text found must be a view into the line itself: it may not start before the line or
      // end after it.
      ASSERT_GE(text.pointer, value.pointer) << i;
      ASSERT_LE(text.pointer + text.length, value.pointer + value.length) << i;
    }
  }
}

// The same file goes through three readers in turn: the line callback, the environment group 37
// and the parameter block loaders. Each must bring the work stack back to its mark before the next
// one starts.
TEST_F(HostileProgramFiles, MutatedBlockFilesAreReadInEveryFormat) {
  std::mt19937 rng(2);
  const std::vector<std::string> seeds = {"01 FD$='A$'\r\n", "02 OTHER$='x'\r\n", "01 MAXLIN%=5\r\n", "01 \r\n",
                                          "0200 STOCK=1\n", "00301 X=2\n", "99999 Y\n", "\n", "01", "1",
                                          "ab c\r\n", "01 A$=\"" + std::string(300, 'q') + "\"\r\n"};
  for (int i = 0; i < 500; ++i) {
    std::string file;
    const int count = 1 + static_cast<int>(rng() % 10);
    for (int l = 0; l < count; ++l) file += seeds[rng() % seeds.size()];
    file = mutate(rng, file, seeds);
    // The 70000 characters exceed 65535, the largest length that fits the 16 bits of a text.
    if (rng() % 50 == 0) file += std::string(70000, '1');  // one line longer than a text can be
    if (rng() % 20 == 0) {
      file.resize(rng() % 3000);
      for (char& c : file) c = static_cast<char>(rng());  // no text at all
    }
    if (rng() % 50 == 0) {
      // Each line carries 28 characters of text, so 3000 of them make 84000, again more than
      // 65535.
      for (int l = 0; l < 3000; ++l) file += "01 FILL$='" + std::string(20, 'f') + "'\r\n";  // a block too big to join
    }
    write("PROG.PPN", file);
    SCOPED_TRACE(i);
    const StackMark mark = work_stack_mark();
    const std::uint16_t format = static_cast<std::uint16_t>(rng() % 8);
    // One case in four asks for any 16-bit block number, the others for 0 to 3, close to the
    // blocks 01 and 02 of the seeds.
    const std::uint16_t block = static_cast<std::uint16_t>(rng() % 4 == 0 ? rng() : rng() % 4);
    std::uint32_t seen = 0;
    read_block_lines(sv("PROG.PPN"), format, block, count_lines, &seen);
    ASSERT_EQ(work_stack_mark(), mark);
    const std::uint16_t queued_before = env_count(37);
    const std::uint16_t queued = load_block_lines(sv("PROG.PPN"), format, block, 37);
    ASSERT_EQ(work_stack_mark(), mark);
    if (queued != 0xFFFF) {
      // The count returned is an upper limit: the group may grow by fewer entries than that, but
      // not by more.
      ASSERT_LE(env_count(37), queued_before + queued);
    }
    // The group is emptied after failed loads too, so entries do not pile up from case to case.
    env_pop_to(37, 0);
    const std::uint16_t depth = option_stack_depth();
    const std::uint16_t lines = rng() % 2 ? load_parameter_block(sv("PROG.PPN"), format, block)
                                          : load_parameter_block_or_empty(sv("PROG.PPN"), format, block);
    ASSERT_EQ(work_stack_mark(), mark);
    current_option_text();
    // A load either pushes exactly one block, which is dropped again here, or pushes none. In the
    // second case the return value has to be 0xFFFF, 0 or a code from 128 up, so a small line
    // count without a block fails the test.
    if (option_stack_depth() > depth) {
      ASSERT_EQ(option_stack_depth(), depth + 1);
      ASSERT_EQ(drop_parameter_block(), 0);
    } else {
      ASSERT_TRUE(lines == 0xFFFF || lines == 0 || lines >= 128) << lines;
    }
    ASSERT_EQ(option_stack_depth(), depth);
    work_stack_release(mark);
    record_error(2, 0, 0, 0);
  }
}

// Pushes a mutated option text as a parameter block and asks for parameters by number, item and
// name. The returned values are not compared: the case passes when the calls return and both
// stacks end level.
TEST_F(HostileProgramFiles, ParametersOfMutatedOptionTexts) {
  std::mt19937 rng(4);
  const std::vector<std::string> seeds = {"FD$='A$'", "MAXLIN%=5", "WINNAME$='Till'", "BOUNDS$=1,2,3", ":", "=",
                                          "B.FD$='x'", "WIDTHS$=" + std::string(200, ','), "MODE%=", "'", "\""};
  for (int i = 0; i < 1500; ++i) {
    std::string options;
    const int count = 1 + static_cast<int>(rng() % 5);
    for (int l = 0; l < count; ++l) options += seeds[rng() % seeds.size()] + ":";
    options = mutate(rng, options, seeds);
    SCOPED_TRACE(i);
    const StackMark mark = work_stack_mark();
    const StringValue text{options.data(), static_cast<std::uint16_t>(options.size())};
    ASSERT_EQ(push_option_text(text), 0);
    // Steps of 1 to 7 visit different parameter numbers in each case.
    for (std::uint16_t number = 0; number <= 110; number += static_cast<std::uint16_t>(1 + rng() % 7)) {
      // Three times in four the item is -1 to 2, otherwise any 16-bit value. For -1 the unsigned
      // subtraction 0 - 1 wraps around, and the cast turns it back into -1.
      const std::int16_t item = static_cast<std::int16_t>(rng() % 4 == 0 ? static_cast<std::int16_t>(rng()) : rng() % 4 - 1);
      parameter_value(number, item, text);
      current_parameter(number, item);
      parameter_int(number, item);
      parameter_name(number);
      work_stack_release(mark);
    }
    parameter_number(text);
    ASSERT_EQ(drop_parameter_block(), 0);
    ASSERT_EQ(work_stack_release(mark), mark);
    record_error(2, 0, 0, 0);
  }
}

TEST_F(HostileProgramFiles, MutatedFontFilesGiveAFontOrNothing) {
  std::mt19937 rng(3);
  const std::vector<std::string> seeds = {"18;9;BOLD;Courier New\r\n", "14;7;;Liberation Mono\n", ";;;\n",
                                          "-5;99999999999;x;" + std::string(40, 'F') + "\n", "0;0;0;0\n",
                                          "12;6;BOLD;  \n", ":;:\n"};
  for (int i = 0; i < 600; ++i) {
    std::string file = mutate(rng, seeds[rng() % seeds.size()], seeds);
    write("QZFONT.PPN", file);
    SCOPED_TRACE(i);
    const StackMark mark = work_stack_mark();
    const std::uint16_t fonts = screen_font_depth();
    const ResultCode code = load_font_file();
    ASSERT_TRUE(code <= 185 || code == 0xFFFF) << code;
    ASSERT_EQ(work_stack_mark(), mark);
    // One load may add at most one font, however many descriptions the file holds.
    ASSERT_LE(screen_font_depth(), fonts + 1);
    ASSERT_EQ(option_stack_depth(), 0);
    // The parser also gets the raw file, line ends included, without the loader in between.
    const FontSpec font = parse_font_description(StringValue{file.data(), static_cast<std::uint16_t>(file.size())});
    // The face must keep its terminator inside the array, whatever the length of the name in the
    // file.
    ASSERT_LT(std::char_traits<char>::length(font.face), sizeof font.face);
    // Fonts pile up from one case to the next, so loads run at different stack depths until this
    // reset.
    if (screen_font_depth() > 20) reset_screen_fonts();
    work_stack_release(mark);
    record_error(2, 0, 0, 0);
  }
}

}  // namespace
