/*
 * Checks how numbered lines of a program file are matched to a block and where their text ends up.
 * A line format says how the block number is read and where the text begins. The lines of a block
 * are either joined into one option text and pushed on the option stack, or put one by one in an
 * environment queue. Each successful push needs its own drop, and files are also looked for in the
 * document folders.
 */
#include "runtime/mant/program_file.h"

#include "runtime/mant/option_stack.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/path_text.h"
#include "tests/mant/mant_fixture.h"

namespace {

class ProgramFileTest : public MantTest {};

TEST_F(ProgramFileTest, LineFormats) {
  // Formats 0 and 5 take the whole line as block 0. Format 4 reads two digits and starts the text
  // right after them, so "0200 STOCK=1" is block 2 with "00 STOCK=1". Format 6 reads five digits
  // and leaves them in the text.
  const struct {
    std::uint16_t format;
    const char* line;
    bool matches;
    std::uint16_t block;
    const char* text;
  } cases[] = {
      {0, "whole line", true, 0, "whole line"},
      {5, "whole line", true, 0, "whole line"},
      {1, "01 FD$='A'", true, 1, "FD$='A'"},
      {1, "12:x", true, 12, "x"},
      {1, " 3 x", true, 3, "x"},    // a blank in the number counts as 0
      {1, "  ", true, 0, ""},
      {1, "01", true, 1, ""},       // no text part
      {1, "x1 y", false, 0, ""},    // a letter is no digit
      {2, "[07 text]", true, 7, " text"},
      {2, "[07]", true, 7, ""},
      {3, "0012 abc", true, 12, "abc"},
      {4, "0200 STOCK=1", true, 2, "00 STOCK=1"},
      {6, "00042rest", true, 42, "00042rest"},
  };
  for (const auto& c : cases) {
    // A start value that no case expects, so a block number left unwritten fails the comparison.
    std::uint16_t block = 0xEEEE;
    StringValue text{nullptr, 0};
    bool matches = block_line_parts(sv(c.line), c.format, &block, &text);
    EXPECT_EQ(matches, c.matches) << c.format << " " << c.line;
    if (!matches || !c.matches) continue;
    EXPECT_EQ(block, c.block) << c.line;
    EXPECT_EQ(str(text), c.text) << c.line;
  }
  std::uint16_t block = 0;
  StringValue text;
  // An unknown format matches no line, even a well-formed one.
  EXPECT_FALSE(block_line_parts(sv("01 x"), 7, &block, &text));
}

// The result is the number of lines joined, with a colon between them; lines of other blocks are
// passed over.
TEST_F(ProgramFileTest, ParameterBlockJoinsItsLines) {
  write("PROG.PPN", "01 FD$='A$'\r\n02 OTHER$='x'\r\n01 MAXLIN%=5\r\n");
  EXPECT_EQ(load_parameter_block(sv("PROG.PPN"), kParameterBlockFormat, 1), 2);
  EXPECT_EQ(str(current_option_text()), "FD$='A$':MAXLIN%=5");
  EXPECT_EQ(load_parameter_block(sv("PROG.PPN"), kParameterBlockFormat, 2), 1);
  EXPECT_EQ(str(current_option_text()), "OTHER$='x'");
  EXPECT_EQ(option_stack_depth(), 2);
  // A block without lines pushes nothing; the variant with empty pushes an empty text.
  EXPECT_EQ(load_parameter_block(sv("PROG.PPN"), kParameterBlockFormat, 3), 0xFFFF);
  EXPECT_EQ(option_stack_depth(), 2);
  EXPECT_EQ(load_parameter_block_or_empty(sv("PROG.PPN"), kParameterBlockFormat, 3), 0);
  EXPECT_EQ(option_stack_depth(), 3);
  EXPECT_EQ(str(current_option_text()), "");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(drop_parameter_block(), 0);
  EXPECT_EQ(option_stack_depth(), 0);
  // Dropping from an empty stack is harmless and still returns 0.
  EXPECT_EQ(drop_parameter_block(), 0);
}

TEST_F(ProgramFileTest, EmptyLinesOfABlockKeepTheirPlace) {
  write("PROG.PPN", "01 A=1\n01 \n01 B=2\n");
  EXPECT_EQ(load_parameter_block(sv("PROG.PPN"), kParameterBlockFormat, 1), 3);
  // The line "01 " has an empty text but is counted and joined, which leaves two colons in a row.
  EXPECT_EQ(str(current_option_text()), "A=1::B=2");
  drop_parameter_block();
}

TEST_F(ProgramFileTest, MissingFileGivesNothing) {
  EXPECT_EQ(load_parameter_block(sv("NONE.PPN"), 1, 1), 0xFFFF);
  EXPECT_EQ(load_block_lines(sv("NONE.PPN"), 1, 1, env::fileln), 0xFFFF);
  // Even a missing file pushes an empty text here, so a drop is still due.
  EXPECT_EQ(load_parameter_block_or_empty(sv("NONE.PPN"), 1, 1), 0);
  EXPECT_EQ(option_stack_depth(), 1);
  drop_parameter_block();
}

TEST_F(ProgramFileTest, BlockLinesGoToTheQueue) {
  // Block 2 takes the first and third lines in file order; 0301 belongs to block 3.
  write("TPRELUP.DAT", "0200 STOCK=1\n0301 X=2\n0201 SOLD=3\n");
  EXPECT_EQ(load_block_lines(sv("TPRELUP.DAT"), 4, 2, env::fileln), 2);
  ASSERT_EQ(env_count(env::fileln), 2);
  EXPECT_EQ(str(env_top(env::fileln)), "00 STOCK=1");
  env_pop(env::fileln);
  EXPECT_EQ(str(env_top(env::fileln)), "01 SOLD=3");
  env_pop(env::fileln);
}

TEST_F(ProgramFileTest, FilesAreFoundInTheDocumentFolders) {
  write("apps/TPMAIN.PPN", "01 WINNAME$='Till'\n");
  // The folders are separated by commas, and one that does not exist does not stop the search.
  std::string folders = "nowhere," + folder_ + "/apps";
  ASSERT_EQ(env_write(env::settings, env::docpath, sv(folders)), 0);
  EXPECT_EQ(load_parameter_block(sv("TPMAIN.PPN"), 1, 1), 1);
  EXPECT_EQ(str(current_option_text()), "WINNAME$='Till'");
  drop_parameter_block();
  std::string name = shown([] { return program_file_name(sv("TPMAIN"), file_type::program); });
  EXPECT_NE(name.find("TPMAIN.PPN"), std::string::npos);
  EXPECT_NE(name.find("apps"), std::string::npos);
  // A file found nowhere gives just its name with the extension of its type.
  EXPECT_EQ(shown([] { return program_file_name(sv("OTHER"), file_type::screen); }), "OTHER.PAN");
  // A name with a folder part is not looked for elsewhere.
  EXPECT_EQ(load_parameter_block(sv("sub\\TPMAIN.PPN"), 1, 1), 0xFFFF);
}

}  // namespace
