// tallyra-tool print, driven as a process on an application folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/private_cups.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/tool_run.h"

namespace {

const std::string CRLF = "\r\n";
std::string crlfs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += CRLF;
  return s;
}

// An application with the article file (A1 Apple 150 3, B2 Banana 75 0, B3 Berry 20 5), the shop's
// fixed configuration and a list template: the shop's name, then one row per article.
class PrintTool : public RuntimeFixture {
 protected:
  PrintTool() {
    with_pool_ = false;
    folder_tag_ = "tallyra-print-app";
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    write("TPDICC.DAT", kToolArticleDictionary);
    write("TPCLCFIX.DAT", "NOM$='Shop'\r\n");
    write("in.csv", "CODE,NAME,PRICE,STOCK\r\nA1,Apple,150,3\r\nB2,Banana,75,0\r\nB3,Berry,20,5\r\n");
    ASSERT_EQ(tool({"import", "ARTICULOS", os("in.csv")}).status, 0);
    write("LIST.PDC", "01001|\\\\\\\\\\\\\x17,NOM$" + CRLF + "00001\\\\\\\\|\\\\\\\\\\\\\\\\\\\\|####\x19" + CRLF);
  }
  ToolRun tool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin() + 1, {"--app", folder_});
    return run_tool(arguments, elsewhere.path);
  }
  static std::string Row(const std::string& code, const std::string& name, const std::string& price) {
    std::string row = code;
    row.resize(4, ' ');
    std::string n = name;
    n.resize(10, ' ');
    return row + " " + n + " " + std::string(4 - price.size(), ' ') + price;
  }
  TempFolder elsewhere{"tallyra-cwd"};
};

TEST_F(PrintTool, PrintsToStandardOutputAsAFileDevice) {
  const ToolRun run = tool({"print", "--file", "ARTICULOS", "LIST.PDC"});
  ASSERT_EQ(run.status, 0) << run.err;
  // 72 lines a page and 80 columns, as for a file: the document ends on the next page's first row.
  EXPECT_EQ(run.out, " Shop  " + CRLF + Row("A1", "Apple", "150") + CRLF + Row("B2", "Banana", "75") + CRLF +
                         Row("B3", "Berry", "20") + crlfs(69));
}

TEST_F(PrintTool, DeviceKeyConditionBeforeAndSettings) {
  // The device file lies in the application folder; the statements set the shop's name first.
  const ToolRun run = tool({"print", "--device", "out.txt /LP=0", "--file", "ARTICULOS", "--key", "B", "--condition",
                            "STOCK{articulos}>0", "--before", "NOM$='Corner'", "--settings", "1==1", "LIST.PDC"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(read("out.txt"), " Corner" + CRLF + Row("B3", "Berry", "20") + CRLF);
}

TEST_F(PrintTool, DeviceNamingACupsDestinationPrintsRawToIt) {
  PrivateCups cups;
  ASSERT_TRUE(cups.start()) << cups.why();
  const std::string sink = cups.add_raw_queue("receipt");
  ASSERT_FALSE(sink.empty()) << cups.why();
  // The tool inherits the daemon's address (CUPS_SERVER).
  const ToolRun run = tool({"print", "--device", "receipt /LP=0", "--file", "ARTICULOS", "--key", "A", "LIST.PDC"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(cups.wait_idle());
  EXPECT_EQ(cups.read_file(sink), " Shop  " + CRLF + Row("A1", "Apple", "150") + CRLF);
}

TEST_F(PrintTool, FailuresExitWithTheirCode) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err_start;
  };
  const std::vector<Case> cases = {
      {{"print", "NONE.PDC"}, 1, "E 164\t"},
      {{"print", "--settings", "1==2", "LIST.PDC"}, 1, "E 127\t"},
      {{"print", "--file", "NOFILE", "LIST.PDC"}, 1, "E 168\t"},
      {{"print", "--device", "nofolder/x/out.txt", "LIST.PDC"}, 1, "E 164\t"},
      {{"print", "--before", "'a'*2", "LIST.PDC"}, 1, "E 128\t"},
      {{"print", "--colour", "red", "LIST.PDC"}, 2, "tallyra-tool print: unknown option --colour"},
      {{"print"}, 2, "tallyra-tool print: one TEMPLATE is needed"},
  };
  for (const Case& c : cases) {
    const ToolRun run = tool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments.back() << ": " << run.err;
    EXPECT_EQ(run.err.substr(0, c.err_start.size()), c.err_start) << run.err;
  }
}

}  // namespace
