// tallyra-tool import refuses what it cannot store as written, with the line and the field, and
// stores nothing of a refused row.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/tools/tool_app.h"

using namespace std::string_literals;

namespace {

// Gives the import command rows, headers and lines it has to turn down, and checks the status, the
// error text and that articulos.FD reads back empty. The tests that run through a table write
// in.csv anew for each case and remove the data and index files first, so no case sees the records
// of another. Expected messages start with the file name and line number; they are searched for
// behind a slash, because the tool prints the whole path it was given.
class ImportRefusals : public ToolApp {};

TEST_F(ImportRefusals, RowsThatCannotBeStoredAsWrittenAreRefusedWithLineAndField) {
  struct Case {
    std::string csv;
    std::string message;  // the start of the one error line
  };
  const std::vector<Case> cases = {
      {"CODE,NAME\nABCDE,x\n", "in.csv:2: the value of CODE is longer than its field (4 characters)"},
      {"CODE,NAME\nA1,Eleven char\n", "in.csv:2: the value of NAME is longer than its field (10 characters)"},
      {"CODE,NAME\nA1,\"Line\r\nbreak\"\n", "in.csv:2: the value of NAME is longer than its field"},
      {"CODE,PRICE\nA1,abc\n", "in.csv:2: the value of PRICE is not a number"},
      {"CODE,PRICE\nA1,x1\n", "in.csv:2: the value of PRICE is not a number"},
      {"CODE,PRICE\nA1,1e5\n", "in.csv:2: the value of PRICE is not a number"},
      {"CODE,PRICE\nA1,--2\n", "in.csv:2: the value of PRICE is not a number"},
      {"CODE,STOCK\nA1,1.2.3\n", "in.csv:2: the value of STOCK is not a number"},
      {"CODE,STOCK\nA1,+3\n", "in.csv:2: the value of STOCK is not a number"},
      {"CODE,NAME,STOCK\nA1,x\n", "in.csv:2: fewer values than the header names"},
      {"CODE,NAME\n\nA1\n", "in.csv:3: fewer values than the header names"},
      {"CODE,NAME\nA1,caf\xE9\n", "in.csv:2: the line is not valid UTF-8"},
      {"CODE,NAME\nA1,x\0y\n"s, "in.csv:2: the line holds a NUL byte"},
      {"CODE,NAME\nA1,\xF0\x9F\x98\x80\n", "in.csv:2: the value of NAME holds a character the data files cannot keep"},
  };
  for (const Case& c : cases) {
    write("in.csv", c.csv);
    std::remove(os("articulos.FD").c_str());
    std::remove(os("articulos.DIR").c_str());
    const ToolRun run = tool({"import", "articulos", os("in.csv")});
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find("/" + c.message), std::string::npos) << c.message << "\n" << run.err;
    // The first line end must be the last character, so a second message would fail here.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_NE(run.out.find("0 records stored, 1 rows refused"), std::string::npos) << run.out;
    EXPECT_EQ(read("articulos.FD"), "") << c.message;
  }
  // What fits is stored as written: a negative amount, a blank number, a name of exactly ten.
  write("in.csv", "CODE,NAME,PRICE,STOCK\nA1,Ten chars!,-2.5,\nB2,Caf\xC3\xA9,3,7\n");
  const ToolRun good = tool({"import", "articulos", os("in.csv")});
  EXPECT_EQ(good.status, 0) << good.err;
  // The refused cases left no record, so the export shows just these two rows. Its lines end in
  // CRLF although the input used LF alone.
  EXPECT_EQ(tool({"export", "articulos"}).out, "CODE,NAME,PRICE,STOCK\r\nA1,Ten chars!,-2.5,\r\nB2,Caf\xC3\xA9,3,7\r\n");
}

TEST_F(ImportRefusals, AHeaderThatDoesNotNameEachFieldOnceStoresNothing) {
  struct Case {
    std::string csv;
    std::string message;
  };
  // The byte C9 opens a two-byte UTF-8 sequence, and the line end behind it cannot complete one.
  const std::vector<Case> cases = {
      {"CODE,NAME,CODE\nA1,x,B2\n", "in.csv:1: the field CODE is named twice"},
      {"CO\0DE,NAME\nA1,x\n"s, "in.csv:1: the line holds a NUL byte"},
      {"CODE,NAM\xC9\nA1,x\n", "in.csv:1: the line is not valid UTF-8"},
      {"CODE,COLOUR\nA1,x\n", "in.csv:1: unknown field COLOUR of articulos"},
  };
  for (const Case& c : cases) {
    write("in.csv", c.csv);
    std::remove(os("articulos.FD").c_str());
    std::remove(os("articulos.DIR").c_str());
    const ToolRun run = tool({"import", "articulos", os("in.csv")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("/" + c.message), std::string::npos) << c.message << "\n" << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(read("articulos.FD"), "");
  }
}

TEST_F(ImportRefusals, ALineLongerThanARowMayBeIsRefusedWithoutReadingOn) {
  // This device never ends and never gives a line end, so the test finishes only if the import
  // stops at the limit instead of looking for the end of the line.
  const ToolRun endless = tool({"import", "articulos", "/dev/zero"});
  EXPECT_EQ(endless.status, 1);
  EXPECT_NE(endless.err.find("/dev/zero:1: the line is longer than 65535 bytes"), std::string::npos) << endless.err;
  // The third line has 3 + 65536 = 65539 bytes, over the limit of 65535.
  write("in.csv", "CODE,NAME\nA1,x\nA2," + std::string(65536, 'y') + "\nA3,z\n");
  const ToolRun run = tool({"import", "articulos", os("in.csv")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("in.csv:3: the line is longer than 65535 bytes"), std::string::npos) << run.err;
  // The good row A1 before the long line is not stored either.
  EXPECT_EQ(read("articulos.FD"), "");
}

}  // namespace
