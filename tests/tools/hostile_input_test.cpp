// tallyra-tool import on mutated CSV files, driven as a process: every run ends by itself with
// status 0 or 1 and no sanitizer report, the data file keeps whole records, and the file exports
// afterwards. Fixed seeds keep every run the same.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/tool_run.h"
#include "tests/support/mutation.h"

namespace {

// Feeds damaged CSV, index, configuration and language files to the tool and checks how each
// process ends. The fixture prepares an application folder with a dictionary, and its tool method
// names that folder in each command while the process runs in another one. Damaged text comes from
// a seeded generator that moves on with each mutation, so adding or reordering mutations changes
// the inputs that follow. Cases of one test share the application folder, so files left by one
// case are there for the next unless the test writes them again.
constexpr std::size_t kArticleLength = kToolArticleLength;

class HostileImport : public RuntimeFixture {
 protected:
  HostileImport() {
    with_pool_ = false;
    folder_tag_ = "tallyra-hostile-app";
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before the folder is used.
    if (HasFatalFailure()) return;
    write("TPDICC.DAT", kToolArticleDictionary);
  }
  // Puts --app behind the command name, so {"check"} runs as check --app FOLDER. The list must
  // hold at least the command, because the insertion point is one past its first element.
  ToolRun tool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin() + 1, {"--app", folder_});
    return run_tool(arguments, elsewhere.path);
  }
  // Two texts are searched because the message line of the undefined behaviour sanitizer says
  // "runtime error" without naming a sanitizer.
  static bool sanitizer_report(const std::string& err) {
    return err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos;
  }
  TempFolder elsewhere{"tallyra-hostile-cwd"};
};

// The generator is passed by reference so that each call continues its sequence; a copy would
// yield the same mutation of the same text every time. The recipe lists the two bytes of é as
// separate characters, next to the separators, quotes and line ends that matter to CSV.
std::string mutate(std::mt19937& rng, const std::string& text) {
  static const MutationRecipe recipe{",\"\r\n 0123456789.-AZ\xC3\xA9", 12, 6, 20};
  return mutate_text(rng, text, recipe);
}

TEST_F(HostileImport, MutatedCsvFilesAreStoredOrRefused) {
  // The valid base already holds the hard parts of CSV: a line break, a comma and doubled quotes
  // inside quoted values, and a last row with three values for four columns.
  const std::string base =
      "STOCK,CODE,NAME,PRICE\r\n"
      "5,A1,Caf\xC3\xA9,1.5\r\n"
      "\"2\",\"C3\",\"Line\r\nbreak\",-3\r\n"
      "4,E5,\"Comma, quote \"\"\",99999\r\n"
      "1,D4,x\r\n";
  std::mt19937 rng(1252);
  // Seven fixed cases come before the eight mutated ones. Among them are an unclosed quote, a
  // field named twice, a line of 70000 characters and a row of 5000 commas, which makes 5001 empty
  // values.
  std::vector<std::string> cases = {"", "\"", "CODE\r\n\"unclosed", "CODE,CODE\r\nA,B\r\n", ",,,\r\n,,,\r\n",
                                    "CODE\r\n" + std::string(70000, 'x') + "\r\n",
                                    "CODE,NAME\r\n" + std::string(5000, ',') + "\r\n"};
  for (int i = 0; i < 8; ++i) cases.push_back(mutate(rng, base));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    write("in.csv", cases[i]);
    const ToolRun imported = tool({"import", "articulos", os("in.csv")});
    EXPECT_TRUE(imported.status == 0 || imported.status == 1) << imported.status << "\n" << imported.err;
    EXPECT_FALSE(sanitizer_report(imported.err)) << imported.err;
    if (exists("articulos.FD")) {
      EXPECT_EQ(read("articulos.FD").size() % kArticleLength, 0u);
    }
    const ToolRun exported = tool({"export", "articulos"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_FALSE(sanitizer_report(exported.err)) << exported.err;
  }
  // Checked once at the end, on the data and index that all the imports together left behind.
  const ToolRun checked = tool({"check"});
  EXPECT_FALSE(sanitizer_report(checked.err)) << checked.err;
  EXPECT_EQ(checked.out, "0 problems\n");
}

// Writes each number as four bytes, lowest first, whatever the machine's byte order: 9 becomes 09
// 00 00 00.
std::string words(std::initializer_list<std::uint32_t> values) {
  std::string bytes;
  for (std::uint32_t v : values)
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  return bytes;
}

// Reorganising a file whose index is garbage keeps every live record: the records, not the index, count.
TEST_F(HostileImport, ReorganisingACorruptIndexKeepsEveryLiveRecord) {
  std::string data;
  int live = 0;
  for (int r = 0; r < 9; ++r) {
    char record[32];
    // The format yields 1+3+4+6+6+5 = 25 characters for these values, and the buffer also has room
    // for the closing NUL. The next line copies kArticleLength bytes without looking for that NUL,
    // so the widths must stay in step with the dictionary.
    std::snprintf(record, sizeof record, "C%03dName%-6d%6d%5d", r, r, r * 10, r);
    std::string bytes(record, kArticleLength);
    // Byte 27 at the start marks a deleted record. Records 1 and 5 get it, so seven of the nine
    // are live.
    if (r % 4 == 1) bytes[0] = 27;  // deleted
    else ++live;
    data += bytes;
  }
  // The damaged indexes are empty, not a whole number of words, full of set bits, pointing past
  // the nine records (99), or repeating numbers.
  const std::vector<std::string> indexes = {
      "", "garbage", words({0, 9, 0, 1, 2}), words({0xFFFFFFFFu, 0xFFFFFFFFu}), words({0, 1, 99, 99}),
      words({2, 2, 3, 3, 0, 0, 0, 0}), std::string(4096, '\xff')};
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    SCOPED_TRACE(i);
    // Both files are written anew for each case, because the reorganisation below changes them.
    write("articulos.FD", data + (i % 2 ? std::string(7, 'p') : ""));  // odd cases: a partial record behind
    write("articulos.DIR", indexes[i]);
    const ToolRun checked = tool({"check"});
    EXPECT_FALSE(sanitizer_report(checked.err)) << checked.err;
    const ToolRun reorganised = tool({"reorg", "articulos"});
    EXPECT_EQ(reorganised.status, 0) << reorganised.out << reorganised.err;
    EXPECT_FALSE(sanitizer_report(reorganised.err)) << reorganised.err;
    const ToolRun exported = tool({"export", "articulos"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    int rows = -1;  // the header line
    // Counts line ends: a header and seven records give eight, and starting from -1 leaves seven.
    // This works because no record holds a line break.
    for (std::size_t at = 0; (at = exported.out.find("\r\n", at)) != std::string::npos; at += 2) ++rows;
    EXPECT_EQ(rows, live) << exported.out;
  }
}

// The till's configuration file, mutated: the runtime starts and reports the failing statement,
// or starts with what it could take; it never crashes.
TEST_F(HostileImport, MutatedConfigurationFilesStartOrReport) {
  std::ifstream in(std::string(TALLYRA_SOURCE_DIR) + "/shop/TPCLCFIX.DAT", std::ios::binary);
  std::stringstream original;
  original << in.rdbuf();
  // A configuration file that cannot be opened gives an empty text, which would leave nothing to
  // mutate.
  ASSERT_FALSE(original.str().empty());
  std::mt19937 rng(1001);
  int cases = 0;
  while (cases < 8) {
    std::string file = mutate(rng, original.str());
    std::string upper;
    for (char c : file) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool outside = false;
    // Skips a mutation that happens to form one of these words, in either case, unless the
    // original already holds it in capitals. A skipped file does not count as a case; the
    // generator has moved on, so the next round gets another one.
    for (const char* word : {"WRITE", "EXEC", "FILE", "READ", "ENVRON", "SQL"})
      outside = outside || (upper.find(word) != std::string::npos && original.str().find(word) == std::string::npos);
    if (outside) continue;
    ++cases;
    SCOPED_TRACE(cases);
    write("TPCLCFIX.DAT", file);
    const ToolRun run = tool({"eval", "NOM$", "1+1"});
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << "\n" << run.out << run.err;
    EXPECT_FALSE(sanitizer_report(run.err)) << run.err;
  }
}

// The till's language variables (a variable name and a message number per line), mutated.
TEST_F(HostileImport, MutatedLanguageVariablesStartOrReport) {
  // The configuration is a plain valid one here, so that only the language file varies.
  write("TPCLCFIX.DAT", "NOM$='x'\r\n");
  std::mt19937 rng(1002);
  const std::string base = "TXT$=0012\r\nN%=0009\r\nM#=99999\r\n==\r\n=0012\r\nX$=\r\n";
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // The first case is the unmutated text, since only its result is known exactly. It already
    // mixes good lines with a name without a number, a number without a name and a bare pair of
    // equals signs.
    write("TP/LANGVARS.DAT", i == 0 ? base : mutate(rng, base));
    const ToolRun run = tool({"eval", "TXT$", "1+1"});
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << "\n" << run.out << run.err;
    EXPECT_FALSE(sanitizer_report(run.err)) << run.err;
    if (i == 0) {
      // The file was read: TXT$ holds the text of message 0012.
      EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "T Mensaje Informativo") << run.out;
    }
  }
}

}  // namespace
