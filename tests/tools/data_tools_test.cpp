// tallyra-tool export, import, check and reorg, driven as processes on application folders.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/tool_run.h"

namespace {

// Writes each value lowest byte first, whatever the host's byte order: 2 becomes 02 00 00 00.
std::string words(std::initializer_list<std::uint32_t> values) {
  std::string bytes;
  for (std::uint32_t v : values) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  return bytes;
}

// An application: articles (CODE 4, NAME 10, PRICE 6 N, STOCK 5 N; keys CODE and NAME) and moves
// (DOC 4, N_LINE 3 N, CODE 4, QTY 4 N) whose update relation takes the quantity off the stock.
class DataTools : public RuntimeFixture {
 protected:
  DataTools() {
    with_pool_ = false;
    folder_tag_ = "tallyra-app";
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    // A fatal assertion in the base SetUp() returns only from that function, so it has to be
    // tested for here before files are written.
    if (HasFatalFailure()) return;
    // MOVS follows the articles as file number 2, the number its 62 relation line and the 0200
    // line of TPRELUP.DAT refer to. A move record is 4 + 3 + 4 + 4 = 15 bytes.
    write("TPDICC.DAT",
          std::string(kToolArticleDictionary) +
          "00**01MOVS\r\n"
          "00       004 ADOC\r\n"
          "00       003 NN_LINE\r\n"
          "00       004 ACODE\r\n"
          "00       004 NQTY\r\n"
          "62 :1R1K1=CODE{movs}\r\n");
    write("TPRELUP.DAT", "0200 FILEREL(1;1;'STOCK{articulos}=STOCK{articulos}-_SGN*QTY{movs}')\r\n");
  }
  // Puts --app and the folder right after the command word. Unless with_app is false, arguments
  // must hold at least that word, because the insertion point is begin() + 1.
  ToolRun tool(std::vector<std::string> arguments, bool with_app = true) {
    if (with_app) arguments.insert(arguments.begin() + 1, {"--app", folder_});
    return run_tool(arguments, elsewhere.path);
  }
  TempFolder elsewhere{"tallyra-cwd"};
};

constexpr int kArticleLength = static_cast<int>(kToolArticleLength);

// Lays out one 25-byte record (4 + 10 + 6 + 5) without separators, texts padded on the right and
// numbers on the left. An overlong text is cut, but a number must fit its column because n -
// s.size() is unsigned and would wrap.
std::string article(const std::string& code, const std::string& name, const std::string& price, const std::string& stock) {
  auto left = [](std::string s, std::size_t n) { s.resize(n, ' '); return s; };
  auto right = [](std::string s, std::size_t n) { return std::string(n - s.size(), ' ') + s; };
  return left(code, 4) + left(name, 10) + right(price, 6) + right(stock, 5);
}

TEST_F(DataTools, ExportWritesLiveRecordsInKeyOrderAsCsv) {
  // Files as another installation wrote them: record 1 deleted and on the free list.
  std::string deleted = article("B2", "Banana", "1", "1");
  // A first byte of 27 marks the record as deleted.
  deleted[0] = 27;
  write("articulos.FD", article("C3", "Fig, red", "2.5", "7") + deleted + article("A1", "Apple \"x\"", "10", "3"));
  // One free record, two live ones, the free list {1}, then the live record numbers in CODE order
  // {2, 0} and in NAME order {2, 0}: A1 before C3, Apple before Fig.
  write("articulos.DIR", words({1, 2, 1, 2, 0, 2, 0}));
  const ToolRun by_code = tool({"export", "articulos"});
  EXPECT_EQ(by_code.status, 0) << by_code.err;
  EXPECT_EQ(by_code.out, "CODE,NAME,PRICE,STOCK\r\nA1,\"Apple \"\"x\"\"\",10,3\r\nC3,\"Fig, red\",2.5,7\r\n");
  const ToolRun by_name = tool({"export", "1", "--key", "2"});
  EXPECT_EQ(by_name.status, 0) << by_name.err;
  EXPECT_EQ(by_name.out.substr(by_name.out.find("\r\n") + 2, 2), "A1");
  // A well-formed command naming a key or file that does not exist ends with 1; a missing or
  // non-numeric argument is a usage error and ends with 2.
  EXPECT_EQ(tool({"export", "articulos", "--key", "3"}).status, 1);
  EXPECT_EQ(tool({"export", "nofile"}).status, 1);
  EXPECT_EQ(tool({"export"}).status, 2);
  EXPECT_EQ(tool({"export", "articulos", "--key", "x"}).status, 2);
  EXPECT_FALSE(exists("TPFSTAT.DAT"));
}

TEST_F(DataTools, ImportStoresRowsAndRefusesThoseThatDoNotFit) {
  write("in.csv",
        "STOCK,CODE,NAME\r\n"
        "5,A1,Caf\xC3\xA9\r\n"
        "123456,B2,Too wide\r\n"
        "\"2\",\"C3\",\"Line\r\nbrk\"\r\n"
        "1,D4,x,extra\r\n"
        "4,E5,\"Comma, \"\"q\"\"\"\r\n");
  const ToolRun imported = tool({"import", "ARTICULOS", os("in.csv")});
  EXPECT_EQ(imported.status, 1);
  EXPECT_NE(imported.err.find("in.csv:3: "), std::string::npos) << imported.err;
  EXPECT_NE(imported.err.find("STOCK"), std::string::npos) << imported.err;
  EXPECT_NE(imported.err.find("in.csv:6: "), std::string::npos) << imported.err;
  EXPECT_EQ(imported.err.find("in.csv:4"), std::string::npos) << "the quoted line break belongs to line 4's row";
  EXPECT_NE(imported.out.find("3 records stored, 2 rows refused"), std::string::npos) << imported.out;
  const ToolRun exported = tool({"export", "articulos"});
  EXPECT_EQ(exported.out,
            "CODE,NAME,PRICE,STOCK\r\n"
            "A1,Caf\xC3\xA9,,5\r\n"
            "C3,\"Line\r\nbrk\",,2\r\n"
            "E5,\"Comma, \"\"q\"\"\",,4\r\n");
  // The stored bytes are Windows-1252.
  EXPECT_EQ(read("articulos.FD").substr(4, 4), "Caf\xE9");
  // An unknown field in the header stores nothing.
  write("bad.csv", "CODE,COLOUR\r\nX1,red\r\n");
  const ToolRun bad = tool({"import", "articulos", os("bad.csv")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad.csv:1: unknown field COLOUR"), std::string::npos) << bad.err;
  EXPECT_EQ(read("articulos.FD").size(), 3u * kArticleLength);
}

TEST_F(DataTools, ImportRunsUpdateRelationsUnlessTold) {
  // Both articles start at 10 and end at 6: A1 loses 3 and 1, B2 loses 4.
  write("articulos.csv", "CODE,STOCK\nA1,10\nB2,10\n");
  ASSERT_EQ(tool({"import", "articulos", os("articulos.csv")}).status, 0);
  write("movs.csv", "DOC,N_LINE,CODE,QTY\nT1,1,A1,3\nT1,2,B2,4\nT1,3,A1,1\n");
  const ToolRun moves = tool({"import", "movs", os("movs.csv")});
  ASSERT_EQ(moves.status, 0) << moves.err;
  EXPECT_EQ(tool({"export", "articulos"}).out, "CODE,NAME,PRICE,STOCK\r\nA1,,,6\r\nB2,,,6\r\n");
  // With relations this move would bring A1 down from 6 to 1; the unchanged 6 shows that they were
  // skipped.
  write("more.csv", "DOC,N_LINE,CODE,QTY\nT2,1,A1,5\n");
  ASSERT_EQ(tool({"import", "movs", os("more.csv"), "--no-relations"}).status, 0);
  EXPECT_EQ(tool({"export", "articulos"}).out, "CODE,NAME,PRICE,STOCK\r\nA1,,,6\r\nB2,,,6\r\n");
  // The rows have the same length, so the size alone shows four stored moves, T2 included: 21 + 4
  // * 11 = 65 bytes.
  EXPECT_EQ(tool({"export", "movs"}).out.size(), std::string("DOC,N_LINE,CODE,QTY\r\n").size() + 4 * std::string("T1,1,A1,3\r\n").size());
}

TEST_F(DataTools, CheckReportsEveryProblemWithFileAndLine) {
  const ToolRun good = tool({"check"});
  EXPECT_EQ(good.status, 0) << good.out;
  EXPECT_EQ(good.out, "0 problems\n");
  // Defines a single data file of 4 + 10 = 14 bytes without STOCK, so file numbers 2, 5, 7 and 9
  // are undefined. The key group <0010009> is bad since nine bytes from position 10 run past the
  // record's end.
  write("TPDICC.DAT",
        "00**01ARTICULOS\r\n"
        "00       004 ACODE\r\n"
        "00       010 ANAME\r\n"
        "31 KEY <0001004>\r\n"
        "31 KEY <0010009>\r\n"
        "35 KEY <0001004>\r\n"
        "31 KEY <>\r\n"
        "62 :1R1K1=CODE{movs}\r\n"
        "61 :9R1K1=CODE{articulos}:1R2K5=NOPE{articulos}\r\n");
  write("TPRELUP.DAT", "0100 STOCK{articulos}=0\r\n0900 A%=1\r\n");
  write("TPMAIN.PPN",
        "01 FD$=articulos\r\n01 CALC$=NAME{articulos}+COLOR{articulos}+X{7}\r\n02 FD$=clientes OPEN$='1;1,9'\r\n");
  const ToolRun bad = tool({"check"});
  EXPECT_EQ(bad.status, 1);
  for (const char* expected :
       {"TPDICC.DAT:5: bad key line", "TPDICC.DAT:6: key line for undefined file number 5",
        "TPDICC.DAT:7: bad key line", "TPDICC.DAT:8: relation line for undefined file number 2",
        "TPDICC.DAT:9: undefined file number 9", "TPDICC.DAT:9: the relation 1R2K5 names key 5",
        "TPDICC.DAT:9: unknown field NOPE of data file articulos", "TPRELUP.DAT:1: unknown field STOCK of data file articulos",
        "TPRELUP.DAT:2: undefined file number 09", "TPMAIN.PPN:2: unknown field COLOR of data file articulos",
        "TPMAIN.PPN:2: undefined file number 7", "TPMAIN.PPN:3: undefined data file clientes in FD$",
        "TPMAIN.PPN:3: undefined file number 9 in OPEN$", "13 problems"})
    EXPECT_NE(bad.out.find(expected), std::string::npos) << expected << "\n" << bad.out;
  EXPECT_EQ(bad.out.find("NAME{articulos}"), std::string::npos) << bad.out;
  TempFolder empty("tallyra-empty");
  const ToolRun missing = run_tool({"check", "--app", empty.path}, elsewhere.path);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("TPDICC.DAT:0: not found"), std::string::npos) << missing.out;
}

TEST_F(DataTools, ReorgRebuildsFilesAndCompletesAnInterruptedOne) {
  std::string deleted = article("B2", "Banana", "1", "1");
  deleted[0] = 27;
  write("articulos.FD", article("C3", "Cherry", "2", "7") + deleted + article("A1", "Apple", "10", "3"));
  // A lock file that no process holds does not stop reorg, which removes it.
  write("articulos.lock", " ");
  const ToolRun run = tool({"reorg", "articulos"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "articulos: 2 records\n");
  EXPECT_EQ(read("articulos.FD").size(), 2u * kArticleLength);
  EXPECT_FALSE(exists("articulos.lock"));
  // No free records, two live, then both key orders as {1, 0}: with the deleted record gone, A1
  // has moved from record 2 to 1 while C3 stays 0.
  EXPECT_EQ(read("articulos.DIR"), words({0, 2, 1, 0, 1, 0}));
  // Interrupted: the temporary file holds everything, the new file only its first record and one
  // stored afterwards.
  write("articulos.TMP", read("articulos.FD"));
  // C3 is in both files and must come out once; A1 survives only in the temporary file and D4 only
  // in the new one, which makes three records.
  write("articulos.FD", article("C3", "Cherry", "2", "7") + article("D4", "Date", "3", "1"));
  const ToolRun again = tool({"reorg"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "articulos: 3 records\nmovs: 0 records\n");
  EXPECT_FALSE(exists("articulos.TMP"));
  EXPECT_EQ(tool({"export", "articulos"}).out,
            "CODE,NAME,PRICE,STOCK\r\nA1,Apple,10,3\r\nC3,Cherry,2,7\r\nD4,Date,3,1\r\n");
  EXPECT_EQ(tool({"reorg", "nofile"}).status, 1);
}

TEST_F(DataTools, HelpListsTheDataCommands) {
  const ToolRun help = run_tool({"--help"}, elsewhere.path);
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"export [--app FOLDER] FILE [--key N]", "import [--app FOLDER] FILE CSV [--no-relations]",
                              "check [--app FOLDER]", "reorg [--app FOLDER] [FILE...]"})
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
}

}  // namespace
