// tallyra-tool as a new user meets it: output that cannot be written, the usage texts, the
// options that take a value, and the errors of one eval call kept apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/small_disk.h"
#include "tests/tools/tool_app.h"

namespace {

// Checks what the tool returns and says when its output cannot be written, when the command line
// is wrong or asks for help, and when one eval call gets several expressions. Tests that need the
// application folder go through the fixture's tool method, while those on help and usage call
// run_tool directly. A last argument, where given, is the file that takes standard output, and the
// error text is still captured. Here status 1 means that the output failed and 2 that the command
// line was refused.
class ToolOutput : public ToolApp {};

TEST_F(ToolOutput, AnOutputThatCannotBeWrittenFailsWithTheCause) {
  write("in.csv", articles_csv(900));
  ASSERT_EQ(tool({"import", "articulos", os("in.csv")}).status, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"export", "articulos"}, {"check"}, {"reorg", "articulos"}, {"eval", "1", "'x'"}};
  for (const auto& command : commands) {
    // Every write to /dev/full fails for lack of space. Short output such as that of eval may stay
    // buffered until the end, so the tool has to notice a failure of the final flush as well.
    const ToolRun run = tool(command, "/dev/full");
    EXPECT_EQ(run.status, 1) << command[0];
    EXPECT_NE(run.err.find("the output could not be written: No space left on device"), std::string::npos)
        << command[0] << ": " << run.err;
  }
  const ToolRun help = run_tool({"--help"}, elsewhere.path, "/dev/full");
  EXPECT_EQ(help.status, 1);
}

TEST_F(ToolOutput, AnExportCutByAFullDiskIsNoSuccess) {
  SmallDisk disk("16k");
  if (!disk.mounted) GTEST_SKIP() << "mounting a tmpfs needs root";
  write("in.csv", articles_csv(2000));
  // The import writes to the application folder and not to the small disk, so only the export
  // below can run out of room.
  ASSERT_EQ(tool({"import", "articulos", os("in.csv")}).status, 0);
  const ToolRun run = tool({"export", "articulos"}, disk.os("out.csv"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  // Exporting again without the disk shows that the whole text is over 16 * 1024 = 16384 bytes, so
  // the failure above came from its size.
  const ToolRun whole = tool({"export", "articulos"});
  EXPECT_EQ(whole.status, 0);
  EXPECT_GT(whole.out.size(), 16u * 1024) << "the export does not fit the disk";
}

TEST_F(ToolOutput, EachExpressionOfOneCallReportsOnlyItsOwnFailure) {
  const ToolRun run = tool({"eval", "1 2", "3 4", "5 6"});
  // A failing expression is reported on its own output line and leaves the status at 0.
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> lines;
  // Only text closed by a line end counts as a line, so a missing last line end would show as a
  // wrong count below.
  for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(run.out.substr(at, end - at));
  ASSERT_EQ(lines.size(), 3u) << run.out;
  const char* own[] = {"2", "4", "6"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].rfind("E 147\t", 0), 0u) << lines[i];
    // The search starts at the first colon because the code in front, E 147, itself holds a 4.
    // Each detail must then name its own number and neither of the others: the second line has 4,
    // but no 2 or 6.
    const std::string detail = lines[i].substr(lines[i].find(':'));
    for (std::size_t j = 0; j < 3; ++j)
      EXPECT_EQ(detail.find(own[j]) != std::string::npos, i == j) << lines[i];
  }
}

TEST_F(ToolOutput, NoCommandOrAnUnknownOneShowsEveryCommand) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{{}, {"nothing"}}) {
    const ToolRun run = run_tool(arguments, elsewhere.path);
    // Usage shown because of a mistake goes to the error output with status 2; help that was asked
    // for goes to standard output with status 0, as the next test checks.
    EXPECT_EQ(run.status, 2);
    for (const char* usage : {"  eval [--app FOLDER]", "  export [--app FOLDER]", "  import [--app FOLDER]",
                              "  check [--app FOLDER]", "  reorg [--app FOLDER]", "  --help"})
      EXPECT_NE(run.err.find(usage), std::string::npos) << usage << "\n" << run.err;
  }
}

TEST_F(ToolOutput, EveryCommandShowsItsOwnHelp) {
  for (const char* command : {"eval", "export", "import", "check", "reorg"}) {
    const ToolRun run = run_tool({command, "--help"}, elsewhere.path);
    EXPECT_EQ(run.status, 0) << command << run.err;
    EXPECT_EQ(run.out.rfind(std::string("  ") + command + " [--app FOLDER]", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("Commands:"), std::string::npos) << "only the command's own section";
  }
}

TEST_F(ToolOutput, OptionsWithoutTheirValueOrGivenTwiceAreRefusedAlike) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // An empty value, as in --app=, counts as none, and both spellings count as the same option when
  // given twice. The x.csv of the last case is never created, so the options are refused before
  // the file is needed.
  const std::vector<Case> cases = {
      {{"eval", "--app"}, "tallyra-tool eval: --app needs a value\n"},
      {{"eval", "--app="}, "tallyra-tool eval: --app needs a value\n"},
      {{"export", "--app"}, "tallyra-tool export: --app needs a value\n"},
      {{"export", "articulos", "--key"}, "tallyra-tool export: --key needs a value\n"},
      {{"import", "--app="}, "tallyra-tool import: --app needs a value\n"},
      {{"check", "--app"}, "tallyra-tool check: --app needs a value\n"},
      {{"reorg", "--app"}, "tallyra-tool reorg: --app needs a value\n"},
      {{"eval", "--app", ".", "--app", ".", "1"}, "tallyra-tool eval: --app is given more than once\n"},
      {{"export", "--app", ".", "--app=.", "articulos"}, "tallyra-tool export: --app is given more than once\n"},
      {{"export", "articulos", "--key", "1", "--key", "2"}, "tallyra-tool export: --key is given more than once\n"},
      {{"import", "articulos", "x.csv", "--no-relations", "--no-relations"},
       "tallyra-tool import: --no-relations is given more than once\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = run_tool(c.arguments, elsewhere.path);
    EXPECT_EQ(run.status, 2) << c.message;
    // Only the start is compared, so more text may follow the message.
    EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
  }
}

}  // namespace
