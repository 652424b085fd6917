// tallyra-tool check names exactly the dictionary field lines a till refuses at start-up, once
// each and in its own words, and passes over the forms a till accepts.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/tool_app.h"

namespace {

class CheckFieldLines : public ToolApp {};

TEST_F(CheckFieldLines, TheFieldLinesATillRefusesAreTheOnesCheckNames) {
  struct Case {
    const char* line;
    const char* report;  // nullptr: the line is right
  };
  const Case cases[] = {
      {"00       0x0 ANOMBRE", "TPDICC.DAT:3: the field NOMBRE has the width \xC2\xAB" "0x0\xC2\xBB"},
      {"00       000 ANOMBRE", "TPDICC.DAT:3: the field NOMBRE has the width \xC2\xAB" "000\xC2\xBB"},
      {"this is no field line", "TPDICC.DAT:3: the field ld line has the width \xC2\xABo f\xC2\xBB"},
      {"00       030 QNOMBRE", "TPDICC.DAT:3: the field NOMBRE has the unknown type \xC2\xABQ\xC2\xBB"},
      {"00       030 qNOMBRE", "TPDICC.DAT:3: the field NOMBRE has the unknown type \xC2\xABq\xC2\xBB"},
      {"00       030", nullptr},  // no type column: blank, a number
      {"00xyz!?#@030#ANOMBRE", nullptr},
      {"00       030 2NOMBRE", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    write("TPDICC.DAT", std::string("00**01ARTICULOS\r\n00       006 ACODE\r\n") + c.line +
                            "\r\n31 KEY <0001006>\r\n");
    const ToolRun run = tool({"check"});
    if (!c.report) {
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(run.out.find("TPDICC.DAT:"), std::string::npos) << run.out;
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(c.report), std::string::npos) << c.report << "\n" << run.out;
    // Named once, and the key after it is not blamed for the field's fault.
    EXPECT_EQ(run.out.find("TPDICC.DAT:3:"), run.out.rfind("TPDICC.DAT:3:")) << run.out;
    EXPECT_EQ(run.out.find("TPDICC.DAT:4:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 problem"), std::string::npos) << run.out;
  }
}

}  // namespace
