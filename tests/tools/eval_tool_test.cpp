// tallyra-tool eval, driven as a process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/tools/tool_run.h"

namespace {

TEST(EvalTool, PrintsOneLinePerExpression) {
  TempFolder folder("tallyra-tool");
  // Numbers print in hundredths, so 12.50 gives 1250, and N% set to 2 by one expression keeps its
  // value for the next, where 2 * 3 gives 600. Tabs and backslashes in texts are escaped. The two
  // faulty expressions print E lines but leave the status at 0.
  const ToolRun run = run_tool({"eval", "12.50", "A$='x' + .tab$ + '\\'", "N%=2", "N%*3", "'a'+1", "1+"}, folder.path);
  EXPECT_EQ(run.status, 0);
  const std::string expected_start = "N 1250\nT x\\t\\\\\nN 200\nN 600\nE 128\t";
  EXPECT_EQ(run.out.substr(0, expected_start.size()), expected_start) << run.out;
  EXPECT_NE(run.out.find("\nE 147\t"), std::string::npos) << run.out;
  EXPECT_FALSE(folder.exists("TPFSTAT.DAT")) << "the run state file is never touched";
}

TEST(EvalTool, ConvertsArgumentsAndResultsBetweenEncodings) {
  TempFolder folder("tallyra-tool");
  // The accented letter arrives and leaves as UTF-8, while the control byte 1 prints as an escape.
  const ToolRun run = run_tool({"eval", "'caf\xC3\xA9'+FN$CHRS(1)"}, folder.path);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "T caf\xC3\xA9\\x01\n");
}

TEST(EvalTool, UsageErrors) {
  EXPECT_EQ(run_tool({}).status, 2);
  EXPECT_EQ(run_tool({"eval"}).status, 2);
  EXPECT_EQ(run_tool({"eval", "--bogus", "1"}).status, 2);
  EXPECT_EQ(run_tool({"nothing"}).status, 2);
  const ToolRun help = run_tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("eval [--app FOLDER] EXPRESSION..."), std::string::npos);
}

TEST(EvalTool, AppFolderLoadsTheShopConfiguration) {
  TempFolder folder("tallyra-tool");
  TempFolder elsewhere("tallyra-tool-cwd");
  folder.write("TPCLCFIX.DAT", "NOM$='Bazar Lola'\r\nOPDRW$='27,112,0'\n");
  folder.write("TPDICC.DAT", "");
  const ToolRun run = run_tool({"eval", "--app", folder.path, "NOM$", "FN#SLEN(OPDRW$)"}, elsewhere.path);
  EXPECT_EQ(run.status, 0) << run.out;
  // 300 is three in hundredths, matching the three comma-separated numbers and not the eight
  // characters of the text.
  EXPECT_EQ(run.out, "T Bazar Lola\nN 300\n");
  EXPECT_FALSE(folder.exists("TPFSTAT.DAT"));
  EXPECT_FALSE(elsewhere.exists("TPFSTAT.DAT"));
}

}  // namespace

namespace {

TEST(EvalTool, MissingRequiredConfigurationEndsStartUp) {
  TempFolder folder("tallyra-tool");
  folder.write("TPDICC.DAT", "");
  const ToolRun run = run_tool({"eval", "--app", folder.path, "1"}, folder.path);
  EXPECT_EQ(run.status, 1);
  // rfind with position 0 tests for a prefix. Unlike a faulty expression, which leaves the status
  // at 0, a start-up error ends the tool with 1.
  EXPECT_EQ(run.out.rfind("E 164\t", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("CLCFIX"), std::string::npos) << run.out;
}

}  // namespace
