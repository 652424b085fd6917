// Hostile input at start-up: random and mutated command lines and language files. Every case must
// give a result code, leave the work stack at its mark and no pool block behind; a language file
// that cannot be read keeps the built-in catalogue. Fixed seeds keep every run the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/startup/about_help.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/language_file.h"
#include "runtime/startup/message_catalogue.h"
#include "tests/startup/message_fixture.h"
#include "tests/support/mutation.h"

namespace {

// The alphabet favours characters the parsers react to, such as digits, slashes, quotes,
// separators and line ends. Mutated inputs so reach the parsing branches more often than random
// bytes would.
std::string mutate(std::mt19937& rng, const std::string& text, const std::vector<std::string>& seeds) {
  static const MutationRecipe recipe{"0123456789 /-=:\"'\\;,.?\r\n\tAPNAMEtrace", 4, 4, 16};
  return mutate_text(rng, text, recipe, seeds);
}

class HostileStartup : public MessageTest {
 protected:
  // Set in the constructor because GoogleTest runs it before SetUp, so the flag is in place for
  // the whole test.
  HostileStartup() { check_stack_ = true; }
};

TEST_F(HostileStartup, RandomCommandLinesGiveACode) {
  std::mt19937 rng(158);
  const std::vector<std::string> seeds = {"prog /APNAME=shop", " --TRACE=257", " -DPATH=\"C:\\a b\"", " /?",
                                          " /HELP", " /SCRWID:800 /SCRHIG:600", " \"unclosed", " '",
                                          " /RUN=x,y,z", " /MODE=", " /=", " //", " /PASSW=\"a\"\"b\""};
  for (int i = 0; i < 1500; ++i) {
    std::string line = mutate(rng, seeds[rng() % seeds.size()], seeds);
    // About one line in a hundred gets 60,000 to 65,534 extra bytes, close to the 16-bit length
    // limit.
    if (rng() % 100 == 0) line = std::string(60000 + rng() % 5535, 'x') + line;
    SCOPED_TRACE(i);
    const StackMark mark = work_stack_mark();
    // The view refers to the bytes of line, which must stay unchanged while text is in use. The
    // length is capped before the cast: 65,542 bytes would otherwise wrap to a length of 6.
    const StringValue text{line.data(), static_cast<std::uint16_t>(std::min<std::size_t>(line.size(), 0xFFFF))};
    ASSERT_TRUE(hostile_valid_code(command_line_set(kCommandLineText, text, nullptr)));
    ASSERT_EQ(work_stack_mark(), mark);
    // These lookups have no expected result; they only have to cope with options that may not
    // exist. The list "A,B,,C" adds an empty item between two separators.
    for (std::uint16_t n = 0; n <= 20; ++n) {
      command_line_option(n);
      command_line_option_position(n, sv("A,B,,C"));
    }
    command_line_option_by_name(sv(seeds[rng() % seeds.size()]));
    command_line_option_by_name(sv(""));
    command_line_trace_flags();
    normalise_command_line(text);
    // The lookups may leave their results on the work stack, so the balance is checked straight
    // after command_line_set and the rest is dropped here.
    work_stack_release(mark);
    record_error(2, 0, 0, 0);
  }
}

TEST_F(HostileStartup, RandomArgumentVectorsGiveACode) {
  std::mt19937 rng(159);
  for (int i = 0; i < 500; ++i) {
    std::vector<std::string> args(1 + rng() % 6);
    for (std::string& a : args) {
      a.resize(rng() % (rng() % 10 == 0 ? 30000 : 20));
      // Bytes run from 1 to 255. A zero would end the C string early and hide the rest of the
      // argument.
      for (char& c : a) c = static_cast<char>(1 + rng() % 255);
    }
    std::vector<const char*> pointers;
    // The pointers are taken only after all arguments have their final content, since changing a
    // string can move its bytes. About one in ten is null.
    for (const std::string& a : args) pointers.push_back(rng() % 10 ? a.c_str() : nullptr);
    SCOPED_TRACE(i);
    const StackMark mark = work_stack_mark();
    // Here the first argument is a real count, 1 to 6, and the text is empty, the reverse of the
    // call with kCommandLineText.
    ASSERT_TRUE(hostile_valid_code(command_line_set(static_cast<std::uint16_t>(pointers.size()), StringValue{}, pointers.data())));
    ASSERT_EQ(work_stack_mark(), mark);
    command_line_option(option::apname);
    work_stack_release(mark);
    record_error(2, 0, 0, 0);
  }
}

TEST_F(HostileStartup, MutatedLanguageFilesLoadOrKeepTheCatalogue) {
  std::mt19937 rng(9);
  const std::vector<std::string> seeds = {"0010 Diez\r\n", "0012 Info\\nmessage\r\n", "9999 Last\r\n",
                                          "0000 Zero\r\n", "0011\r\n", "abcd x\r\n", "\r\n", "0013 \\",
                                          "65535 Big\r\n", "-001 neg\r\n", "0014 tab\tx\n"};
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
  for (int i = 0; i < 400; ++i) {
    std::string file;
    const int count = 1 + static_cast<int>(rng() % 8);
    for (int l = 0; l < count; ++l) file += seeds[rng() % seeds.size()];
    file = mutate(rng, file, seeds);
    if (rng() % 40 == 0) {
      for (int l = 0; l < 300; ++l) file += "0001 x\r\n";  // more lines than the table holds
    }
    write("QZ_LANG_ES.MSJ", file);
    // Forgets the previous round's outcome, so that the load below reads the file just written
    // instead of keeping the earlier state.
    language_file_reset();
    SCOPED_TRACE(i);
    const StackMark mark = work_stack_mark();
    const std::uint16_t state = load_language_file();
    // A damaged file may load or fail, but the load must end in one of these two states.
    ASSERT_TRUE(state == language_state::failed || state == language_state::loaded) << state;
    ASSERT_EQ(work_stack_mark(), mark);
    // The numbers sit around likely edges: zero, values on both sides of 255, and the largest
    // 16-bit number. Many of them have no text in the file, so the lookup has to cope with a miss.
    for (std::uint16_t n : {0, 1, 9, 10, 11, 12, 13, 100, 255, 256, 9999, 65535}) language_loaded_text(n);
    for (const char* number : {"0010", "0012", "0019", "0117", "9999", "x"}) message_text(sv(number));
    work_stack_release(mark);
    record_error(2, 0, 0, 0);
  }
  // Leaves no text of the last mutated file behind for the tests that follow.
  language_file_reset();
}

// A work stack large enough for the pieces of a format longer than 32,767 bytes.
class HostileStartupLargeStack : public HostileStartup {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which creates the pool from this configuration.
    pool_configure(1024, 0xFFFF);
    HostileStartup::SetUp();
  }
  void TearDown() override {
    // The pool in use is taken down first; only then does the configuration change back.
    HostileStartup::TearDown();
    pool_configure(128, 0xFFFF);  // the pool's default for the tests that follow
  }
};

TEST_F(HostileStartupLargeStack, LongFormatsKeepTheirTextPastEveryArgument) {
  // A format from a language file may be longer than 32,767 bytes; the text after an argument stays.
  const StringValue arguments[2] = {sv("ONE"), sv("TWO")};
  // 33,000 bytes put both arguments past 32,767, where an offset held as a signed 16-bit number
  // would turn negative. The text between and behind the arguments has to survive, and "%%"
  // becomes a single percent sign.
  const std::string head(33000, 'h');
  const std::string format = head + "%s" + "tail%s!%%";
  const StackMark mark = work_stack_mark();
  EXPECT_EQ(str(format_text_arguments(sv(format), arguments, 2)), head + "ONEtailTWO!%");
  work_stack_release(mark);
}

TEST_F(HostileStartup, RandomFormatsAndHelpFilesGiveATextOrACode) {
  std::mt19937 rng(76);
  const std::vector<std::string> seeds = {"%s", "%%", "%", "%d", "%n", "%999s", "text ", "01 Caption\r\n",
                                          "01 line\r\n", "1 x\r\n", "0101 long page\r\n", "  \r\n", "01\r\n"};
  // One ordinary text, one that starts with a zero byte, and one error value, so the formatter
  // meets each kind of argument.
  const StringValue arguments[3] = {sv("a"), sv(std::string_view("\0b", 2)), string_value_error(rc::no_data)};
  for (int i = 0; i < 1500; ++i) {
    std::string format = mutate(rng, seeds[rng() % seeds.size()], seeds);
    if (rng() % 100 == 0) format = std::string(33000 + rng() % 30000, '%') + format;
    // The length is passed as 16 bits, so a longer format is cut here before the cast could wrap
    // it.
    if (format.size() > 65535) format.resize(65535);
    SCOPED_TRACE(i);
    const StackMark mark = work_stack_mark();
    // The count runs from 0 to 3 whatever the format asks for, so a format can have more
    // placeholders than arguments.
    format_text_arguments(StringValue{format.data(), static_cast<std::uint16_t>(format.size())}, arguments,
                          static_cast<std::uint16_t>(rng() % 4));
    ASSERT_EQ(work_stack_release(mark), mark);
    if (i % 5 == 0) {
      write("TPHELP.HLP", format);
      StringValue caption{}, text{};
      // Two times in three page 1 is asked for, which the seeds can contain; otherwise the page
      // number is random.
      const ResultCode code = help_page_read(sv(os("TPHELP.HLP")), static_cast<std::uint16_t>(rng() % 3 ? 1 : rng()),
                                             &caption, &text);
      ASSERT_TRUE(hostile_valid_code(code)) << code;
      work_stack_release(mark);
      // Empties the fileln group, so that names left by the reads cannot pile up over the 300
      // rounds that use a help file.
      env_pop_to(env::fileln, 0);
    }
    record_error(2, 0, 0, 0);
  }
}

}  // namespace
