/*
 * Tests indexed files of fixed-length records by running the data file calls on real files and
 * checking the result twice: through the calls themselves and through the bytes of items.FD and
 * items.DIR. The fixture defines the dictionary, and its helpers fill the working record buffer,
 * insert, find and walk by key. Words and IndexWords translate between index bytes and 32-bit
 * numbers. The buffers, the current record and the current key are shared state, so a test
 * positions itself with a find or move before it updates or deletes. The last tests compare long
 * random runs with a plain model.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/delimited_list.h"
#include "runtime/data/data_file.h"
#include "runtime/data/file_lock.h"
#include "runtime/data/index_file.h"
#include "runtime/data/record_buffer.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "tests/data/data_fixture.h"

namespace {

constexpr std::uint16_t kItems = 1;
// The literal offsets in the tests follow from these widths: the code starts at 0, the name at 4
// and the quantity at 14, so byte 18 is the last digit of the quantity.
constexpr std::uint16_t kLength = 19;  // CODE 4, NAME 10, QTY 5

// Defines two files before each test: ITEMS, number 1, with three fields and two keys, and NOTES,
// number 2, with one field. Tests count on these totals when they expect 168 for file 3, key 3 or
// field 4.
class DataFileTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    ASSERT_EQ(Line(FileLine(1, "ITEMS")), 0);
    ASSERT_EQ(Line(FieldLine(4, 'A', "CODE")), 0);
    ASSERT_EQ(Line(FieldLine(10, 'A', "NAME")), 0);
    ASSERT_EQ(Line(FieldLine(5, 'N', "QTY")), 0);
    // A key line holds a four-digit position counted from 1 and a three-digit length. 0001004
    // covers bytes 0 to 3, the code; 0005010 below covers bytes 4 to 13, the name.
    ASSERT_EQ(Line("31<0001004>"), 0);
    ASSERT_EQ(Line("31<0005010>"), 0);
    ASSERT_EQ(Line(FileLine(1, "NOTES")), 0);
    ASSERT_EQ(Line(FieldLine(6, 'A', "TEXT")), 0);
    dictionary_complete_keys();
  }
  void CloseAll() override { data_files_close_all(); }

  // Builds the 19 bytes as the file stores them: code and name padded with blanks on the right or
  // cut, quantity set to the right. Record("B", "bravo", "7") is B with 3 blanks, bravo with 5,
  // then 4 blanks and 7.
  static std::string Record(const std::string& code, const std::string& name, const std::string& qty = "") {
    std::string record = code;
    record.resize(4, ' ');
    std::string n = name;
    n.resize(10, ' ');
    std::string q = qty;
    // The min keeps the unsigned subtraction from wrapping: for a quantity of 7 characters, 5 - 7
    // would be a huge count of blanks.
    q.insert(0, 5 - std::min<std::size_t>(5, q.size()), ' ');
    return record + n + q.substr(0, 5);
  }
  // Copies raw bytes into the working half, past the formatting of write_field. The other half
  // stays as it was, which is how a later update can tell that the record changed. It returns void
  // because ASSERT_EQ needs a void function.
  void Set(const std::string& code, const std::string& name, const std::string& qty = "") {
    StringValue buffer = record_buffer(kItems, record_half::working);
    ASSERT_EQ(buffer.length, kLength);
    std::memcpy(const_cast<char*>(buffer.pointer), Record(code, name, qty).data(), kLength);
  }
  ResultCode Insert(const std::string& code, const std::string& name, const std::string& qty = "") {
    Set(code, name, qty);
    return data_file_insert(kItems);
  }
  // The argument picks the half: 1 is the working one, 2 the other, and 3 gives both together, 38
  // bytes.
  std::string Buffer(std::uint16_t which = 1) { return str(record_buffer(kItems, which)); }
  std::string Code() { return Buffer().substr(0, 4); }
  // Walk leaves its key current, so tests that have walked by key 2 name key 1 here explicitly.
  ResultCode Find(const std::string& value, std::uint16_t flags = 0, std::int16_t key = -1) {
    return data_file_find(kItems, key, sv(value), flags);
  }
  // Codes in key order by moving first/next.
  std::string Walk(std::uint16_t key = 1) {
    // Changes the current key, the current record and the buffers, so a test must find its record
    // again after a walk. The loop stops at the first status other than 0, so a failing move shows
    // as a list that is too short.
    EXPECT_EQ(set_current_key(kItems, static_cast<std::int16_t>(key)), 0);
    std::string out;
    for (ResultCode s = data_file_move(kItems, move_code::first); s == 0; s = data_file_move(kItems, move_code::next)) {
      std::string code = Code();
      // For a code of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole text is
      // erased and just the comma is added.
      code.erase(code.find_last_not_of(' ') + 1);
      out += code + ",";
    }
    return out;
  }
  // Reads the index as 32-bit words in the machine's byte order: the count F of free numbers, the
  // count N of live records, the F free numbers, then N record numbers for each key. Bytes after
  // the last whole word are dropped. The index must have been flushed or closed first, or the
  // words are those of an older state.
  std::vector<std::uint32_t> IndexWords(const std::string& name) {
    std::string bytes = read(name);
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
  }
  static std::string Detail() { return str(error_detail_text()); }
  // The reverse of IndexWords, in the same byte order, for writing an index by hand or comparing a
  // whole one.
  static std::string Words(std::initializer_list<std::uint32_t> words) {
    std::string bytes;
    for (std::uint32_t w : words) bytes.append(reinterpret_cast<const char*>(&w), 4);
    return bytes;
  }
};

TEST_F(DataFileTest, InsertsGetRecordNumbersAndTheKeyOrder) {
  // A file without records opens with status end, not 0, because there is no first record to stand
  // on.
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  EXPECT_EQ(Insert("B", "bravo"), 0);
  EXPECT_EQ(Insert("A", "alpha"), 0);
  EXPECT_EQ(Insert("C", "charlie"), 0);
  // The arguments are key and position, and the result is a record number. Numbers follow the
  // insert order B 0, A 1, C 2, so the code order A, B, C reads 1, 0, 2.
  EXPECT_EQ(data_file_record_at(kItems, 1, 0), 1u);
  EXPECT_EQ(data_file_record_at(kItems, 1, 1), 0u);
  EXPECT_EQ(data_file_record_at(kItems, 1, 2), 2u);
  EXPECT_EQ(data_file_move(kItems, move_code::first), 0);
  EXPECT_EQ(Code(), "A   ");
  EXPECT_EQ(data_file_move(kItems, move_code::next), 0);
  EXPECT_EQ(Code(), "B   ");
  EXPECT_EQ(data_file_move(kItems, move_code::next), 0);
  EXPECT_EQ(Code(), "C   ");
  EXPECT_EQ(data_file_move(kItems, move_code::next), data_status::end);
  EXPECT_EQ(data_file_status(kItems), data_status::end);
  // The data file holds the records at n * L, with no header.
  ASSERT_EQ(data_file_close(kItems), 0);
  EXPECT_EQ(read("items.FD"), Record("B", "bravo") + Record("A", "alpha") + Record("C", "charlie"));
}

TEST_F(DataFileTest, ADuplicateKeyGivesStatus6AndFindsTheEarlierRecord) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  ASSERT_EQ(Insert("A", "first"), 0);
  ASSERT_EQ(Insert("B", "other"), 0);
  // The status reports the duplicate but the record is stored, as the count of 3 shows. Equal keys
  // stay in insert order, so key 1 lists records 0, 2, 1: the find stops at the first A and the
  // next move reaches the second one.
  EXPECT_EQ(Insert("A", "second"), data_status::duplicate);
  EXPECT_EQ(data_file_live_count(kItems), 3u);
  EXPECT_EQ(Find("A"), 0);
  EXPECT_EQ(Buffer().substr(4, 10), "first     ");
  EXPECT_EQ(data_file_current_record(kItems), 0u);
  EXPECT_EQ(data_file_move(kItems, move_code::next), 0);
  EXPECT_EQ(Buffer().substr(4, 10), "second    ");
}

TEST_F(DataFileTest, AFileWithALineFieldNeverReportsDuplicates) {
  dictionary_reset();
  ASSERT_EQ(Line(FileLine(1, "LINES")), 0);
  ASSERT_EQ(Line(FieldLine(4, 'A', "DOC")), 0);
  ASSERT_EQ(Line(FieldLine(3, 'N', "N_LINE")), 0);
  ASSERT_EQ(Line("31<0001004>"), 0);
  ASSERT_EQ(data_file_open(1, 0), data_status::end);
  // The 7 bytes are the document, D1 and two blanks, and the line number set to the right. The key
  // covers just the document, so both records have the same key and would otherwise report a
  // duplicate.
  std::memcpy(const_cast<char*>(record_buffer(1, 1).pointer), "D1    1", 7);
  EXPECT_EQ(data_file_insert(1), 0);
  std::memcpy(const_cast<char*>(record_buffer(1, 1).pointer), "D1    2", 7);
  EXPECT_EQ(data_file_insert(1), 0);
}

TEST_F(DataFileTest, ADeletedNumberIsReusedAndTheIndexFileHoldsTheFreeList) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  ASSERT_EQ(Insert("A", "a"), 0);
  ASSERT_EQ(Insert("B", "b"), 0);
  ASSERT_EQ(Find("A"), 0);
  ASSERT_EQ(data_file_delete(kItems, 0), 0);
  EXPECT_EQ(data_file_live_count(kItems), 1u);
  ASSERT_EQ(data_file_flush_index(kItems), 0);
  std::vector<std::uint32_t> words = IndexWords("items.DIR");
  // Two counts, one free number, and one live record under each of two keys: 5 words.
  ASSERT_EQ(words.size(), 2u + 1u + 1u * 2u);
  EXPECT_EQ(words[0], 1u);  // F
  EXPECT_EQ(words[1], 1u);  // N
  EXPECT_EQ(words[2], 0u);  // the free number
  // A deleted record keeps its place in the data file and is marked by 27 in its first byte.
  EXPECT_EQ(read("items.FD")[0], 27);
  ASSERT_EQ(Insert("C", "c"), 0);
  // The insert takes the free number 0 instead of extending the file, so after closing the free
  // list is empty and C stands where A was.
  EXPECT_EQ(data_file_current_record(kItems), 0u);
  ASSERT_EQ(data_file_close(kItems), 0);
  words = IndexWords("items.DIR");
  ASSERT_EQ(words.size(), 2u + 2u * 2u);
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[1], 2u);
  EXPECT_EQ(read("items.FD"), Record("C", "c") + Record("B", "b"));
}

// Four inserts get the numbers B 0, A 1, C 2, D 3, and D is deleted. The index then holds counts 1
// and 3, free number 3, the code order A, B, C as 1, 0, 2 and the name order alpha, yankee, zulu
// as 2, 1, 0.
TEST_F(DataFileTest, ClosingWritesTheIndexLayoutForEveryKey) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  ASSERT_EQ(Insert("B", "zulu"), 0);
  ASSERT_EQ(Insert("A", "yankee"), 0);
  ASSERT_EQ(Insert("C", "alpha"), 0);
  ASSERT_EQ(Insert("D", "delta"), 0);
  ASSERT_EQ(Find("D"), 0);
  ASSERT_EQ(data_file_delete(kItems, 0), 0);
  ASSERT_EQ(data_file_close(kItems), 0);
  // 8 + 4 F + 4 N K with F = 1, N = 3, K = 2.
  EXPECT_EQ(read("items.DIR"), Words({1, 3, 3, 1, 0, 2, 2, 1, 0}));
  EXPECT_FALSE(exists("items.DIR.new"));
}

TEST_F(DataFileTest, AnUnchangedIndexIsNotRewritten) {
  write("items.FD", Record("B", "b") + Record("A", "a"));
  // No free numbers, two live records, then 1, 0 for either key, since record 1 holds the lower
  // code and the lower name.
  std::string index = Words({0, 2, 1, 0, 1, 0});
  write("items.DIR", index);
  ASSERT_EQ(data_file_open(kItems, 0), 0);
  // An open that returns 0 has already read the first record by key 1, here record 1.
  EXPECT_EQ(Code(), "A   ");
  EXPECT_EQ(Walk(), "A,B,");
  EXPECT_EQ(Walk(2), "A,B,");
  ASSERT_EQ(data_file_close(kItems), 0);
  EXPECT_EQ(read("items.DIR"), index);
}

TEST_F(DataFileTest, FilesWrittenElsewhereReadBackAndRoundTrip) {
  // A data file and its index as another installation leaves them: a deleted record, a free list.
  std::string deleted = Record("X", "gone");
  deleted[0] = 27;
  std::string data = Record("M", "mike") + deleted + Record("E", "echo") + Record("Q", "quebec");
  // Record 1 is the free one. By code and by name alike the order is E 2, M 0, Q 3, so both key
  // arrays read 2, 0, 3.
  std::string index = Words({1, 3, 1, 2, 0, 3, 2, 0, 3});
  write("items.FD", data);
  write("items.DIR", index);
  ASSERT_EQ(data_file_open(kItems, 0), 0);
  EXPECT_EQ(Walk(), "E,M,Q,");
  EXPECT_EQ(Walk(2), "E,M,Q,");
  EXPECT_EQ(Find("Q", 0, 1), 0);
  EXPECT_EQ(Buffer().substr(4, 6), "quebec");
  // A change and its undoing leave the same bytes behind.
  ASSERT_EQ(Insert("K", "kilo"), 0);
  EXPECT_EQ(data_file_current_record(kItems), 1u);
  ASSERT_EQ(data_file_delete(kItems, 0), 0);
  ASSERT_EQ(data_file_close(kItems), 0);
  EXPECT_EQ(read("items.DIR"), index);
  std::string expected = data;
  // The data file does keep a trace of the change. K went into the free record 1, at offset 19,
  // and the delete put 27 over its first byte, leaving the rest of kilo in place. The free list is
  // again just 1, which is why the index matches byte for byte.
  expected.replace(kLength, kLength, Record("K", "kilo"));
  expected[kLength] = 27;
  EXPECT_EQ(read("items.FD"), expected);
}

// With two keys the index must have 2 + F + 2 N words. One live record needs 4, so the first
// index, with 3, is too short; the second has the right size but names record 5 in a file of one
// record. The last open shows that a refusal leaves the file number usable.
TEST_F(DataFileTest, AnIndexThatDoesNotFitIsRefused) {
  write("items.FD", Record("A", "a"));
  write("items.DIR", Words({0, 1, 0}));  // one key array short
  EXPECT_EQ(data_file_open(kItems, 0), rc::read_error);
  EXPECT_FALSE(data_file_is_open(kItems));
  write("items.DIR", Words({0, 1, 5, 5}));  // a record number beyond the data file
  EXPECT_EQ(data_file_open(kItems, 0), rc::read_error);
  write("items.DIR", Words({0, 1, 0, 0}));
  EXPECT_EQ(data_file_open(kItems, 0), 0);
}

// An index that accounts for fewer records than the data file holds (missing, empty, or
// written before records were appended) would hide them: the open is refused, naming the index,
// until the index is rebuilt; with the repair flag it is rebuilt from the records.
TEST_F(DataFileTest, AnIndexThatDoesNotAccountForEveryRecordIsRefused) {
  const std::string records = Record("A", "a") + Record("B", "b") + Record("C", "c");
  struct Case {
    const char* what;
    bool write_index;
    std::string index;
  };
  // The two stale indexes are consistent in themselves, with 5 and 6 words for their counts. What
  // gives them away is F + N: 1 + 1 and 0 + 2 are both 2, while the data file holds 3 records.
  const Case cases[] = {
      {"missing", false, ""},
      {"empty", true, ""},
      {"stale: record 1 listed as free, record 2 appended afterwards", true, Words({1, 1, 1, 0, 0})},
      {"stale: the last record appended afterwards", true, Words({0, 2, 0, 1, 0, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("items.FD", records);
    // The case before has left a good index behind, which would hide the missing one.
    std::remove(os("items.DIR").c_str());
    if (c.write_index) write("items.DIR", c.index);
    // Clears the error left by earlier steps, so that the detail text checked below comes from
    // this open.
    record_error(2, 0, 0, 0);
    EXPECT_EQ(data_file_open(kItems, 0), rc::read_error);
    EXPECT_NE(Detail().find("items.DIR"), std::string::npos) << Detail();
    EXPECT_FALSE(data_file_is_open(kItems));
    // A refused open must not touch the records, because the repair open rebuilds the index from
    // them.
    EXPECT_EQ(read("items.FD"), records);
    ASSERT_LT(data_file_open(kItems, open_flag::rebuild_index), 128);
    EXPECT_EQ(Walk(), "A,B,C,");
    ASSERT_EQ(Insert("D", "d"), 0);
    // The rebuilt index has no free numbers, so D is appended as record 3 behind the three old
    // ones.
    EXPECT_EQ(data_file_current_record(kItems), 3u);
    ASSERT_EQ(data_file_close(kItems), 0);
    EXPECT_EQ(read("items.FD"), records + Record("D", "d"));
    ASSERT_LT(data_file_open(kItems, 0), 128) << "the index written back accounts for every record";
    EXPECT_EQ(Walk(), "A,B,C,D,");
    ASSERT_EQ(data_file_close(kItems), 0);
  }
  // A data file cut inside a record is blamed on itself.
  write("items.FD", records.substr(0, records.size() - 1));
  // This index accounts for three records and is correct, so the fault can lie only in the data
  // file, which has 56 bytes instead of 57.
  write("items.DIR", Words({0, 3, 0, 1, 2, 0, 1, 2}));
  record_error(2, 0, 0, 0);
  EXPECT_EQ(data_file_open(kItems, 0), rc::read_error);
  EXPECT_NE(Detail().find("items.FD"), std::string::npos) << Detail();
  EXPECT_EQ(Detail().find("items.DIR"), std::string::npos) << Detail();
}

TEST_F(DataFileTest, FindBetweenKeysPositionsOnTheGreaterOne) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  ASSERT_EQ(Insert("AA", "a"), 0);
  ASSERT_EQ(Insert("CC", "c"), 0);
  ASSERT_EQ(Find("AA"), 0);
  EXPECT_EQ(Find("BB"), data_status::not_found);
  EXPECT_EQ(Code(), "AA  ");  // without flags the buffers keep their content
  // The position moves to CC, record 1, although the buffer still shows AA: after a find without
  // flags that misses, buffer and current record disagree.
  EXPECT_EQ(data_file_current_record(kItems), 1u);
  EXPECT_EQ(Find("BB", find_flag::read), data_status::not_found);
  EXPECT_EQ(Code(), "CC  ");
  // fill_key prepares a new record: the working half gets the searched value in its key field and
  // blanks elsewhere, and the other half is blanked.
  EXPECT_EQ(Find("BB", find_flag::fill_key), data_status::not_found);
  EXPECT_EQ(Buffer(), std::string("BB") + std::string(17, ' '));
  EXPECT_EQ(Buffer(2), std::string(19, ' '));
  EXPECT_EQ(Find("ZZ"), data_status::end);
  EXPECT_EQ(Find("C"), 0);  // compared over the value's own length
  EXPECT_EQ(Code(), "CC  ");
  EXPECT_EQ(Find(""), data_status::not_found);  // an empty value is one blank
  EXPECT_EQ(Find("CCCCCC"), data_status::end);  // cut to the key's length: "CCCC"
}

TEST_F(DataFileTest, FindByTheSecondKeyMakesItCurrent) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  ASSERT_EQ(Insert("A", "zulu"), 0);
  ASSERT_EQ(Insert("B", "alpha"), 0);
  // A value shorter than the key matches as a prefix, so zu finds zulu. By name the order is
  // alpha, record 1, then zulu, record 0, so one move back reaches B.
  EXPECT_EQ(Find("zu", 0, 2), 0);
  EXPECT_EQ(current_key(kItems), 2);
  EXPECT_EQ(Code(), "A   ");
  EXPECT_EQ(data_file_move(kItems, move_code::previous), 0);
  EXPECT_EQ(Code(), "B   ");
  // Moving back from the first record gives not_found, and end is kept for running off the other
  // side. The buffers are blanked unless read_not_found is added, which reads the first record in
  // spite of the status.
  EXPECT_EQ(data_file_move(kItems, move_code::previous), data_status::not_found);
  EXPECT_EQ(Buffer(), std::string(19, ' '));
  EXPECT_EQ(data_file_move(kItems, move_code::previous | move_code::read_not_found), data_status::not_found);
  EXPECT_EQ(Code(), "B   ");
  // The file has two keys, so key 3 is refused.
  EXPECT_EQ(set_current_key(kItems, 3), 168);
}

TEST_F(DataFileTest, MovesOnAnEmptyFileAndTheClearMove) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  EXPECT_EQ(data_file_move(kItems, move_code::first), data_status::end);
  EXPECT_EQ(data_file_move(kItems, move_code::last), data_status::end);
  ASSERT_EQ(Insert("A", "a"), 0);
  EXPECT_EQ(data_file_move(kItems, move_code::last), 0);
  EXPECT_EQ(data_file_move(kItems, 0x40), 0);  // any other code re-reads the current record
  EXPECT_EQ(Code(), "A   ");
  // The clear move blanks both halves, 38 bytes, and reports its own status. The file stays open
  // and can be walked again.
  EXPECT_EQ(data_file_move(kItems, move_code::clear), data_status::cleared);
  EXPECT_EQ(Buffer(3), std::string(38, ' '));
  EXPECT_EQ(data_file_move(kItems, move_code::first), 0);
}

TEST_F(DataFileTest, UpdateStoresChangesAndReordersChangedKeys) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  ASSERT_EQ(Insert("A", "mike"), 0);
  ASSERT_EQ(Insert("B", "november"), 0);
  ASSERT_EQ(Insert("C", "oscar"), 0);
  EXPECT_EQ(Walk(2), "A,B,C,");
  // Walk(2) left key 2 current, so the find by code has to name key 1.
  ASSERT_EQ(Find("C", 0, 1), 0);
  // After the find both halves are equal. Set changes the working one, and that difference is what
  // record_changed reports and what makes the update store. The new name alpha moves C to the
  // front of key 2, while key 1 keeps its order.
  Set("C", "alpha", "7");
  EXPECT_EQ(record_changed(kItems), 1);
  ASSERT_EQ(data_file_update(kItems), 0);
  EXPECT_EQ(Walk(2), "C,A,B,");
  EXPECT_EQ(Walk(1), "A,B,C,");
  ASSERT_EQ(Find("A", 0, 1), 0);
  Set("Z", "mike");
  ASSERT_EQ(data_file_update(kItems), 0);
  EXPECT_EQ(Walk(1), "B,C,Z,");
  EXPECT_EQ(Find("Z"), 0);
  // A changed code moves the record within the index, not within the data file: Z is still record
  // 0, where A was.
  EXPECT_EQ(data_file_current_record(kItems), 0u);
  ASSERT_EQ(data_file_close(kItems), 0);
  EXPECT_EQ(read("items.FD"), Record("Z", "mike") + Record("B", "november") + Record("C", "alpha", "7"));
}

// A find leaves both halves equal, so the update succeeds without anything to store.
TEST_F(DataFileTest, UpdateOfAnUnchangedRecordStoresNothing) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  ASSERT_EQ(Insert("A", "a"), 0);
  ASSERT_EQ(Find("A"), 0);
  EXPECT_EQ(record_changed(kItems), 0);
  EXPECT_EQ(data_file_update(kItems), 0);
  ASSERT_EQ(data_file_close(kItems), 0);
  EXPECT_EQ(read("items.FD"), Record("A", "a"));
}

TEST_F(DataFileTest, UpdateAndDeleteWithoutACurrentRecordFail) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  // Filling the buffer does not make a record current. Nothing has been found or inserted yet, so
  // both calls fail and the data file stays empty.
  Set("A", "a");
  EXPECT_EQ(data_file_update(kItems), rc::file_out_of_bounds);
  EXPECT_EQ(data_file_delete(kItems, 0), rc::file_out_of_bounds);
  EXPECT_EQ(read("items.FD"), "");
}

TEST_F(DataFileTest, DeleteWithFlag2FindsTheOldKeyAgain) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  ASSERT_EQ(Insert("A", "a"), 0);
  ASSERT_EQ(Insert("B", "b"), 0);
  ASSERT_EQ(Insert("C", "c"), 0);
  ASSERT_EQ(Find("B"), 0);
  // The status belongs to the find that follows the delete. B is gone, so it gives not_found, and
  // the next greater record, C, is read into the buffer.
  EXPECT_EQ(data_file_delete(kItems, 2), data_status::not_found);
  EXPECT_EQ(Code(), "C   ");
  EXPECT_EQ(Walk(), "A,C,");
  EXPECT_EQ(Walk(2), "A,C,");
}

// The record buffers live in the environment store, so entries written before and after their
// group move them while a file is walked; every move, find and field read must take them anew.
TEST_F(DataFileTest, AWalkSeesEveryRecordWhileOtherEnvironmentGroupsGrow) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    char code[8];
    // Tens and units each take two digits, so i = 12 gives 0102. Codes therefore rise with i, and
    // the walk must return them in insert order.
    std::snprintf(code, sizeof code, "%02d%02d", i / 10, i % 10);
    ASSERT_EQ(Insert(code, std::string("name") + code, std::to_string(i)), 0);
    expected += std::string(code) + ",";
  }
  ASSERT_EQ(env_write(10, 0, sv("00,01,02,03")), 0);
  for (std::uint16_t before : {std::uint16_t{5}, std::uint16_t{1}}) {
    SCOPED_TRACE(before);
    std::string walked;
    std::uint16_t entry = 0;
    for (ResultCode s = data_file_move(kItems, move_code::first); s == 0; s = data_file_move(kItems, move_code::next)) {
      // The field reads may leave entries on the work stack; releasing to the mark after each
      // record keeps it from growing over the 40 records.
      StackMark mark = work_stack_mark();
      StringValue code = read_field(kItems, 1, record_half::working);
      StringValue name = read_field(kItems, 2, record_half::working);
      // Entries below and above the buffers' group grow with every record read.
      ASSERT_EQ(env_write(before, entry, StringValue{code.pointer, code.length}), 0);
      ASSERT_EQ(env_write(20, entry, sv(std::string(40 + entry, 'x'))), 0);
      ++entry;
      // name0102 has 8 characters in a field of 10, hence the two blanks at the end.
      EXPECT_EQ(str(name), "name" + str(code) + "  ");
      walked += str(code) + ",";
      work_stack_release(mark);
    }
    EXPECT_EQ(walked, expected);
    // An item of expected is 4 characters and a comma, so entry i starts at i * 5: entry 12 is at
    // 60 and reads 0102.
    for (std::uint16_t i = 0; i < entry; ++i) EXPECT_EQ(str(env_read(before, i)), expected.substr(i * 5, 4));
    // A find by a value that points into the store itself.
    std::string page = str(list_item(env_read(10, 0), ',', 3));
    ASSERT_EQ(env_write(before, entry, sv("grown by one more entry")), 0);
    ASSERT_EQ(env_write(10, 1, sv(page + "05")), 0);
    // The searched text and the record buffers live in the same store, so the find must not lose
    // its value while it fills the buffers.
    ASSERT_EQ(data_file_find(kItems, 1, env_read(10, 1), 0), 0);
    EXPECT_EQ(Code(), page + "05");
    // This group has one entry more than group 20, the one written after the walk. Testing before
    // the decrement lets the unsigned counter reach entry 0 and still stop. Both groups must be
    // empty again before the next pass.
    for (std::uint16_t i = entry + 1; i-- > 0;) ASSERT_EQ(env_delete(before, i), 0);
    for (std::uint16_t i = entry; i-- > 0;) ASSERT_EQ(env_delete(20, i), 0);
  }
}

TEST_F(DataFileTest, SeekByAnotherKeyKeepsTheCurrentKey) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  ASSERT_EQ(Insert("A", "zulu"), 0);
  ASSERT_EQ(Insert("B", "alpha"), 0);
  ASSERT_EQ(Insert("C", "mike"), 0);
  clear_record(kItems, 0);
  // The last argument picks the halves to fill: 0 leaves both alone, 2 fills just the second and 3
  // fills both. The key given is used for this search alone, so key 1 stays current.
  EXPECT_EQ(data_file_seek_key(kItems, 2, sv("mike"), 0), 0);
  EXPECT_EQ(Buffer(3), std::string(38, ' '));
  EXPECT_EQ(current_key(kItems), 1);
  EXPECT_EQ(data_file_seek_key(kItems, 2, sv("zulu"), 2), 0);
  EXPECT_EQ(Buffer(2).substr(0, 1), "A");
  EXPECT_EQ(Buffer(1).substr(0, 1), " ");
  EXPECT_EQ(data_file_seek_key(kItems, 2, sv("alpha"), 3), 0);
  EXPECT_EQ(Code(), "B   ");
  EXPECT_EQ(Buffer(2).substr(0, 1), "B");
  // The next move by key 1 goes on from the record found.
  EXPECT_EQ(data_file_move(kItems, move_code::next), 0);
  EXPECT_EQ(Code(), "C   ");
  // Nothing follows zz by name, hence end; key 3 does not exist, hence 168.
  EXPECT_EQ(data_file_seek_key(kItems, 2, sv("zz"), 3), data_status::end);
  EXPECT_EQ(data_file_seek_key(kItems, 3, sv("x"), 3), 168);
}

TEST_F(DataFileTest, KeyPrefixMatchesDuringScans) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  ASSERT_EQ(Insert("AB1", "a"), 0);
  ASSERT_EQ(Insert("AB2", "b"), 0);
  ASSERT_EQ(Insert("AC1", "c"), 0);
  ASSERT_EQ(Find("AB"), 0);
  // 0 means the current record still starts with the value, 2 that the scan has passed it and can
  // stop, and 1 that the value is still ahead.
  EXPECT_EQ(key_prefix_matches(kItems, 0, sv("AB")), 0);
  ASSERT_EQ(data_file_move(kItems, move_code::next), 0);
  EXPECT_EQ(key_prefix_matches(kItems, 0, sv("AB")), 0);
  ASSERT_EQ(data_file_move(kItems, move_code::next), 0);
  EXPECT_EQ(key_prefix_matches(kItems, 0, sv("AB")), 2);  // passed going forward
  // Seen backward from AC1, AB is still to come, hence 1, and AD already lies behind, hence 2.
  EXPECT_EQ(key_prefix_matches(kItems, find_flag::backward, sv("AB")), 1);
  EXPECT_EQ(key_prefix_matches(kItems, find_flag::backward, sv("AD")), 2);
  ASSERT_EQ(data_file_move(kItems, move_code::next), data_status::end);
  // AC1 would match, but the scan has run off the end. The answer is 2, so a loop that tests the
  // prefix stops there.
  EXPECT_EQ(key_prefix_matches(kItems, 0, sv("AC")), 2);
}

struct RangeCounter {
  int calls;
};

// The callback of the range update: it counts its calls through the context and puts 1 into the
// last quantity byte. It takes the buffer anew on each call because the buffer can move. The range
// update stores the change, so the callback does no update itself.
ResultCode add_one(std::uint16_t file, void* context) {
  static_cast<RangeCounter*>(context)->calls++;
  StringValue buffer = record_buffer(file, record_half::working);
  const_cast<char*>(buffer.pointer)[18] = '1';
  return 0;
}

TEST_F(DataFileTest, UpdateRangeRunsOverMatchingRecordsAndRestoresThePosition) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  ASSERT_EQ(Insert("AB1", "a"), 0);
  ASSERT_EQ(Insert("AB2", "b"), 0);
  ASSERT_EQ(Insert("AC1", "c"), 0);
  ASSERT_EQ(Find("AC1"), 0);
  RangeCounter counter{0};
  EXPECT_EQ(data_file_update_range(kItems, 1, sv("AB"), 0, add_one, &counter), 0);
  // AB1 and AB2 match the prefix; AC1 does not and must keep a blank quantity.
  EXPECT_EQ(counter.calls, 2);
  EXPECT_EQ(Code(), "AC1 ");
  // The buffer alone could have been restored. Reading the current record again proves that the
  // position is back on AC1 as well.
  EXPECT_EQ(data_file_move(kItems, 0x40), 0);
  EXPECT_EQ(Code(), "AC1 ");
  ASSERT_EQ(Find("AB1"), 0);
  EXPECT_EQ(Buffer()[18], '1');
  ASSERT_EQ(Find("AC1"), 0);
  EXPECT_EQ(Buffer()[18], ' ');
  // Flag 4 creates the missing record first and says so in _RELRES.
  counter.calls = 0;
  EXPECT_EQ(data_file_update_range(kItems, 1, sv("ZZ"), find_flag::create, add_one, &counter), 0);
  // The callback runs once, on the new record. That record has ZZ from the search value, a blank
  // name, and the 1 set by the callback.
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(state_word_get(sysvar::rel_res), 4);
  ASSERT_EQ(Find("ZZ"), 0);
  EXPECT_EQ(Buffer(), Record("ZZ", "", "1"));
}

TEST_F(DataFileTest, OpeningExclusivelyWhileTheLockFileExistsGives175) {
  // Stands for a lock held by somebody else. The refused open must leave this file in place, since
  // it is not its own.
  write("items.lock", " ");
  EXPECT_EQ(data_file_open(kItems, open_flag::exclusive), rc::permission_denied);
  EXPECT_FALSE(data_file_is_open(kItems));
  EXPECT_TRUE(exists("items.lock"));
  std::filesystem::remove(folder_ + "/items.lock");
  ASSERT_EQ(data_file_open(kItems, open_flag::exclusive), data_status::end);
  EXPECT_EQ(read("items.lock"), " ");
  // Reopening with other flags keeps our own lock; closing removes it.
  ASSERT_EQ(data_file_open(kItems, open_flag::exclusive | open_flag::make_current), data_status::end);
  EXPECT_TRUE(exists("items.lock"));
  ASSERT_EQ(data_file_close(kItems), 0);
  EXPECT_FALSE(exists("items.lock"));
}

TEST_F(DataFileTest, LocksAreNotUsedWithUpstatBit2) {
  std::string old_temp = getenv("TEMP") ? getenv("TEMP") : "";
  // With this status bit the files get temporary names, so TEMP points to the test folder while
  // they are in use and is set back at the end.
  setenv("TEMP", folder_.c_str(), 1);
  write("items.lock", " ");
  state_word_set(sysvar::up_stat, 2);
  EXPECT_EQ(data_file_open(kItems, open_flag::exclusive), data_status::end);
  ASSERT_EQ(Insert("A", "a"), 0);
  ASSERT_EQ(data_file_close(kItems), 0);
  // The lock file was there before the open and was neither respected nor taken over, so closing
  // must not remove it.
  EXPECT_TRUE(exists("items.lock"));
  EXPECT_FALSE(exists("items.FD"));  // opened under temporary names
  setenv("TEMP", old_temp.c_str(), 1);
}

TEST_F(DataFileTest, OpenFlagsReadOnlyCurrentFileAndReopen) {
  EXPECT_FALSE(exists("items.FD"));
  // Even a read-only open creates the data file and the index when they are missing.
  ASSERT_EQ(data_file_open(kItems, open_flag::read_only | open_flag::make_current), data_status::end);
  EXPECT_TRUE(exists("items.FD"));
  EXPECT_TRUE(exists("items.DIR"));
  EXPECT_EQ(state_word_get(sysvar::cur_fil), kItems);
  // File number 0 means the current file.
  EXPECT_TRUE(data_file_is_open(0));
  // File 0 stands for ITEMS, which is open with these same flags. Such an open gives 0, although
  // the file is empty and its first open gave end.
  EXPECT_EQ(data_file_open(0, open_flag::read_only | open_flag::make_current), 0);
  state_word_set(sysvar::cur_fil, 0);
  // The dictionary has two files, so number 3 is refused before anything on disk matters.
  EXPECT_EQ(data_file_open(3, 0), 168);
  EXPECT_EQ(data_file_close(kItems), 0);
  EXPECT_EQ(data_file_move(kItems, move_code::first), rc::file_not_init);
}

TEST_F(DataFileTest, OpeningAFileInAMissingFolderFails) {
  dictionary_reset();
  // The folder stands between the asterisks. It does not exist and the open does not create it, so
  // items.FD cannot be made and the error detail names that file.
  ASSERT_EQ(Line("00*nowhere\\deeper*01ITEMS"), 0);
  ASSERT_EQ(Line(FieldLine(4, 'A', "CODE")), 0);
  dictionary_complete_keys();
  EXPECT_EQ(data_file_open(1, 0), rc::file_not_found);
  EXPECT_FALSE(data_file_is_open(1));
  EXPECT_NE(str(error_detail_text()).find("items.FD"), std::string::npos);
}

TEST_F(DataFileTest, FieldsAreFormattedForTheirTypeAndWidth) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  StackMark mark = work_stack_mark();
  EXPECT_EQ(write_field(kItems, 1, sv("AB")), 0);
  EXPECT_EQ(write_field(kItems, 2, sv("a name that is too long")), 0);
  EXPECT_EQ(write_field(kItems, 3, sv("42")), 0);
  // Text is set to the left and cut to its width, and a number is set to the right: 4 characters
  // of code, 10 of name, then 3 blanks and 42.
  EXPECT_EQ(Buffer(), "AB  a name tha   42");
  EXPECT_EQ(str(read_field(kItems, 2, 1)), "a name tha");
  EXPECT_EQ(str(read_field(kItems, 3, 2)), "     ");
  // A number that does not fit is refused, not cut as text is, because dropping digits would
  // change its value. The error record holds code 151 below and origin 13 in the upper 16 bits.
  EXPECT_EQ(write_field(kItems, 3, sv("1234567")), 151);
  EXPECT_EQ(last_error() & 0xFFFF, 151u);
  EXPECT_EQ(last_error() >> 16, 13u);
  EXPECT_EQ(write_field(kItems, 4, sv("x")), 168);
  EXPECT_EQ(write_field_by_reference(sv("NAME{ITEMS}"), sv("by ref")), 0);
  EXPECT_EQ(str(read_field(kItems, 2, 1)), "by ref    ");
  // Direction 1 copies the working half to the other, so nothing counts as changed. Direction 2
  // copies back, which undoes CD and brings AB again.
  EXPECT_EQ(copy_record_buffer(kItems, 1), 0);
  EXPECT_EQ(record_changed(kItems), 0);
  EXPECT_EQ(write_field(kItems, 1, sv("CD")), 0);
  EXPECT_EQ(copy_record_buffer(kItems, 2), 0);
  EXPECT_EQ(Code(), "AB  ");
  work_stack_release(mark);
}

TEST_F(DataFileTest, ASaveRunsTheStatementsFirst) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  Set("A", "a");
  EXPECT_EQ(save_record_with_statements(kItems, sv(""), 4), 0);
  EXPECT_EQ(data_file_live_count(kItems), 1u);
  // The open parenthesis is never closed, so the statements fail with a status of 128 or more. The
  // save stops there and the count stays at 1.
  EXPECT_GE(save_record_with_statements(kItems, sv("(1"), 4), 128);
  EXPECT_EQ(data_file_live_count(kItems), 1u);
}

TEST_F(DataFileTest, AReadOnlyFileRefusesStores) {
  write("items.FD", Record("A", "a"));
  write("items.DIR", Words({0, 1, 0, 0}));
  ASSERT_EQ(data_file_open(kItems, open_flag::read_only), 0);
  EXPECT_EQ(Insert("B", "b"), rc::write_error);
  EXPECT_EQ(error_code(), rc::write_error);  // the short write is recorded, with the data files' origin
  EXPECT_EQ(error_origin(), origin::data_file);
  // The record that could not be written must not be listed either, or the index would name a
  // record missing from the data file.
  EXPECT_EQ(data_file_live_count(kItems), 1u);
  ASSERT_EQ(Find("A"), 0);
  Set("A", "changed");
  EXPECT_EQ(data_file_update(kItems), rc::write_error);
  ASSERT_EQ(data_file_close(kItems), 0);
  EXPECT_EQ(read("items.FD"), Record("A", "a"));
}

TEST_F(DataFileTest, WithoutIndexRecordsAreOnlyAppended) {
  ASSERT_EQ(data_file_open(kItems, open_flag::without_index), data_status::end);
  ASSERT_EQ(Insert("B", "b"), 0);
  ASSERT_EQ(Insert("A", "a"), 0);
  // There is no key order to walk, so the first move finds nothing although two records were
  // stored. They lie in the data file in insert order, B before A.
  EXPECT_EQ(data_file_move(kItems, move_code::first), data_status::end);
  ASSERT_EQ(data_file_close(kItems), 0);
  EXPECT_EQ(read("items.FD"), Record("B", "b") + Record("A", "a"));
  EXPECT_FALSE(exists("items.DIR"));
}

TEST_F(DataFileTest, TheIndexIsWrittenOnlyOnFlushAndCloseHoweverItGrows) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  // 37 and 300 have no common factor, so i * 37 % 300 takes each value from 0 to 299 once: 300
  // different codes in scattered order, which makes the index grow at many places.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(Insert(std::to_string(1000 + (i * 37) % 300), "n"), 0);
  EXPECT_EQ(read("items.DIR"), "");
  ASSERT_EQ(data_file_flush_index(kItems), 0);
  std::vector<std::uint32_t> words = IndexWords("items.DIR");
  // Two counts, no free numbers and 300 record numbers for each of two keys: 602 words.
  ASSERT_EQ(words.size(), 2u + 2u * 300u);
  EXPECT_EQ(words[1], 300u);
  // Key 1 lists the records in code order: record i holds the code 1000 + (i * 37) % 300.
  for (std::uint32_t p = 0; p < 300; ++p) EXPECT_EQ(words[2 + p] * 37 % 300, p);
  // 1299 is the highest code, in record 227 since 227 * 37 % 300 is 299, so the next move must run
  // off the end.
  EXPECT_EQ(data_file_find(kItems, 1, sv("1299"), 0), data_status::found);
  EXPECT_EQ(data_file_move(kItems, move_code::next), data_status::end);
}

// Records appended and listed at once end in the same index as the same records inserted one by
// one: equal keys (among the new ones and with those already listed) keep their insert order,
// also after deletions left free numbers and when the file held records before.
TEST_F(DataFileTest, AppendedRecordsListedAtOnceGiveTheIndexOfInsertsOneByOne) {
  struct Row {
    std::string code;
    std::string name;
  };
  const std::vector<Row> before = {{"M", "same"}, {"C", "other"}, {"X", "same"}, {"D", "gone"}};
  // Filled once, before the two ways run, so both store the same rows. Chance repeats codes, and
  // three common names repeat often, so many keys are equal.
  std::vector<Row> batch;
  std::mt19937 random(3);
  for (int i = 0; i < 400; ++i)
    batch.push_back(Row{std::to_string(1000 + random() % 9000), (random() % 4 == 0) ? "same" : (random() % 2 ? "other" : "z")});
  batch.push_back(Row{"M", "same"});  // a code equal to one already listed
  std::string index_of[2], data_of[2];
  for (int way = 0; way < 2; ++way) {
    std::remove("items.FD");
    std::remove("items.DIR");
    ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
    for (const Row& row : before) ASSERT_LT(Insert(row.code, row.name), 128);
    ASSERT_EQ(Find("D"), data_status::found);
    ASSERT_EQ(data_file_delete(kItems, 0), 0);
    // The number of the first record to come: 4, since the deleted D still takes up a place.
    // Appends start there and leave the free number alone, and data_file_index_records later lists
    // what was stored from there on.
    std::uint32_t from = data_file_control(kItems)->record_count;
    for (const Row& row : batch) {
      if (way == 0) {
        // A repeated code gives the duplicate status, which is below 128 and counts as stored.
        ASSERT_LT(Insert(row.code, row.name), 128);
      } else {
        Set(row.code, row.name);
        ASSERT_EQ(data_file_append(kItems), 0);
      }
    }
    if (way == 1) {
      ASSERT_EQ(data_file_index_records(kItems, from), 0);
    }
    // One of the four earlier records was deleted, so 3 + 401 records are live either way.
    EXPECT_EQ(data_file_live_count(kItems), before.size() - 1 + batch.size());
    ASSERT_EQ(data_file_close(kItems), 0);
    index_of[way] = read("items.DIR");
    data_of[way] = read("items.FD");
  }
  // The insert reused the deleted record's number; the append went behind it: the data differ
  // there, so the index is compared as the order of codes and names it gives.
  auto orders = [](const std::string& index, const std::string& data) {
    std::vector<std::uint32_t> words(index.size() / 4);
    std::memcpy(words.data(), index.data(), words.size() * 4);
    std::string out;
    std::uint32_t live = words[1];
    // Skips the two counts and the free list: 2 words for the inserts, which used the free number
    // up, and 3 for the appends. From there 2 * live numbers cover both keys, each turned into the
    // 14 bytes of code and name.
    std::uint32_t start = 2 + words[0];
    for (std::uint32_t i = 0; i < 2 * live; ++i) out += data.substr(words[start + i] * kLength, 14) + "|";
    return out;
  };
  EXPECT_EQ(orders(index_of[0], data_of[0]), orders(index_of[1], data_of[1]));
  // The appends never filled the deleted place, so the file has 4 + 401 records, 7695 bytes.
  EXPECT_EQ(data_of[1].size(), (before.size() + batch.size()) * kLength);
}

// Names (key 2, 10 characters), many sharing their first 8 bytes, changed at random by updates:
// the index keeps key prefixes in its inner nodes, so each find and walk must still see the
// records' own bytes, also where only the last two characters differ.
TEST_F(DataFileTest, UpdatesOfKeysSharingTheirFirstBytesKeepFindsAndOrderRight) {
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  std::mt19937 random(11);
  std::map<std::string, std::string> name_of;  // code -> name
  // Makes 10 characters: a letter, 7 fixed ones and a number from 10 to 99. For i = 27 that is B,
  // REFIXES since 27 divides by 3, and 10 + 1, so BREFIXES11. The number sits in the last two
  // bytes, behind the first 8.
  auto name = [&](int i) {
    return std::string(1, static_cast<char>('A' + i % 26)) + (i % 3 ? "REFIXED" : "REFIXES") + std::to_string(10 + i / 26 % 90);
  };
  for (int i = 0; i < 3000; ++i) {
    std::string code = std::to_string(1000 + i);
    // There are 2340 different names for 3000 records, so some names must repeat and key 2 has
    // runs of equal keys from the start.
    name_of[code] = name(static_cast<int>(random() % 2340));
    ASSERT_LT(Insert(code, name_of[code]), 128);
  }
  for (int round = 0; round < 3000; ++round) {
    std::string code = std::to_string(1000 + random() % 3000);
    ASSERT_EQ(Find(code, 0, 1), data_status::found) << code;
    std::string renamed = name(static_cast<int>(random() % 2340));
    // Goes through the field call on the record just found. If chance picks the same name again,
    // the update has nothing to store and still gives 0.
    write_field(kItems, 2, sv(renamed));
    ASSERT_EQ(data_file_update(kItems), 0);
    name_of[code] = renamed;
  }
  // Key 2 walks in name order, equal names in some order, every record once.
  std::multiset<std::string> expected;
  // A multiset, because equal names count as often as they occur and a lost or doubled record must
  // show.
  for (const auto& [code, n] : name_of) expected.insert(n);
  std::vector<std::string> walked;
  ASSERT_EQ(set_current_key(kItems, 2), 0);
  for (ResultCode s = data_file_move(kItems, move_code::first); s == 0; s = data_file_move(kItems, move_code::next))
    walked.push_back(Buffer().substr(4, 10));
  ASSERT_EQ(walked.size(), expected.size());
  EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
  EXPECT_EQ(std::multiset<std::string>(walked.begin(), walked.end()), expected);
  // Each name is found by its whole value and by its first 9 bytes.
  for (const std::string& n : expected) {
    ASSERT_EQ(Find(n, 0, 2), data_status::found) << n;
    EXPECT_EQ(Buffer().substr(4, 10), n);
    // Nine bytes go one past the first 8 and leave the last digit open, so any record that agrees
    // in those nine is a right answer.
    ASSERT_EQ(Find(n.substr(0, 9), 0, 2), data_status::found) << n;
    EXPECT_EQ(Buffer().substr(4, 9), n.substr(0, 9));
  }
  // The numbers start at 10, so no name has a 0 in this place and the value falls between two
  // keys.
  EXPECT_EQ(Find("AREFIXED0", 0, 2), data_status::not_found);
  EXPECT_GE(Buffer().substr(4, 10), std::string("AREFIXED0"));
}

TEST_F(DataFileTest, WithoutRoomForARecordCacheRecordsAreReadFromDisk) {
  // Take every pool slot but one: the index gets it and the records stay on disk.
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  ASSERT_EQ(Insert("M", "mike"), 0);
  ASSERT_EQ(data_file_close(kItems), 0);
  std::vector<void*> blocks;
  // Asks for small blocks until the pool returns null, which uses up its slots rather than its
  // bytes. The blocks are kept so they can be given back later.
  for (void* block = pool_alloc(99, 8); block; block = pool_alloc(99, 8)) blocks.push_back(block);
  ASSERT_FALSE(blocks.empty());
  pool_free(99, blocks.back());
  blocks.pop_back();
  ASSERT_EQ(data_file_open(kItems, 0), 0);
  // The null pointer proves that the cache was left out, so the inserts, update, delete and walks
  // below work on the disk records.
  EXPECT_EQ(data_file_control(kItems)->cache.bytes, nullptr);
  ASSERT_EQ(Insert("C", "charlie"), 0);
  ASSERT_EQ(Insert("X", "xray"), 0);
  ASSERT_EQ(Find("M"), 0);
  Set("M", "alpha");
  ASSERT_EQ(data_file_update(kItems), 0);
  ASSERT_EQ(Find("X"), 0);
  ASSERT_EQ(data_file_delete(kItems, 0), 0);
  EXPECT_EQ(Walk(1), "C,M,");
  // M was renamed from mike to alpha, so it comes before C, charlie, by name.
  EXPECT_EQ(Walk(2), "M,C,");
  ASSERT_EQ(data_file_close(kItems), 0);
  // With the slots free again the next open gets its cache, and must read the same order that was
  // written without one.
  for (void* block : blocks) pool_free(99, block);
  ASSERT_EQ(data_file_open(kItems, 0), 0);
  EXPECT_NE(data_file_control(kItems)->cache.bytes, nullptr);
  EXPECT_EQ(Walk(2), "M,C,");
}

TEST_F(DataFileTest, MaintenanceMoveCodes) {
  // The place in the table is the action number, 0 to 14. Action 7, for example, gives 0x40, the
  // code that reads the current record again.
  const std::uint16_t expected[] = {255, 0xF01, 0xF24, 0xF16, 0, 0xF12, 0xF20, 0x40, 0xF00, 0xD00, 0x642, 0x42, 255, 0x46, 255};
  for (std::uint16_t action = 0; action <= 14; ++action) EXPECT_EQ(maintenance_move_code(action), expected[action]) << action;
}

// Random inserts, updates and deletes against a plain model, through several index growths and reopens:
// the order of every key, the free list and the data file stay exact.
TEST_F(DataFileTest, RandomOperationsMatchAModel) {
  std::mt19937 random(12345);
  std::map<std::uint32_t, std::string> live;  // record number -> bytes
  // Used as a stack: a delete pushes its number and an insert must take the number at the back,
  // the one freed last.
  std::vector<std::uint32_t> free_list;
  ASSERT_EQ(data_file_open(kItems, 0), data_status::end);
  // Four letters give just 16 codes of two characters, so many records share a code and the order
  // among equal keys is put to work.
  auto random_text = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('A' + random() % 4);
    return s;
  };
  // Asks the index for the record number at each position and looks its bytes up in the model. The
  // sort test compares the text alone, because equal keys may stand in any order here.
  auto check_order = [&](std::uint16_t key) {
    std::vector<std::pair<std::string, std::uint32_t>> values;
    for (std::uint32_t p = 0; p < data_file_live_count(kItems); ++p) {
      std::uint32_t n = data_file_record_at(kItems, key, p);
      ASSERT_TRUE(live.count(n)) << n;
      values.emplace_back(key == 1 ? live[n].substr(0, 4) : live[n].substr(4, 10), n);
    }
    ASSERT_EQ(values.size(), live.size());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
  };
  for (int round = 0; round < 3; ++round) {
    for (int step = 0; step < 400; ++step) {
      int action = static_cast<int>(random() % 10);
      if (action < 5 || live.empty()) {
        std::string code = random_text(2);
        std::string name = random_text(3);
        ResultCode status = Insert(code, name);
        ASSERT_LT(status, 128);
        std::uint32_t n = data_file_current_record(kItems);
        if (!free_list.empty()) {
          ASSERT_EQ(n, free_list.back());
          free_list.pop_back();
        }
        live[n] = Record(code, name);
      } else {
        auto it = live.begin();
        std::advance(it, random() % live.size());
        ASSERT_EQ(Find(it->second.substr(0, 4), 0, 1), 0);
        // Several records may share the key: move to this one.
        while (data_file_current_record(kItems) != it->first) ASSERT_EQ(data_file_move(kItems, move_code::next), 0);
        // Of the actions that reach this branch, 5 changes the code, 6 the name and 7 just the
        // quantity, which leaves both keys in place; 8 and 9 delete.
        if (action < 8) {
          std::string bytes = Record(action == 5 ? random_text(2) : it->second.substr(0, 4),
                                     action == 6 ? random_text(3) : it->second.substr(4, 10), std::to_string(step));
          Set(bytes.substr(0, 4), bytes.substr(4, 10), std::to_string(step));
          ASSERT_EQ(data_file_update(kItems), 0);
          // The model follows after the call has succeeded, with the same bytes that went into the
          // buffer.
          it->second = bytes;
        } else {
          ASSERT_EQ(data_file_delete(kItems, 0), 0);
          free_list.push_back(it->first);
          live.erase(it);
        }
      }
    }
    check_order(1);
    check_order(2);
    ASSERT_EQ(data_file_close(kItems), 0);
    std::vector<std::uint32_t> words = IndexWords("items.DIR");
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0], free_list.size());
    EXPECT_EQ(words[1], live.size());
    EXPECT_EQ(words.size(), 2 + free_list.size() + 2 * live.size());
    // The order must match as well as the numbers, because after the reopen inserts go on taking
    // numbers from the back of this list.
    EXPECT_TRUE(std::equal(free_list.begin(), free_list.end(), words.begin() + 2));
    std::string data = read("items.FD");
    for (auto& [n, bytes] : live) EXPECT_EQ(data.substr(n * kLength, kLength), bytes);
    for (std::uint32_t n : free_list) EXPECT_EQ(data[n * kLength], 27);
    // Allows any status below 128, since a file whose records were all deleted would open with
    // end. The orders are then checked again as read back from disk, and the next round works on
    // the reopened file.
    ASSERT_LT(data_file_open(kItems, 0), 128);
    check_order(1);
    check_order(2);
  }
}

}  // namespace
