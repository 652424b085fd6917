// tallyra-tool check on dictionaries a new user writes: each problem on the line that has it,
// its quotes readable, nothing passed over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/tool_app.h"

namespace {

class CheckProblems : public ToolApp {};

TEST_F(CheckProblems, DictionaryFaultsAreReportedOnTheirOwnLine) {
  write("TPDICC.DAT",
        "00**01ARTICULOS\r\n"
        "00       000 ACODE\r\n"
        "00       010 XNAME\r\n"
        "00       0x4 NQTY\r\n"
        "31 KEY <0001004>\r\n"
        "00**01EMPTY\r\n"
        "00**01articulos\r\n"
        "00       004 ACODE\r\n"
        "31 KEY <>\r\n");
  const ToolRun run = tool({"check"});
  EXPECT_EQ(run.status, 1);
  for (const char* expected :
       {"TPDICC.DAT:2: the field CODE has the width \xC2\xAB" "000\xC2\xBB",
        "TPDICC.DAT:3: the field NAME has the unknown type \xC2\xABX\xC2\xBB",
        "TPDICC.DAT:4: the field QTY has the width \xC2\xAB" "0x4\xC2\xBB",
        "TPDICC.DAT:6: the data file empty has no fields",
        "TPDICC.DAT:7: the data file articulos is defined twice (first on line 1 of TPDICC.DAT)",
        "TPDICC.DAT:9: bad key line: expected \xC2\xAB<\xC2\xBB and groups", "6 problems\n"})
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  EXPECT_EQ(run.out.find("TPDICC.DAT:5:"), std::string::npos) << "the key line is right\n" << run.out;
  // C3 82 is what the C2 lead byte of a UTF-8 quote turns into when its bytes are taken for
  // single-byte characters and encoded again.
  EXPECT_EQ(run.out.find("\xC3\x82"), std::string::npos) << "encoded twice:\n" << run.out;
}

TEST_F(CheckProblems, LongLinesKeepTheNumbersOfTheLinesAfterThem) {
  write("TPDICC.DAT", std::string(kToolArticleDictionary) + "61 :" + std::string(600, ' ') + "\r\n");
  write("TPMAIN.PPN", "01 FD$=articulos\r\n" + std::string(70000, 'x') + "\r\n01 CALC$=NOPE{articulos}\r\n");
  const ToolRun run = tool({"check"});
  EXPECT_EQ(run.status, 1);
  for (const char* expected :
       {"TPDICC.DAT:8: the line is longer than 512 characters", "TPMAIN.PPN:2: the line is longer than 65535 bytes",
        "TPMAIN.PPN:3: unknown field NOPE of data file articulos", "3 problems\n"})
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
}

}  // namespace
