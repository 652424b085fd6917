/*
 * Saves and deletes the lines of documents in a real data file and compares the live records, the
 * bytes on disk and the counts kept by update statements. The records of a document share the
 * value of DOC. A test opens the file, fills the grid and sets DOC in the record buffer, from
 * which the save takes the header key. The save then deletes the old records of that key, stores
 * header records if the options ask for them, and stores the grid lines numbered from 1.
 */
#include "runtime/data/document_lines.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/data/data_file.h"
#include "runtime/data/document_save.h"
#include "runtime/data/line_grid.h"
#include "runtime/data/record_buffer.h"
#include "runtime/data/update_relations.h"
#include "runtime/expr/expression_evaluate.h"
#include "tests/data/data_fixture.h"

namespace {

constexpr std::uint16_t kDocs = 1;
constexpr std::uint16_t kLength = 18;  // DOC 4, N_LINE 3, ART 6, NOTE 5

class DocumentTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    ASSERT_EQ(Line(FileLine(1, "DOCS")), 0);
    ASSERT_EQ(Line(FieldLine(4, 'A', "DOC")), 0);
    ASSERT_EQ(Line(FieldLine(3, 'N', "N_LINE")), 0);
    ASSERT_EQ(Line(FieldLine(6, 'A', "ART")), 0);
    ASSERT_EQ(Line(FieldLine(5, 'A', "NOTE")), 0);
    // N_LINE is the second field, so the default key is DOC plus N_LINE, 4 + 3 = 7 bytes. Records
    // of one document therefore lie together in line order.
    dictionary_complete_keys();
  }
  void TearDown() override {
    grid_free(&grid_);
    update_relations_forget();
    DataTest::TearDown();
  }
  // Update relations of the file that count its stores: T% every statement run, P% the sum of _SGN
  // (+1 an insert, -1 a delete), H% the header numbers of the inserts as digits.
  void CountStores() {
    // A delete also multiplies H% by ten and adds 0, so the last digit of H% belongs to the last
    // store.
    write("TPRELUP.DAT", "0100 T%=T%+1\n0100 P%=P%+_SGN\n0100 H%=H%*10+_HNUM*(_SGN>0)\n");
    ASSERT_EQ(env_write(env::settings, env::apname, sv("TP")), 0);
    ASSERT_EQ(load_update_relations(kDocs, sv("")), 0);
    // Makes sure statements were loaded; without them the counters would stay still whatever the
    // save did.
    ASSERT_NE(update_relations_first(kDocs), kNoUpdateRelations);
  }
  static int Integer(const char* name) { return expression_integer(sv(name)); }
  void CloseAll() override { data_files_close_all(); }
  void Open() { ASSERT_LT(data_file_open(kDocs, open_flag::make_current), 128); }
  void SetField(std::uint16_t field, const std::string& text) {
    ASSERT_EQ(write_field(kDocs, field, sv(text)), 0);
  }
  void Store(const std::string& doc, int line, const std::string& art) {
    SetField(1, doc);
    SetField(2, line ? std::to_string(line) : "");
    SetField(3, art);
    ASSERT_EQ(data_file_insert(kDocs), 0);
  }
  // One ART column linked to field 3.
  void Grid(std::initializer_list<const char*> lines) {
    ASSERT_EQ(grid_create(&grid_, 1, 10, 0), 0);
    ASSERT_EQ(grid_push_column(&grid_, 6, 3), 0);
    std::int16_t n = 1;
    for (const char* line : lines) ASSERT_EQ(grid_set_cell(&grid_, n++, 1, sv(line)), 0);
  }
  // Every live record in key order as «doc/line/art» joined by ",".
  std::string Records() {
    std::string out;
    // The walk loads records into the working buffer, so a DOC set before this call is
    // overwritten. It ends at the first status other than 0.
    for (ResultCode s = data_file_move(kDocs, move_code::first); s == 0; s = data_file_move(kDocs, move_code::next)) {
      std::string record = str(record_buffer(kDocs, record_half::working));
      auto trimmed = [](std::string text) {
        // For an all-blank part both searches give npos: erase(0, npos) empties the text, and npos
        // + 1 wraps to 0, a valid position. A header record thus shows as "0001//".
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
      };
      out += (out.empty() ? "" : ",") + trimmed(record.substr(0, 4)) + "/" + trimmed(record.substr(4, 3)) + "/" +
             trimmed(record.substr(7, 6));
    }
    return out;
  }
  ResultCode Save(const std::string& options) {
    options_ = options;
    // Headers and lines go to the same file in these tests.
    DocumentSave save{kDocs, kDocs, &grid_, sv(options_), sv(""), sv("")};
    return save_document(&save);
  }
  std::vector<std::uint32_t> IndexWords() {
    std::string bytes = read("docs.DIR");
    // Bytes beyond the last whole 32-bit word are dropped.
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
  }
  LineGrid grid_{};
  std::string options_;
};

TEST_F(DocumentTest, LineKeyIsTheHeaderKeyAndTheLineNumber) {
  Open();
  SetField(1, "0001");
  SetField(2, "7");
  StackMark mark = work_stack_mark();
  // -1 gives the header key alone, 0 a blank line number, and a positive number is right-aligned
  // in its three bytes.
  EXPECT_EQ(str(document_line_key(kDocs, -1)), "0001");
  EXPECT_EQ(str(document_line_key(kDocs, 2)), "0001" + str(read_field(kDocs, 2, 1)).replace(0, 3, "  2"));
  EXPECT_EQ(str(document_line_key(kDocs, 12)).size(), 7u);
  EXPECT_EQ(str(document_line_key(kDocs, 0)), "0001   ");
  EXPECT_EQ(str(read_field(kDocs, 2, 1)), "  7");  // the buffer keeps its line number
  work_stack_release(mark);
}

TEST_F(DocumentTest, SavingReplacesTheOldLinesOfTheDocument) {
  Open();
  Store("0001", 1, "OLD1");
  Store("0001", 2, "OLD2");
  Store("0002", 1, "KEEP");
  Grid({"A1", "A2", "A3"});
  // The stores above left "0002" in the buffer, so the document has to be set again before the
  // save.
  SetField(1, "0001");
  // Loaded after the three stores, so these are not counted. The save runs 2 deletes and 3
  // inserts: T% = 5 and P% = 3 - 2 = 1.
  CountStores();
  ASSERT_EQ(Save(""), 0);
  EXPECT_EQ(Records(), "0001/1/A1,0001/2/A2,0001/3/A3,0002/1/KEEP");
  // Two deletes with revert, then three inserts with apply; no header record without its options.
  EXPECT_EQ(Integer("T%"), 5);
  EXPECT_EQ(Integer("P%"), 1);
}

TEST_F(DocumentTest, ASavedDocumentIsInTheFilesWhenTheSaveReturns) {
  Open();
  Store("0002", 1, "KEEP");
  Grid({"A1", "A2", "", ""});  // trailing blank lines are trimmed
  SetField(1, "0001");
  ASSERT_EQ(Save(""), 0);
  EXPECT_EQ(grid_.line_count, 2);
  // Read behind the runtime's back, with the file still open: the records and the index are there.
  std::string data = read("docs.FD");
  // KEEP was stored first and is record 0; the two new lines follow at bytes 18 and 36.
  ASSERT_EQ(data.size(), 3u * kLength);
  EXPECT_EQ(data.substr(kLength, 13), "0001  1A1    ");
  EXPECT_EQ(data.substr(2 * kLength, 13), "0001  2A2    ");
  std::vector<std::uint32_t> words = IndexWords();
  // Two counts, then one record number per live record for the single key.
  ASSERT_EQ(words.size(), 2u + 3u);
  EXPECT_EQ(words[0], 0u);  // no free record numbers
  EXPECT_EQ(words[1], 3u);  // three live records
  EXPECT_EQ(words[2], 1u);  // 0001/1, 0001/2, 0002/1 in key order
  EXPECT_EQ(words[3], 2u);
  EXPECT_EQ(words[4], 0u);
}

TEST_F(DocumentTest, HeadersOfWritecabs) {
  Open();
  Grid({"A1"});
  SetField(1, "0001");
  SetField(2, "9");  // the header carries no line number
  CountStores();
  // The four parts are start, condition, step and whether to store. N% runs through 1, 2 and 3 and
  // stops the loop at 4, which is the value left behind.
  ASSERT_EQ(Save("WRITECABS$='N%=1,N%<=3,N%=N%+1,1'"), 0);
  EXPECT_EQ(Integer("T%"), 4);  // three headers and the line
  EXPECT_EQ(Integer("P%"), 4);
  EXPECT_EQ(Integer("H%"), 1233);  // headers 1, 2 and 3, then the line while _HNUM is still 3
  EXPECT_EQ(expression_integer(sv("N%")), 4);
  EXPECT_EQ(Records(), "0001//,0001//,0001//,0001/1/A1");
}

TEST_F(DocumentTest, HeadersOfWritecab0AndNumcab) {
  // With NUMCAB$ = 2, a pass is stored if its WRITECAB gives 1. When pass 1 gives 1 and pass 2
  // gives 0, one header comes from pass 1. When both give 0, one header is still stored, from pass
  // 2.
  const struct {
    const char* options;
    std::size_t headers;
    std::int16_t last_pass;
  } cases[] = {
      {"WRITECAB0$='0'", 1, 1},  // NUMCAB$ empty: one pass, stored whatever it gives
      {"WRITECAB0$='0':NUMCAB$='2':WRITECAB1$='1':WRITECAB2$='0'", 1, 1},
      {"WRITECAB0$='0':NUMCAB$='2':WRITECAB1$='0':WRITECAB2$='0'", 1, 2},
      {"WRITECAB0$='0':NUMCAB$='2':WRITECAB1$='1':WRITECAB2$='1'", 2, 2},
      {"WRITECAB0$='1':NUMCAB$='3'", 3, 3},  // every pass reads the initial statements
  };
  Open();
  CountStores();
  for (const auto& c : cases) {
    // T% is inserts plus deletes and P% is inserts minus deletes, so half their sum is the
    // inserts. In the second case one old header goes and one comes: T% = 2, P% = 0, result 1.
    ASSERT_EQ(expression_execute(sv("T%=0;P%=0;H%=0")), 0);
    grid_free(&grid_);
    Grid({});
    SetField(1, "0001");
    ASSERT_EQ(Save(c.options), 0) << c.options;
    // The old header records of the document are deleted first (P% counts only the new ones).
    EXPECT_EQ((Integer("T%") + Integer("P%")) / 2, static_cast<int>(c.headers)) << c.options;
    // The grid is empty, so the last store is a header and the last digit is its pass.
    EXPECT_EQ(Integer("H%") % 10, c.last_pass) << c.options;
    std::string expected;
    for (std::size_t i = 0; i < c.headers; ++i) expected += (i ? "," : "") + std::string("0001//");
    EXPECT_EQ(Records(), expected) << c.options;
  }
}

TEST_F(DocumentTest, SavedStatementsRunAfterTheSave) {
  Open();
  Grid({"A1"});
  SetField(1, "0001");
  // Filling the grid has set the changed bit; a successful save must clear it.
  ASSERT_TRUE(state_word_test(sysvar::scr_stat, kGridChangedBit));
  ASSERT_EQ(Save("SAVED$='S%=1':WRITELINS$='NOTE{DOCS}=\"L\";L%=_LNUM'"), 0);
  EXPECT_EQ(expression_integer(sv("S%")), 1);
  EXPECT_FALSE(state_word_test(sysvar::scr_stat, kGridChangedBit));
  ASSERT_EQ(data_file_move(kDocs, move_code::first), 0);
  // NOTE starts at byte 13. It holds "L" on disk because the line statement runs before its record
  // is stored.
  EXPECT_EQ(str(record_buffer(kDocs, 1)).substr(13), "L    ");
  EXPECT_EQ(expression_integer(sv("L%")), 1);
}

TEST_F(DocumentTest, AFailingLineStatementStopsTheSave) {
  Open();
  Grid({"A1", "A2"});
  SetField(1, "0001");
  ResultCode code = Save("WRITELINS$='((('");
  EXPECT_GE(code, 128);
  // The first line already fails, so nothing has been stored.
  EXPECT_EQ(Records(), "");
}

TEST_F(DocumentTest, DeletingTheLinesOfADocument) {
  Open();
  Store("0001", 1, "A");
  Store("0001", 2, "B");
  Store("0011", 1, "C");
  Store("0002", 1, "D");
  // The document is matched by its full DOC value, and 0011 and 0002 stay. Records lists them by
  // key, not in the order stored.
  ASSERT_EQ(delete_document_lines(kDocs, sv("0001"), sv(""), sv("")), 0);
  EXPECT_EQ(Records(), "0002/1/D,0011/1/C");
  // A document without lines is no error.
  ASSERT_EQ(delete_document_lines(kDocs, sv("0009"), sv(""), sv("")), 0);
  EXPECT_EQ(data_file_live_count(kDocs), 2u);
}

TEST_F(DocumentTest, WritingLinesWithoutInsertOnlyFillsTheRecord) {
  Open();
  Grid({"A1", "A2"});
  ASSERT_EQ(write_document_lines(kDocs, &grid_, 1, 2, false, sv(""), sv(""), sv("")), 0);
  EXPECT_EQ(data_file_live_count(kDocs), 0u);
  EXPECT_EQ(state_word_get(sysvar::lnum), 2);
  EXPECT_EQ(str(record_buffer(kDocs, 1)).substr(4, 9), "  2A2    ");
}

TEST_F(DocumentTest, AFullDiskFailsTheSave) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Writes to this device fail for lack of space. The link has to exist before Open, which would
  // otherwise create a normal file.
  std::filesystem::create_symlink("/dev/full", folder_ + "/docs.FD");
  Open();
  Grid({"A1"});
  SetField(1, "0001");
  ResultCode code = Save("");
  EXPECT_GE(code, 128);
  EXPECT_EQ(last_error() & 0xFFFF, rc::write_error);
}

}  // namespace
