// Update relations: loading the lists, selecting them, and stores that apply and revert them.
#include "tests/data/relation_fixture.h"

namespace {

// Stock follows the moves; a second list counts the units sold.
const char kRelationUpdates[] =
    "0200FILEREL(1;1;'STOCK{articulos}=STOCK{articulos}-_SGN*QTY{movs}')\r\n"
    "0201 FILEREL(1;1;'SOLD{articulos}=SOLD{articulos}+_SGN*QTY{movs}')\r\n"
    "0100 NOTE%=1\r\n"
    "0200 SIGNS$=SIGNS$+FN$MIDS('- +';_SGN+2;1)\r\n";

// Opens both files with two articles of known stock and no units sold, so each test can work out
// the expected totals. SIGNS$ starts empty and serves as a log: FN$MIDS('- +';_SGN+2;1) picks "-"
// for sign -1 and "+" for sign 1, so its text shows in which order statements were reverted and
// applied.
class UpdateRelations : public RelationTest {
 protected:
  void SetUp() override {
    RelationTest::SetUp();
    Open(kArticles);
    Open(kMoves);
    ASSERT_EQ(Insert(kArticles, {{"CODE", "A1"}, {"NAME", "Apple"}, {"STOCK", "10"}, {"SOLD", "0"}}), 0);
    ASSERT_EQ(Insert(kArticles, {{"CODE", "C3"}, {"NAME", "Cherry"}, {"STOCK", "5"}, {"SOLD", "0"}}), 0);
    Eval("SIGNS$=''");
  }
  std::string Statements(std::uint16_t file, const std::string& selector) {
    StackMark mark = work_stack_mark();
    std::string text = str(select_update_statements(file, sv(selector)));
    work_stack_release(mark);
    return text;
  }
  // A move line of document D1 for an article.
  void Move(int line, const std::string& code, const std::string& qty) {
    // Cleared first so that no value of an earlier move stays in the working record. The move is
    // not stored here; that is left to the call under test.
    Clear(kMoves);
    Set(kMoves, {{"DOC", "D1"}, {"N_LINE", std::to_string(line)}, {"CODE", code}, {"QTY", qty}});
  }
};

TEST_F(UpdateRelations, ListsOfAFileAreJoinedPerUpdateNumber) {
  write("TPRELUP.DAT", kRelationUpdates);
  // Entry numbers are compared with this count instead of fixed values, because a file's lists are
  // appended to whatever the group already holds.
  const std::uint16_t before = env_count(kUpdateRelationGroup);
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  const std::uint16_t s = update_relations_first(kMoves);
  EXPECT_EQ(s, before);
  // In each line's four digits the first two are the file and the last two the update number. The
  // two 0200 lines are joined with ";" although a 0100 line stands between them, so movs gets two
  // entries from three lines.
  EXPECT_EQ(update_relations_count(kMoves), 2);
  EXPECT_EQ(str(env_read(kUpdateRelationGroup, s)),
            "FILEREL(1;1;'STOCK{articulos}=STOCK{articulos}-_SGN*QTY{movs}');SIGNS$=SIGNS$+FN$MIDS('- +';_SGN+2;1)");
  EXPECT_EQ(str(env_read(kUpdateRelationGroup, s + 1)), "FILEREL(1;1;'SOLD{articulos}=SOLD{articulos}+_SGN*QTY{movs}')");
  EXPECT_EQ(Statements(kMoves, "1"), str(env_read(kUpdateRelationGroup, s)) + ";" + str(env_read(kUpdateRelationGroup, s + 1)));
  // Update 0 is part of every selection; an empty selector adds nothing to it, while "1" adds
  // update 1.
  EXPECT_EQ(Statements(kMoves, ""), str(env_read(kUpdateRelationGroup, s)));
  EXPECT_EQ(Statements(kMoves, "'1,7'"), Statements(kMoves, "1")) << "numbers beyond the file's lists select nothing";
  // Loading again changes nothing; the other file has its own lists.
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  EXPECT_EQ(update_relations_first(kMoves), s);
  ASSERT_EQ(load_update_relations(kArticles, sv("")), 0);
  // The lists of articulos come after the two entries of movs, as they were loaded second.
  EXPECT_EQ(update_relations_first(kArticles), s + 2);
  EXPECT_EQ(Statements(kArticles, "1"), "NOTE%=1");
}

TEST_F(UpdateRelations, NoneOrAMissingFileLoadsNothing) {
  // No update file has been written yet, and its absence counts as success. With "NONE" the file
  // exists but is not used.
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  EXPECT_EQ(update_relations_first(kMoves), kNoUpdateRelations);
  write("TPRELUP.DAT", kRelationUpdates);
  ASSERT_EQ(load_update_relations(kMoves, sv("NONE")), 0);
  EXPECT_EQ(update_relations_first(kMoves), kNoUpdateRelations);
  EXPECT_EQ(Statements(kMoves, "1"), "");
}

TEST_F(UpdateRelations, AFileWithoutLinesNeverSharesAnotherFilesLists) {
  write("TPRELUP.DAT", "0200 A%=1\r\n");
  // Articulos finds no lines and adds no entry, so the next free position is the one movs fills
  // right after. Articulos must not take that entry for its own.
  ASSERT_EQ(load_update_relations(kArticles, sv("")), 0);
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  EXPECT_EQ(Statements(kArticles, "1"), "");
  EXPECT_EQ(Statements(kMoves, ""), "A%=1");
}

TEST_F(UpdateRelations, InsertAppliesAndDeleteRevertsSoTheyCancelOut) {
  write("TPRELUP.DAT", kRelationUpdates);
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  Move(1, "A1", "3");
  ASSERT_EQ(store_record_with_updates(store_flag::insert, kMoves, sv("1"), sv("")), 0);
  EXPECT_EQ(data_file_live_count(kMoves), 1u);
  // An insert runs the statements with _SGN 1: stock 10-1*3=7 and sold 0+1*3=3. The sign word is
  // back at 0 afterwards, so statements run outside a store see no leftover sign.
  EXPECT_EQ(Article("A1", "STOCK"), "7");
  EXPECT_EQ(Article("A1", "SOLD"), "3");
  EXPECT_EQ(state_word_get(sysvar::sgn), 0);
  EXPECT_EQ(state_word_get(sysvar::up_stat) & 32, 0);
  EXPECT_EQ(state_word_get(sysvar::cur_fil), 0) << "the current file is given back";

  // Read the line back and delete it: the statements see the values read, with _SGN -1.
  ASSERT_EQ(data_file_find(kMoves, 1, sv("D1"), 0), 0);
  // The revert has to use the stored quantity 3, which gives 7+3=10. With the edited 9 the stock
  // would end at 16.
  Set(kMoves, {{"QTY", "9"}});  // an edit of the working record does not count for the revert
  ASSERT_EQ(store_record_with_updates(store_flag::erase, kMoves, sv("1"), sv("")), 0);
  EXPECT_EQ(data_file_live_count(kMoves), 0u);
  EXPECT_EQ(Article("A1", "STOCK"), "10");
  EXPECT_EQ(Article("A1", "SOLD"), "") << "zero is written as an empty number";
  // One "+" from the insert and one "-" from the deletion, so the statements ran exactly once for
  // each.
  EXPECT_EQ(Eval("SIGNS$"), "T +-");
}

TEST_F(UpdateRelations, UpdateRevertsTheOldValuesAndAppliesTheNewOnes) {
  write("TPRELUP.DAT", kRelationUpdates);
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  Move(1, "A1", "3");
  ASSERT_EQ(store_record_with_updates(store_flag::insert, kMoves, sv(""), sv("")), 0);
  ASSERT_EQ(data_file_find(kMoves, 1, sv("D1"), 0), 0);
  // Both the article and the quantity change. The revert must still follow the old code to give 3
  // back to A1 (7 to 10), and the new values then take 2 from C3 (5 to 3).
  Set(kMoves, {{"CODE", "C3"}, {"QTY", "2"}});
  ASSERT_EQ(store_record_with_updates(store_flag::update, kMoves, sv(""), sv("")), 0);
  EXPECT_EQ(Article("A1", "STOCK"), "10");
  EXPECT_EQ(Article("C3", "STOCK"), "3");
  // The first "+" is the insert; the update adds "-" for the old values, then "+" for the new
  // ones.
  EXPECT_EQ(Eval("SIGNS$"), "T +-+");
  ASSERT_EQ(data_file_find(kMoves, 1, sv("D1"), 0), 0);
  EXPECT_EQ(Field(kMoves, "QTY"), "2");
}

TEST_F(UpdateRelations, WithoutUpStatBit1RecordsAreStoredButNoStatementRuns) {
  write("TPRELUP.DAT", kRelationUpdates);
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  // Bit 1 of the word switches the statements on. Clearing it leaves the record operation itself
  // untouched.
  state_word_set(sysvar::up_stat, 0);
  Move(1, "A1", "3");
  ASSERT_EQ(store_record_with_updates(store_flag::insert, kMoves, sv("1"), sv("")), 0);
  EXPECT_EQ(data_file_live_count(kMoves), 1u);
  EXPECT_EQ(Article("A1", "STOCK"), "10");
  // The no-statements flag does the same whatever _UPSTAT says.
  state_word_set(sysvar::up_stat, 1);
  Move(2, "A1", "3");
  ASSERT_EQ(store_record_with_updates(store_flag::insert | store_flag::no_statements, kMoves, sv("1"), sv("")), 0);
  EXPECT_EQ(data_file_live_count(kMoves), 2u);
  EXPECT_EQ(Article("A1", "STOCK"), "10");
}

TEST_F(UpdateRelations, BlankCheckLeavesBlankRecordsAloneAndRefusesExistingKeys) {
  // The statement adds the sign, so COUNT% is the balance of applied and reverted runs and stays 0
  // as long as nothing runs.
  write("TPRELUP.DAT", "0100 COUNT%=COUNT%+_SGN\r\n");
  ASSERT_EQ(load_update_relations(kArticles, sv("")), 0);
  Eval("COUNT%=0");
  // Key 1 blank: nothing stored, nothing run (also not the revert of an update).
  Clear(kArticles);
  Set(kArticles, {{"NAME", "Nameless"}});
  EXPECT_EQ(store_record_with_updates(0x0D00, kArticles, sv(""), sv("")), 0);
  EXPECT_EQ(data_file_live_count(kArticles), 2u);
  EXPECT_EQ(Eval("COUNT%"), "N 0");
  ASSERT_EQ(data_file_find(kArticles, 1, sv("A1"), 0), 0);
  // The record was read with code A1, so an update would have old values to revert. The blank key
  // stops it before that, and A1 stays in the file unchanged.
  Set(kArticles, {{"CODE", ""}});
  EXPECT_EQ(store_record_with_updates(0x0F00, kArticles, sv(""), sv("")), 0);
  EXPECT_EQ(Eval("COUNT%"), "N 0");
  EXPECT_EQ(Article("A1", "NAME"), "Apple");
  // An insert with the blank check meeting an existing key 1: 5, nothing stored.
  Clear(kArticles);
  Set(kArticles, {{"CODE", "C3"}, {"NAME", "Again"}});
  // 5 lies below the error range from 128 up, so callers have to test for it separately from
  // failures.
  EXPECT_EQ(store_record_with_updates(0x0D00, kArticles, sv(""), sv("")), 5);
  EXPECT_EQ(data_file_live_count(kArticles), 2u);
  // A check expression that reads the same as for a blank record makes it blank.
  Clear(kArticles);
  Set(kArticles, {{"CODE", "D4"}});
  // The key is filled in, but NAME reads the same as in a blank record, and so the check
  // expression decides.
  EXPECT_EQ(record_is_blank_for(kArticles, sv("NAME{articulos}")), 1);
  Set(kArticles, {{"NAME", "Date"}});
  EXPECT_EQ(record_is_blank_for(kArticles, sv("NAME{articulos}")), 0);
  EXPECT_EQ(record_is_blank_for(kArticles, sv("")), 0);
  // The check compares with a blank record, so it has to restore the working record; otherwise the
  // store below would lose the name and code.
  EXPECT_EQ(Field(kArticles, "NAME"), "Date") << "the working record is put back";
  EXPECT_EQ(store_record_with_updates(0x0D00, kArticles, sv(""), sv("NAME{articulos}")), 0);
  EXPECT_EQ(data_file_live_count(kArticles), 3u);
  // Of all the stores in this test only the last one ran the statement, which gives 1, shown in
  // hundredths.
  EXPECT_EQ(Eval("COUNT%"), "N 100");
}

TEST_F(UpdateRelations, AFailingStatementStopsTheStoreWithItsCode) {
  write("TPRELUP.DAT", "0200 NOPE{9}=1\r\n");
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  Move(1, "A1", "3");
  // The insert comes before its statements and is not undone when one fails. A caller that gets an
  // error here must not assume that the record is absent.
  EXPECT_GE(store_record_with_updates(store_flag::insert, kMoves, sv(""), sv("")), 128);
  EXPECT_EQ(data_file_live_count(kMoves), 1u) << "the record operation stays done";
  EXPECT_EQ(state_word_get(sysvar::sgn), 0);
}

TEST_F(UpdateRelations, SelectorsOfScreens) {
  // The second argument is an entry count of the update group: only lists from that position on
  // are considered. The text is copied before the work stack is released.
  auto selector = [](const char* text, std::uint16_t mark) {
    StackMark m = work_stack_mark();
    std::string s = str(update_selector(sv(text), mark));
    work_stack_release(m);
    return s;
  };
  EXPECT_EQ(selector("NONE", 0), "");
  EXPECT_EQ(selector("3", 0), "3");
  EXPECT_EQ(selector("", 0), "") << "nothing loaded";
  ASSERT_EQ(env_push(kUpdateRelationGroup, sv("A%=1")), 0);
  EXPECT_EQ(selector("", 0), "1");
  // An empty entry adds no choice, so the selector stays "1". Only a third list with text makes
  // the result depend on the line number.
  ASSERT_EQ(env_push(kUpdateRelationGroup, sv("")), 0);
  EXPECT_EQ(selector("", 0), "1");
  ASSERT_EQ(env_push(kUpdateRelationGroup, sv("B%=1")), 0);
  state_word_set(sysvar::cur_fil, kArticles);
  EXPECT_EQ(selector("", 0), "") << "no N_LINE field";
  state_word_set(sysvar::cur_fil, kMoves);
  // The selector is an expression that is evaluated later for each record: 1 when N_LINE is 0, 2
  // when it is greater.
  EXPECT_EQ(selector("", 0), "1+(N_LINE{}>0)");
  // Three entries were pushed into an empty group, so none lies at position 3 or beyond.
  EXPECT_EQ(selector("", 3), "");
}

TEST_F(UpdateRelations, HeaderAndLineRecordsSelectTheirOwnLists) {
  write("TPRELUP.DAT", "0200 ALL%=ALL%+1\r\n0201 HEAD%=HEAD%+1\r\n0202 LINE%=LINE%+1\r\n");
  // Taken before loading, so the selector looks only at the lists that this test adds.
  const std::uint16_t mark = env_count(kUpdateRelationGroup);
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  // Must be set before the selector is built, because the N_LINE field is looked up in the current
  // file.
  state_word_set(sysvar::cur_fil, kMoves);
  StackMark m = work_stack_mark();
  std::string selector = str(update_selector(sv(""), mark));
  work_stack_release(m);
  Eval("ALL%=0;HEAD%=0;LINE%=0");
  // Line number 0 makes this the header record: the selector gives 1, which runs updates 0 and 1.
  // The two moves below give 2 and run updates 0 and 2.
  Move(0, "", "");
  ASSERT_EQ(store_record_with_updates(store_flag::insert, kMoves, sv(selector), sv("")), 0);
  Move(1, "A1", "1");
  ASSERT_EQ(store_record_with_updates(store_flag::insert, kMoves, sv(selector), sv("")), 0);
  Move(2, "A1", "1");
  ASSERT_EQ(store_record_with_updates(store_flag::insert, kMoves, sv(selector), sv("")), 0);
  // Update 0 ran for all three records, update 1 for the header alone and update 2 for the two
  // lines.
  EXPECT_EQ(Eval("ALL%"), "N 300");
  EXPECT_EQ(Eval("HEAD%"), "N 100");
  EXPECT_EQ(Eval("LINE%"), "N 200");
}

TEST_F(UpdateRelations, UnloadingForgetsListsAboveTheCut) {
  write("TPRELUP.DAT", kRelationUpdates);
  const std::uint16_t mark = env_count(kUpdateRelationGroup);
  ASSERT_EQ(load_update_relations(kArticles, sv("")), 0);
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  // The call names movs, but the cut removes each entry from the mark up, whichever file it
  // belongs to. Both files must then forget their positions.
  ASSERT_EQ(unload_update_relations(kMoves, mark), 0);
  EXPECT_EQ(env_count(kUpdateRelationGroup), mark);
  EXPECT_EQ(update_relations_first(kMoves), kNoUpdateRelations);
  EXPECT_EQ(update_relations_first(kArticles), kNoUpdateRelations) << "its entries are gone too";
  write("TPRELUP.DAT", "0200 X%=1\r\n");
  ASSERT_EQ(load_update_relations(kMoves, sv("")), 0);
  EXPECT_EQ(Statements(kMoves, ""), "X%=1");
  // The new list of movs now takes the position that articulos had before the cut. A remembered
  // position would make articulos run X%=1.
  EXPECT_EQ(Statements(kArticles, "1"), "");
}

}  // namespace
