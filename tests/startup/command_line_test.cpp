/*
 * Checks how a command line is normalised, stored and searched for options. command_line_set takes
 * either one text or an argument vector, and the lookups by number or by name then work on the
 * stored line until the next call replaces it. A missing option reads as an empty text, not as an
 * error. Values without quotes are turned into capitals when they are looked up, while the stored
 * line keeps its letters.
 */
#include "runtime/startup/command_line.h"

#include <string>

#include "env_fixture.h"

namespace {
class CommandLineTest : public EnvTest {
 protected:
  // Stores a command line as start-up does from a single text.
  ResultCode take(const std::string& line) { return command_line_set(kCommandLineText, sv(line), nullptr); }
};

// Blanks and tabs are cut at both ends, runs of blanks shrink to one, and a dash or double dash
// behind a blank becomes a slash. In prog ---x the first pass turns the blank and two dashes into
// a blank and a slash; the third dash then follows a slash, so the second pass leaves it.
TEST_F(CommandLineTest, NormaliseTrimsCollapsesAndTurnsDashes) {
  const struct {
    const char* line;
    const char* expected;
  } cases[] = {
      {"  \tC:\\TP\\TP.EXE   /A=1  \t", "C:\\TP\\TP.EXE /A=1"},
      {"prog --TRACE=257 -APNAME=xy", "prog /TRACE=257 /APNAME=xy"},
      {"prog     -x", "prog /x"},
      {"prog a-b", "prog a-b"},
      {"", ""},
      {"prog ---x", "prog /-x"},       // " --" first, then " -": one pass each
      {"prog \t-x", "prog \t-x"},     // only a blank before the dash counts
      {"-x prog", "-x prog"},          // nor at the very start
      {"a\t\tb", "a\t\tb"},           // only blanks are collapsed
  };
  for (const auto& c : cases) EXPECT_EQ(str(normalise_command_line(sv(c.line))), c.expected) << c.line;
}

// Entry 0, the program name, is left out and the others are joined with one blank. The last
// character of the result is dropped if its code is 13 or less.
TEST_F(CommandLineTest, JoinArgumentsFromEntryOne) {
  const char* three[] = {"prog", "A", "B"};
  EXPECT_EQ(str(join_arguments(3, three)), "A B");
  const char* carriage[] = {"prog", "A", "B\r"};
  EXPECT_EQ(str(join_arguments(3, carriage)), "A B");
  const char* line_feed[] = {"prog", "A", "B\n"};
  EXPECT_EQ(str(join_arguments(3, line_feed)), "A B");  // any code up to 13 is dropped
  const char* code14[] = {"prog", "A", "B\x0e"};
  EXPECT_EQ(str(join_arguments(3, code14)), "A B\x0e");
  const char* two[] = {"prog", "A", "B\r\r"};
  EXPECT_EQ(str(join_arguments(3, two)), "A B\r") << "only the last character";
  const char* only[] = {"prog"};
  EXPECT_EQ(str(join_arguments(1, only)), "");
  const char* holes[] = {"prog", nullptr, "C"};
  // A null entry counts as empty but keeps its separator, hence the leading blank.
  EXPECT_EQ(str(join_arguments(3, holes)), " C");
  // With a count in place of kCommandLineText the line is taken from the vector, and the text
  // argument may be empty.
  ASSERT_EQ(command_line_set(3, StringValue{}, three), 0);
  EXPECT_EQ(str(command_line()), "A B");
}

TEST_F(CommandLineTest, OptionNames) {
  // Option 1 has two spellings, parted by a semicolon; either one on the command line sets it.
  EXPECT_EQ(str(option_name(1)), "?;HELP");
  EXPECT_EQ(str(option_name(option::apname)), "APNAME");
  EXPECT_EQ(str(option_name(option::dpath)), "DPATH");
  EXPECT_EQ(str(option_name(option::trace)), "TRACE");
  EXPECT_EQ(str(option_name(option::passw)), "PASSW");
  EXPECT_EQ(str(option_name(0)), "");
  EXPECT_EQ(str(option_name(20)), "");
}

TEST_F(CommandLineTest, MinusApnameReadsInCapitals) {
  ASSERT_EQ(take("C:\\TP\\TALLYRA.EXE -APNAME=shop"), 0);
  EXPECT_EQ(str(command_line()), "C:\\TP\\TALLYRA.EXE /APNAME=shop");
  EXPECT_EQ(str(command_line_option(option::apname)), "SHOP");
}

// Bit one is added to whatever is given: 257 already has it, 16 becomes 17, and a missing option
// gives 1. Both = and : introduce the value.
TEST_F(CommandLineTest, TraceFlagsForceBitOne) {
  ASSERT_EQ(take("prog /TRACE=257"), 0);
  EXPECT_EQ(command_line_trace_flags(), 257);
  ASSERT_EQ(take("prog /TRACE:16"), 0);
  EXPECT_EQ(command_line_trace_flags(), 17);
  ASSERT_EQ(take("prog"), 0);
  EXPECT_EQ(command_line_trace_flags(), 1);
  EXPECT_EQ(work_stack_mark(), mark_);
}

// An option is looked up in capitals first and then in small letters, so /dpath is found by the
// second try.
TEST_F(CommandLineTest, SmallLetterNameIsFoundOnTheSecondLookup) {
  ASSERT_EQ(take("prog /dpath=..\\apps"), 0);
  EXPECT_EQ(str(command_line_option(option::dpath)), "..\\APPS");
  EXPECT_EQ(str(command_line_option_by_name(sv("DPATH"))), "..\\APPS");
  // A name starting with a small letter is retried in capitals.
  ASSERT_EQ(take("prog /MODE=r"), 0);
  EXPECT_EQ(str(command_line_option_by_name(sv("mode"))), "R");
  // Mixed case on the command line matches neither form.
  ASSERT_EQ(take("prog /Dpath=x"), 0);
  EXPECT_EQ(str(command_line_option(option::dpath)), "");
}

// Quotes protect a value twice: its letters are not turned into capitals, and a blank or colon
// inside does not end it. Both kinds of quotes are removed from the result.
TEST_F(CommandLineTest, QuotedValuesKeepTheirLetters) {
  ASSERT_EQ(take("prog /FILE:\"c:\\x y\\out.txt\" /USER='Ana' /MODE=r"), 0);
  EXPECT_EQ(str(command_line_option(option::file)), "c:\\x y\\out.txt");
  EXPECT_EQ(str(command_line_option(option::user)), "Ana");
  EXPECT_EQ(str(command_line_option(option::mode)), "R");
  EXPECT_EQ(str(command_line_option(option::index)), "");
}

// Help counts as asked for even without a value, so it reads YES, while an empty RUN stays empty.
// A value that is given, such as no, replaces the YES.
TEST_F(CommandLineTest, EmptyValueReadsYesOnlyForHelp) {
  ASSERT_EQ(take("prog /HELP: /RUN:"), 0);
  EXPECT_EQ(str(command_line_option(1)), "YES");
  EXPECT_EQ(str(command_line_option(option::run)), "");
  ASSERT_EQ(take("prog /?="), 0);
  EXPECT_EQ(str(command_line_option(1)), "YES");
  ASSERT_EQ(take("prog /?=no"), 0);
  EXPECT_EQ(str(command_line_option(1)), "NO");
  ASSERT_EQ(take("prog"), 0);
  EXPECT_EQ(str(command_line_option(1)), "");
  EXPECT_EQ(str(command_line_option(0)), "");
}

TEST_F(CommandLineTest, OptionPositionInAList) {
  ASSERT_EQ(take("prog /MODE=append"), 0);
  // Positions count from 1, and 0 means not found. The value is compared in capitals, so append
  // matches the second item.
  EXPECT_EQ(command_line_option_position(option::mode, sv("WRITE,APPEND,READ")), 2);
  EXPECT_EQ(command_line_option_position(option::mode, sv("WRITE,READ")), 0);
  // The list starts with an empty item, which the empty text of a missing option must not match.
  EXPECT_EQ(command_line_option_position(option::file, sv(",A")), 0);  // absent option
  EXPECT_EQ(work_stack_mark(), mark_);
}

TEST_F(CommandLineTest, UnclosedQuoteGives158Once) {
  EXPECT_EQ(take("prog /FILE:\"open /APNAME=X"), 158);
  EXPECT_EQ(error_code(), 158);
  EXPECT_EQ(error_origin(), 9);
  // The line is kept; the quote hides the options behind it.
  EXPECT_EQ(str(command_line()), "prog /FILE:\"open /APNAME=X");
  EXPECT_EQ(str(command_line_option(option::apname)), "");
  // Without a closing quote the value runs to the end of the line. It keeps the opening quote and
  // is read in capitals like an unquoted one.
  EXPECT_EQ(str(command_line_option(option::file)), "\"OPEN /APNAME=X");
  EXPECT_EQ(take("prog 'x"), 158);
  EXPECT_EQ(error_code(), 158);
}

TEST_F(CommandLineTest, OverLongCommandLineGives158) {
  // The 13 characters in front bring the line to 65013.
  std::string line = "prog /APNAME=" + std::string(65000, 'a');
  EXPECT_EQ(take(line), 158);  // does not fit the store
  EXPECT_EQ(error_code(), 156);  // the store's refusal was the first record
  std::string piece(40000, 'b');
  const char* vector[] = {"prog", piece.c_str(), piece.c_str()};
  // The first error stays on record, so the 156 has to be replaced before the next call can show
  // its own code.
  record_error(2, 0, 0, 0);
  // Two pieces of 40000 and the blank between them make 80001 characters, above the 16-bit limit
  // of 65535.
  EXPECT_EQ(command_line_set(3, StringValue{}, vector), 158);  // longer than a text
  EXPECT_EQ(error_code(), 158);
  EXPECT_EQ(work_stack_mark(), mark_);
}

// Whatever code the error value carries, the caller gets 158, and no line is stored.
TEST_F(CommandLineTest, ErrorTextGives158) {
  EXPECT_EQ(command_line_set(kCommandLineText, string_value_error(163), nullptr), 158);
  EXPECT_EQ(str(command_line()), "");
}

TEST_F(CommandLineTest, OverLongNameIsNotFound) {
  ASSERT_EQ(take("prog /APNAME=X"), 0);
  // The longest text a 16-bit length allows, which leaves no room to add a character to the name.
  // The lookup must answer with an empty text, as it does for an empty name or an error value.
  std::string name(65535, 'N');
  EXPECT_EQ(str(command_line_option_by_name(sv(name))), "");
  EXPECT_EQ(str(command_line_option_by_name(sv(""))), "");
  EXPECT_EQ(str(command_line_option_by_name(string_value_error(163))), "");
}
}  // namespace
