// Hostile input for the data layer: mutated dictionary lines and files, mutated update-relation
// files and data files whose index (.DIR) or records (.FD) do not fit. Every case must end with a
// status or a result code, the work stack at its mark and no pool block behind. Fixed seeds keep
// every run the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/dictionary_load.h"
#include "runtime/data/record_buffer.h"
#include "runtime/data/relations.h"
#include "runtime/data/update_relations.h"
#include "runtime/expr/expression_evaluate.h"
#include "tests/data/relation_fixture.h"
#include "tests/support/mutation.h"

namespace {

// The alphabet is largely made of characters that mean something in dictionary lines and
// statements, so a changed text still gets past the first check of a parser quite often. The
// random numbers come from the caller's generator, so its seed fixes the whole run.
std::string mutate(std::mt19937& rng, const std::string& text, const std::vector<std::string>& seeds) {
  static const MutationRecipe recipe{"0123456789 *<>$%#{}()';:,.=\r\nAZNaz\t", 4, 4, 12, "0123456789"};
  return mutate_text(rng, text, recipe, seeds);
}

// Seed dictionary lines: files, fields of every kind of width, keys, relations, an include.
std::vector<std::string> dictionary_seeds() {
  // Next to well-formed lines stand edge cases: widths 999 and 0, a bracket without groups, the
  // highest column and length, a line of one digit, and an include of TP, which is the dictionary
  // that the file test itself loads.
  return {"00**01ARTICULOS",   "00*DATA\\SHOP*07Tickets", "00       006 ACODIGO",  "00       030 ANOMBRE",
          "00       008 2PRECIO", "00       003 NN_LINE",    "00       999 AHUGE",    "00       000 AZERO",
          "31<0001004>",        "32<0005010><0001002>",    "31 KEY <0001004>",      "61 rel:2,1,CODIGO{}",
          "62 relations:1R1K1=CODE{movs}", "00*$*00QZ",    "00*$*00TP",             "99 unknown",
          "",                   "0",                       "31<",                   "31<9999999>"};
}

// Base of the tests below. Dictionary tests replace the files of the relation fixture with their
// own lines, the others work on its articles and moves files.
class HostileData : public RelationTest {
 protected:
  // Loads lines into a fresh dictionary; every line gives 0 or a valid code.
  void load_lines(const std::vector<std::string>& lines) {
    dictionary_reset();
    // The load state carries the position from one line to the next, so it has to start afresh
    // together with the tables.
    state_ = DictionaryLoadState{0, 0, 0, sv("")};
    for (const std::string& line : lines) {
      const StackMark mark = work_stack_mark();
      // Unlike load_dictionary, this loop goes on after a refused line, so later lines meet the
      // tables in whatever state the refused one left them.
      const ResultCode code = dictionary_load_line(sv(line), &state_);
      ASSERT_TRUE(hostile_valid_code(code)) << code;
      ASSERT_EQ(work_stack_mark(), mark) << "dictionary_load_line left the stack above its mark";
    }
    // Run before the tables are read, so that default keys are among the keys visited.
    dictionary_complete_keys();
    // The tables read back without running off their ends.
    for (std::uint16_t file = 1; file <= file_count(); ++file) {
      const StackMark mark = work_stack_mark();
      // The results are not compared; the calls have to come back for whatever widths and segments
      // the lines set up.
      record_length(file);
      for (std::uint16_t key = 1; key <= key_count(file); ++key) key_length(file, key);
      file_logical_name(file);
      file_folder(file);
      work_stack_release(mark);
    }
    record_error(2, 0, 0, 0);
  }
};

TEST_F(HostileData, MutatedDictionaryLinesGiveACode) {
  std::mt19937 rng(31);
  const std::vector<std::string> seeds = dictionary_seeds();
  for (int i = 0; i < 600; ++i) {
    std::vector<std::string> lines;
    const int count = 1 + static_cast<int>(rng() % 8);
    for (int l = 0; l < count; ++l) {
      std::string line = seeds[rng() % seeds.size()];
      // About one line in four stays unchanged. Without valid file lines among them, most field
      // and key lines would be refused for want of a file.
      if (rng() % 4) line = mutate(rng, line, seeds);
      lines.push_back(line);
    }
    SCOPED_TRACE(i);
    load_lines(lines);
    // A failed ASSERT inside load_lines leaves that function and not the test, so the test has to
    // stop itself here.
    if (HasFatalFailure()) return;
  }
  dictionary_reset();
}

TEST_F(HostileData, MutatedDictionaryFilesGiveACode) {
  std::mt19937 rng(32);
  const std::vector<std::string> seeds = dictionary_seeds();
  // Gives the include line for QZ a real dictionary to read, so that includes can succeed as well
  // as fail.
  write("QZDICC.DAT", FileLine(1, "PRINTERS") + "\n" + FieldLine(8, 'A', "NAME") + "\n");
  for (int i = 0; i < 300; ++i) {
    std::string dictionary;
    const int count = 1 + static_cast<int>(rng() % 10);
    for (int l = 0; l < count; ++l) dictionary += seeds[rng() % seeds.size()] + ((rng() % 3) ? "\r\n" : "\n");
    // The text is changed as a whole, line ends included, so lines can also be joined, split or
    // cut off.
    dictionary = mutate(rng, dictionary, seeds);
    std::string relations = mutate(rng, "61 rel:2,1,CODIGO{}\r\n62 r:x\r\n", seeds);
    write("TPDICC.DAT", dictionary);
    write("TPREL.DAT", relations);
    SCOPED_TRACE(i);
    dictionary_reset();
    const StackMark mark = work_stack_mark();
    // Both files are written anew and the tables reset in each round, so a failure depends on this
    // round's two texts alone.
    const ResultCode code = load_dictionary(sv(""), sv("TP"), sv(""));
    ASSERT_TRUE(hostile_valid_code(code)) << code;
    ASSERT_EQ(work_stack_mark(), mark);
    record_error(2, 0, 0, 0);
  }
  dictionary_reset();
}

TEST_F(HostileData, ADictionaryThatIncludesItselfEnds) {
  // The include comes first, so the load meets its own dictionary again before it has defined a
  // file. The test asks that the load returns with a valid code and leaves open which one.
  write("TPDICC.DAT", "00*$*00TP\n" + FileLine(1, "A") + "\n" + FieldLine(3, 'A', "X") + "\n");
  dictionary_reset();
  const ResultCode code = load_dictionary(sv(""), sv("TP"), sv(""));
  EXPECT_TRUE(hostile_valid_code(code)) << code;
  dictionary_reset();
}

TEST_F(HostileData, MutatedUpdateRelationFilesGiveACode) {
  std::mt19937 rng(33);
  // A line is four digits and a statement. Some seeds break that form: no statement, two digits
  // only, an unclosed quote, and a number that belongs to neither file.
  const std::vector<std::string> seeds = {"0200 A%=1\r\n", "0201 B$='x'\r\n", "0100 NOTE%=1\r\n",
                                          "0299 Z%=Z%+_SGN\r\n", "0200", "02", "9999 X\r\n", "0200 '\r\n"};
  for (int i = 0; i < 400; ++i) {
    std::string file;
    const int count = 1 + static_cast<int>(rng() % 6);
    for (int l = 0; l < count; ++l) file += seeds[rng() % seeds.size()];
    file = mutate(rng, file, seeds);
    write("TPRELUP.DAT", file);
    SCOPED_TRACE(i);
    // Both calls are needed for a fresh start: one forgets the loaded relations, the other empties
    // their group in the environment. Otherwise a round could answer from the file of the round
    // before.
    update_relations_forget();
    env_pop_to(kUpdateRelationGroup, 0);
    const StackMark mark = work_stack_mark();
    // Besides the two defined files, 0 and 77 ask for files that are not in the dictionary.
    for (std::uint16_t data_file : {kArticles, kMoves, std::uint16_t{0}, std::uint16_t{77}}) {
      const ResultCode code = load_update_relations(data_file, sv(""));
      ASSERT_TRUE(hostile_valid_code(code)) << code;
      ASSERT_EQ(work_stack_mark(), mark);
      // Numbers from 0 to 119, so some have three digits where the file's lines have room for two.
      select_update_statements(data_file, sv(std::to_string(rng() % 120)));
      // A list that mixes usable numbers with the largest 16-bit value, a negative one and a
      // letter.
      select_update_statements(data_file, sv("1,2,99,65535,-1,x"));
      work_stack_release(mark);
    }
    record_error(2, 0, 0, 0);
  }
  update_relations_forget();
}

TEST_F(HostileData, MutatedRelationTextsGiveAKeyOrNothing) {
  std::mt19937 rng(36);
  // Relation and key numbers go from 0 past the 16-bit range: 65536 would wrap to 0 if it were cut
  // to 16 bits.
  const std::vector<std::string> seeds = {"62 relations:1R1K1=CODE{movs}", "1R2K2=NAME{movs}", ":", "R", "K", "=",
                                          "99R99K99=", "1R1K1=", "1R1K9=CODE{movs}", "1R1K1=FN$TRIM(CODE{movs})",
                                          "0R0K0=1", "1R65536K1=x", "-1R-1K-1=y"};
  Open(kArticles);
  Open(kMoves);
  // One stored article with code A1 gives intact relations a record to find, so the run covers
  // hits as well as misses.
  ASSERT_EQ(Insert(kArticles, {{"CODE", "A1"}, {"NAME", "Apple"}}), 0);
  // The texts pile up behind the file's own relation, each one read through all before it.
  for (int i = 0; i < 300; ++i) {
    std::string text = mutate(rng, seeds[rng() % seeds.size()], seeds);
    // The texts hold expressions that are evaluated below; those containing these words are left
    // out.
    if (text.find("FILE") != std::string::npos || text.find("WRITE") != std::string::npos) continue;
    SCOPED_TRACE(i);
    const StackMark mark = work_stack_mark();
    ASSERT_TRUE(hostile_valid_code(add_relation_text(kMoves, StringValue{text.data(), static_cast<std::uint16_t>(text.size())})));
    ASSERT_EQ(work_stack_mark(), mark);
    // An earlier operation may have changed the buffer, so it is set back to the code of the
    // stored article before the relations are tried.
    Clear(kMoves);
    Set(kMoves, {{"CODE", "A1"}});
    // Relation 0 and 99 and target 0 and 50 lie outside what is defined, and each pair is tried
    // with whatever texts have piled up so far.
    for (std::uint16_t relation : {0, 1, 2, 9, 99}) {
      for (std::uint16_t target : {kArticles, kMoves, std::uint16_t{0}, std::uint16_t{50}}) {
        relation_key_number(kMoves, target, relation);
        relation_expression(kMoves, target, relation);
        ASSERT_TRUE(hostile_valid_code(relation_operation(kMoves, target, relation, rng() % 2 ? relation_flag::browse : 0,
                                                  sv(rng() % 2 ? "" : "X%=1"))));
        work_stack_release(mark);
      }
    }
    record_error(2, 0, 0, 0);
  }
}

// Statements on fields of open files: references by name and number, of undefined files and
// fields, assigned texts and numbers of any width; the answers are results or codes.
TEST_F(HostileData, FieldStatementsGiveAResultOrACode) {
  std::mt19937 rng(38);
  Open(kArticles);
  Open(kMoves);
  // Valid references stand beside undefined files and fields, unbalanced braces and a second pair
  // of braces. DOC{} depends on the current file, which some rounds change first.
  const char* kFields[] = {"CODE{articulos}", "NAME{1}", "STOCK{1}", "SOLD{articulos}", "QTY{movs}", "N_LINE{2}",
                           "DOC{}", "CODE{0}", "CODE{99}", "NOPE{1}", "CODE{-1}", "{1}", "CODE{", "CODE{movs}{1}",
                           "_CURFIL", "KEY$(1)", "KEY$(2;1)", "IER(1)", "FN#FLEN(1)", "FN$FLDS(1)", "FN$FLDS(2;3)"};
  // Some values do not fit their field: the text of 20 characters is wider than the 4 bytes of
  // CODE, and texts also meet numeric fields.
  const char* kValues[] = {"'A1'", "''", "'" "0123456789ABCDEFGHIJ" "'", "12.5", "-99999999", "1E5", "'x'+'y'",
                           "FN$CHRS(65;300)", "STOCK{1}+1", "_CURFIL", "'\xff'"};
  int answered = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text = kFields[rng() % (sizeof kFields / sizeof *kFields)];
    if (rng() % 2) text += std::string("=") + kValues[rng() % (sizeof kValues / sizeof *kValues)];
    // The current file becomes a number from -1 to 3, so empty braces also meet file numbers that
    // do not exist.
    if (rng() % 4 == 0) text = "_CURFIL=" + std::to_string(static_cast<int>(rng() % 5) - 1) + ";" + text;
    SCOPED_TRACE(text);
    const StackMark mark = work_stack_mark();
    // Evaluating leaves its result on the work stack, and the release below drops it. Executing
    // the same text must leave nothing, so there the mark is compared and not released.
    const ResultCode code = expression_evaluate(sv(text));
    ASSERT_TRUE(hostile_valid_code(code));
    answered += code < 128;
    work_stack_release(mark);
    ASSERT_TRUE(hostile_valid_code(expression_execute(sv(text))));
    ASSERT_EQ(work_stack_mark(), mark);
    // Now and then the buffer is stored as the statements left it, so the file also takes in
    // records with odd contents.
    if (rng() % 50 == 0) {
      ASSERT_TRUE(hostile_valid_code(data_file_insert(kArticles)));
    }
    record_error(2, 0, 0, 0);
  }
  EXPECT_GT(answered, 1000);  // most statements reach a field
  // The current file is shared state and goes back to none at the end.
  state_word_set(sysvar::cur_fil, 0);
}

// A dictionary may describe keys that reach beyond the record or a record of one byte; the file
// still opens, stores, finds and rebuilds its index.
TEST_F(HostileData, KeysOutsideTheirRecordsStillWork) {
  dictionary_reset();
  state_ = DictionaryLoadState{0, 0, 0, sv("")};
  // The record is one byte long. The first key is 999 bytes, the second begins at column 9999, and
  // the third lists the same segment twice, from column 2, which is already past the end.
  for (const std::string& line : {FileLine(1, "ODD"), FieldLine(1, 'A', "C"), std::string("31<0001999>"),
                                  std::string("31<9999005><0001001>"), std::string("31<0002003><0002003><0001001>")})
    ASSERT_TRUE(hostile_valid_code(Line(line)));
  dictionary_complete_keys();
  ASSERT_GE(file_count(), 1);
  // Three records of one byte, the middle one holding 27, the mark of a deleted record. The pieces
  // are joined with + because "\x1bc" would be read as a single hex escape.
  write("odd.FD", std::string("a") + "\x1b" + "c");
  write("odd.DIR", "");
  std::mt19937 rng(37);
  // Three records and an empty index: refused, until repaired.
  ASSERT_EQ(data_file_open(1, 0), rc::read_error);
  const ResultCode opened = data_file_open(1, open_flag::rebuild_index);
  ASSERT_LT(opened, 128);
  {
    for (int i = 0; i < 200; ++i) {
      clear_record(1, 0);
      const std::string value(1, static_cast<char>('a' + rng() % 26));
      write_field(1, 1, sv(value));
      ASSERT_TRUE(hostile_valid_code(data_file_insert(1)));
      // The lines above name three keys, so number 4 asks for one that is not there.
      const std::int16_t key = static_cast<std::int16_t>(1 + rng() % 4);
      ASSERT_TRUE(hostile_valid_code(data_file_find(1, key, sv(value), find_flag::read)));
      if (rng() % 3 == 0) {
        ASSERT_TRUE(hostile_valid_code(data_file_delete(1, rng() % 2 ? 2 : 0)));
      }
    }
    ASSERT_TRUE(hostile_valid_code(data_file_rebuild_index(1)));
    ASSERT_TRUE(hostile_valid_code(data_file_close(1)));
  }
  // Files are closed while their definitions still exist; the reset comes after.
  data_files_close_all();
  dictionary_reset();
}

// Dictionaries built at random from well-formed lines (odd widths, types, key segments anywhere),
// then files of them opened, filled, searched, walked, rebuilt and closed.
TEST_F(HostileData, GeneratedDictionariesGiveWorkingFiles) {
  std::mt19937 rng(39);
  // Contains a blank and letters from several field types; sizeof - 1 keeps the closing zero byte
  // out of the draw.
  const char kTypes[] = "AN2VDILX0 ";
  int opened_files = 0;
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    dictionary_reset();
    state_ = DictionaryLoadState{0, 0, 0, sv("")};
    const int files = 1 + static_cast<int>(rng() % 3);
    for (int f = 1; f <= files; ++f) {
      ASSERT_TRUE(hostile_valid_code(Line(FileLine(static_cast<int>(rng() % 100), "GEN" + std::to_string(f)))));
      // From 0 to 5 fields, so a file may end up without a record at all.
      for (unsigned n = rng() % 6; n; --n) {
        // One field in eight may be up to 999 wide, the rest at most 11. Width 0 can come up in
        // both.
        const int width = rng() % 8 == 0 ? static_cast<int>(rng() % 1000) : static_cast<int>(rng() % 12);
        ASSERT_TRUE(hostile_valid_code(Line(FieldLine(width, kTypes[rng() % (sizeof kTypes - 1)], "F" + std::to_string(n)))));
      }
      for (unsigned k = rng() % 3; k; --k) {
        // 30 + f addresses file f: there is no include here to move the base, so the digit is the
        // file number itself.
        std::string line = std::to_string(30 + f) + "<";
        for (unsigned g = 1 + rng() % 3; g; --g) {
          char segment[16];
          const unsigned start = static_cast<unsigned>(rng() % 5 == 0 ? rng() % 10000 : rng() % 30);
          const unsigned length = static_cast<unsigned>(rng() % 5 == 0 ? rng() % 1000 : rng() % 10);
          // Four and three digits are exactly what the largest draws, 9999 and 999, need, so a
          // group is 7 characters in each case and the groups after it stay aligned.
          std::snprintf(segment, sizeof segment, "%04u%03u", start, length);
          line += segment;
        }
        ASSERT_TRUE(hostile_valid_code(Line(line + ">")));
      }
    }
    dictionary_complete_keys();
    for (std::uint16_t f = 1; f <= file_count(); ++f) {
      const ResultCode opened = data_file_open(f, 0);
      ASSERT_TRUE(hostile_valid_code(opened)) << opened;
      // A generated file may be refused. It is skipped, and the count at the end shows that enough
      // others were opened.
      if (opened >= 128) continue;
      ++opened_files;
      for (int r = 0; r < 30; ++r) {
        clear_record(f, 0);
        const std::uint16_t fields = file_definition(f) ? file_definition(f)->field_count : 0;
        for (std::uint16_t field = 1; field <= fields; ++field)
          write_field(f, field, sv(std::to_string(rng() % 50)));
        ASSERT_TRUE(hostile_valid_code(data_file_insert(f)));
        // Goes one past the last key. The + 1 also keeps the divisor above zero when a file has no
        // keys.
        const std::int16_t key = static_cast<std::int16_t>(1 + rng() % (key_count(f) + 1));
        ASSERT_TRUE(hostile_valid_code(data_file_find(f, key, sv(std::to_string(rng() % 50)), find_flag::read)));
        if (rng() % 4 == 0) {
          ASSERT_TRUE(hostile_valid_code(data_file_delete(f, rng() % 2 ? 2 : 0)));
        }
      }
      int steps = 0;
      for (ResultCode st = data_file_move(f, move_code::first); st == 0 && steps < 100; st = data_file_move(f, move_code::next))
        ++steps;
      // A file starts empty and takes 30 inserts at the most, so 100 steps mean that the walk goes
      // in a circle.
      ASSERT_LT(steps, 100);
      ASSERT_TRUE(hostile_valid_code(data_file_rebuild_index(f)));
      ASSERT_TRUE(hostile_valid_code(data_file_close(f)));
    }
    data_files_close_all();
    // The next round uses the same names with other record lengths, so data and index files must
    // be gone by then.
    for (std::uint16_t f = 1; f <= 3; ++f) {
      std::remove(os("gen" + std::to_string(f) + ".FD").c_str());
      std::remove(os("gen" + std::to_string(f) + ".DIR").c_str());
    }
    record_error(2, 0, 0, 0);
  }
  EXPECT_GT(opened_files, 40);
  dictionary_reset();
}

// Record bytes and index words for the articles file (CODE 4, NAME 10, STOCK 6, SOLD 6; two keys).
class HostileDataFile : public HostileData {
 protected:
  static std::string record(int n) {
    char text[40];
    // The widths are 4 + 10 + 6 + 6 = 26 bytes, the record length, with no separator or line end.
    // The modulo keeps the code at four digits.
    std::snprintf(text, sizeof text, "%04dN%-9d%6d%6d", n % 10000, 99 - n, n, 0);
    return std::string(text, 26);
  }
  static std::string words(const std::vector<std::uint32_t>& values) {
    std::string bytes;
    // Words are written in the byte order of the machine.
    for (std::uint32_t w : values) bytes.append(reinterpret_cast<const char*>(&w), 4);
    return bytes;
  }
  // A consistent pair: n records, record 1 deleted and on the free list.
  static void valid_pair(int n, std::string* data, std::string* index) {
    data->clear();
    std::vector<std::uint32_t> live;
    for (int r = 0; r < n; ++r) {
      std::string bytes = record(r);
      // 27 in the first byte marks the record as deleted; its other bytes stay.
      if (r == 1) bytes[0] = 27;
      else live.push_back(static_cast<std::uint32_t>(r));
      *data += bytes;
    }
    // The index holds the free count, the live count, the free record numbers and then the live
    // numbers once per key. Three records give 1, 2, 1, 0, 2, 0, 2. A single record has nothing
    // free and gives 0, 1, 0, 0.
    std::vector<std::uint32_t> w = {n > 1 ? 1u : 0u, static_cast<std::uint32_t>(live.size())};
    if (n > 1) w.push_back(1);
    for (int key = 0; key < 2; ++key) w.insert(w.end(), live.begin(), live.end());
    *index = words(w);
  }
  // Opens, walks both keys, finds, inserts, deletes and closes; every answer a status or a code.
  void exercise() {
    const StackMark mark = work_stack_mark();
    ResultCode code = data_file_open(kArticles, 0);
    ASSERT_TRUE(hostile_valid_code(code)) << code;
    // Counted so that a test can show that both outcomes happened. Each test gets its own fixture
    // object, so the counters start at 0.
    ++(code >= 128 ? refused_ : opened_);
    if (code >= 128) {
      // A refused open must leave nothing behind: the file is closed and the stack is back at its
      // mark.
      ASSERT_FALSE(data_file_is_open(kArticles));
      ASSERT_EQ(work_stack_mark(), mark);
      return;
    }
    for (std::int16_t key : {1, 2}) {
      ASSERT_TRUE(hostile_valid_code(set_current_key(kArticles, key)));
      int steps = 0;
      for (ResultCode s = data_file_move(kArticles, move_code::first); s == 0 && steps < 200;
           s = data_file_move(kArticles, move_code::next))
        ++steps;
      // A pair starts with at most 12 records, so 200 steps mean a cycle in the order.
      ASSERT_LT(steps, 200) << "a walk did not end";
      // The count goes on from the forward walk, so 400 limits both walks together.
      for (ResultCode s = data_file_move(kArticles, move_code::last); s == 0 && steps < 400;
           s = data_file_move(kArticles, move_code::previous))
        ++steps;
      ASSERT_TRUE(hostile_valid_code(data_file_find(kArticles, key, sv("0003"), find_flag::read)));
      // 3 - key is the other key: 2 for 1 and 1 for 2. The search thus leaves the key just made
      // current.
      ASSERT_TRUE(hostile_valid_code(data_file_seek_key(kArticles, static_cast<std::uint16_t>(3 - key), sv("N9"), 3)));
      ASSERT_TRUE(hostile_valid_code(key_prefix_matches(kArticles, find_flag::backward, sv("00"))));
      // Positions up to 19 reach past the at most 12 records; the call has to cope with those as
      // well.
      for (std::uint32_t p = 0; p < 20; ++p) data_file_record_at(kArticles, static_cast<std::uint16_t>(key), p);
    }
    ASSERT_TRUE(hostile_valid_code(data_file_update_range(kArticles, 1, sv("000"), 0, nullptr, nullptr)));
    // Updating needs a current record, and after damage there may be none, so the step depends on
    // the move. The delete below depends on its find in the same way.
    if (data_file_move(kArticles, move_code::first) == 0) {
      write_field(kArticles, 2, sv("changed"));
      ASSERT_TRUE(hostile_valid_code(data_file_update(kArticles)));
    }
    clear_record(kArticles, 0);
    write_field(kArticles, 1, sv("ZZ99"));
    ASSERT_TRUE(hostile_valid_code(data_file_insert(kArticles)));
    if (data_file_find(kArticles, 1, sv("0002"), find_flag::read) == 0) {
      ASSERT_TRUE(hostile_valid_code(data_file_delete(kArticles, 0)));
    }
    ASSERT_TRUE(hostile_valid_code(data_file_rebuild_index(kArticles)));
    ASSERT_TRUE(hostile_valid_code(data_file_close(kArticles)));
    // Checked even after a close that gave an error code: the file must not stay open for the next
    // round.
    ASSERT_FALSE(data_file_is_open(kArticles));
    work_stack_release(mark);
  }
  int opened_ = 0, refused_ = 0;
};

TEST_F(HostileDataFile, CorruptIndexFilesAreRefusedOrRead) {
  std::mt19937 rng(34);
  for (int i = 0; i < 300; ++i) {
    std::string data, index;
    valid_pair(1 + static_cast<int>(rng() % 12), &data, &index);
    // Corrupt whole words (counts, record numbers) or single bytes, or cut the file.
    const int kind = static_cast<int>(rng() % 6);
    const std::size_t words_in = index.size() / 4;
    if (kind >= 4 && words_in > 3) {
      // Sizes that fit, contents that do not: entries out of key order, or one record listed twice.
      const std::size_t a = 3 + rng() % (words_in - 3), b = 3 + rng() % (words_in - 3);
      if (kind == 4) std::swap_ranges(index.begin() + 4 * a, index.begin() + 4 * a + 4, index.begin() + 4 * b);
      else std::memcpy(&index[4 * a], &index[4 * b], 4);
    } else if (kind == 0 && index.size() >= 4) {
      // A third of the words are drawn from the full 32-bit range, the others are below 20 and
      // look like real counts. Then one in four becomes one of the four highest values, where
      // adding to it or multiplying by a size would wrap.
      std::uint32_t w = static_cast<std::uint32_t>(rng() % 3 == 0 ? rng() : rng() % 20);
      if (rng() % 4 == 0) w = 0xFFFFFFFFu - rng() % 4;
      std::memcpy(&index[4 * (rng() % (index.size() / 4))], &w, 4);
    } else if (kind == 1 && !index.empty()) {
      for (int b = 0; b < 3; ++b) index[rng() % index.size()] = static_cast<char>(rng());
    } else if (kind == 2) {
      // Any length from 0 to the full size, so the cut can fall inside a word or change nothing.
      index.resize(rng() % (index.size() + 1));
    } else {
      // One word too many: the size no longer agrees with the counts at the front.
      index += words({static_cast<std::uint32_t>(rng() % 16)});
    }
    // Both files are written again in each round, because exercise changes and rebuilds them.
    write("articulos.FD", data);
    write("articulos.DIR", index);
    SCOPED_TRACE(i);
    exercise();
    if (HasFatalFailure()) return;
    record_error(2, 0, 0, 0);
  }
  EXPECT_GT(opened_, 50);  // both outcomes were exercised
  EXPECT_GT(refused_, 50);
}

TEST_F(HostileDataFile, CorruptRecordFilesAreRefusedOrRead) {
  std::mt19937 rng(35);
  for (int i = 0; i < 300; ++i) {
    std::string data, index;
    valid_pair(1 + static_cast<int>(rng() % 12), &data, &index);
    const int kind = static_cast<int>(rng() % 3);
    if (kind == 0) {
      // A hit on a first byte can delete or revive a record, and a hit on a key field makes the
      // stored order of the index wrong.
      for (int b = 0; b < 6; ++b) data[rng() % data.size()] = static_cast<char>(rng());
    } else if (kind == 1) {
      data.resize(rng() % (data.size() + 1));  // records cut off, the index still lists them
    } else {
      // Records are 26 bytes, so a tail of 26 to 30 bytes also brings a whole record that the
      // index does not list.
      data += std::string(1 + rng() % 30, static_cast<char>(rng()));  // a partial record at the end
    }
    write("articulos.FD", data);
    // In about one round in five the index is removed, and the file has to be opened with records
    // alone.
    if (rng() % 5) write("articulos.DIR", index);
    else std::remove(os("articulos.DIR").c_str());
    SCOPED_TRACE(i);
    exercise();
    if (HasFatalFailure()) return;
    record_error(2, 0, 0, 0);
  }
}

}  // namespace
