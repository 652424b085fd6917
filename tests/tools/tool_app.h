#pragma once
// ToolApp: an application folder with the article file of the tools tests, and tallyra-tool
// run as a process on it from another folder.
#include <string>
#include <vector>

#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/tool_run.h"

class ToolApp : public RuntimeFixture {
 protected:
  ToolApp() {
    with_pool_ = false;
    folder_tag_ = "tallyra-tool-app";
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    write("TPDICC.DAT", kToolArticleDictionary);
    write("TPCLCFIX.DAT", "SHOP$='test'\r\n");  // the till's one required configuration file
  }
  // The tool with "--app FOLDER" after the command word; out_path as run_tool takes it.
  ToolRun tool(std::vector<std::string> arguments, const std::string& out_path = "") {
    arguments.insert(arguments.begin() + 1, {"--app", folder_});
    return run_tool(arguments, elsewhere.path, out_path);
  }
  // CSV rows for n articles A0000.. with a stock each.
  static std::string articles_csv(int n) {
    std::string csv = "CODE,NAME,STOCK\n";
    for (int i = 0; i < n; ++i) csv += "A" + std::to_string(i % 1000) + "," + "N" + std::to_string(i) + "," + std::to_string(i % 100) + "\n";
    return csv;
  }
  TempFolder elsewhere{"tallyra-tool-cwd"};
};
