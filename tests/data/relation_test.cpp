// Relations between data files: markers, key expressions and the relation operation.
#include "runtime/data/relations.h"
#include "tests/data/relation_fixture.h"

namespace {

// Starts each test with articles A1 (stock 10) and C3 (stock 5), and with an empty movs whose
// working record is clear. The tests fill that working record to supply the key value; no move is
// ever stored.
class Relations : public RelationTest {
 protected:
  void SetUp() override {
    RelationTest::SetUp();
    Open(kArticles);
    Open(kMoves);
    ASSERT_EQ(Insert(kArticles, {{"CODE", "A1"}, {"NAME", "Apple"}, {"STOCK", "10"}}), 0);
    ASSERT_EQ(Insert(kArticles, {{"CODE", "C3"}, {"NAME", "Cherry"}, {"STOCK", "5"}}), 0);
    Clear(kMoves);
  }
  std::string Expression(std::uint16_t source, std::uint16_t target, std::uint16_t relation) {
    StackMark mark = work_stack_mark();
    // The text is copied into a std::string before the release, because the result lives on the
    // work stack.
    std::string text = str(relation_expression(source, target, relation));
    work_stack_release(mark);
    return text;
  }
};

TEST_F(Relations, MarkersNameTheKeyAndTheExpression) {
  // The first marker ends in the characters of the second, "2R1K". A plain search for file 2 would
  // stop inside "12R1K2" and answer key 2, so the expected 3 proves that the whole target number
  // is matched.
  ASSERT_EQ(add_relation_text(kArticles, sv("12R1K2=NAME{}:2R1K3=CODE{articulos}")), 0);
  EXPECT_EQ(relation_key_number(kMoves, kArticles, 1), 1);
  EXPECT_EQ(Expression(kMoves, kArticles, 1), "CODE{movs}");
  EXPECT_EQ(relation_key_number(kArticles, kMoves, 1), 3) << "«12R1K» is not the marker of file 2";
  EXPECT_EQ(Expression(kArticles, kMoves, 1), "CODE{articulos}");
  // File 12 is not in the dictionary; reading a marker needs only the text.
  EXPECT_EQ(relation_key_number(kArticles, 12, 1), 2);
  EXPECT_EQ(relation_key_number(kMoves, kArticles, 2), 0);
  EXPECT_EQ(Expression(kMoves, kArticles, 2), "");
  // Neither the lookups nor the undefined relation may leave anything on the work stack.
  EXPECT_EQ(work_stack_mark(), 0);
}

TEST_F(Relations, AnAbsentRelationGives163AndChangesNothing) {
  Set(kMoves, {{"CODE", "A1"}});
  // Preset to a value no outcome here gives, to show that the result word is reset even when the
  // relation is refused.
  state_word_set(sysvar::rel_res, 7);
  EXPECT_EQ(relation_operation(kMoves, kArticles, 2, relation_flag::create, sv("NAME{articulos}='x'")), 163);
  EXPECT_EQ(state_word_get(sysvar::rel_res), 0);
  EXPECT_EQ(data_file_live_count(kArticles), 2u);
}

TEST_F(Relations, FindsAndUpdatesTheRelatedRecord) {
  Set(kMoves, {{"CODE", "C3"}, {"QTY", "2"}});
  // The expression CODE{movs} yields "C3", the article is read, and the statement turns 5 into
  // 5-2=3. Article reads the record again, so the check covers the stored value and not just the
  // buffer.
  EXPECT_EQ(relation_operation(kMoves, kArticles, 1, 0, sv("STOCK{articulos}=STOCK{articulos}-QTY{movs}")), 0);
  EXPECT_EQ(state_word_get(sysvar::rel_res), 0);
  EXPECT_EQ(Article("C3", "STOCK"), "3");
  EXPECT_EQ(Article("A1", "STOCK"), "10");
  // Without statements the record is only found and read.
  EXPECT_EQ(relation_operation(kMoves, kArticles, 1, 0, sv("")), 0);
  EXPECT_EQ(Field(kArticles, "NAME"), "Cherry");
}

TEST_F(Relations, CreateMakesAMissingRecordWithTheKeyInItsFields) {
  Set(kMoves, {{"CODE", "B2"}});
  EXPECT_EQ(relation_operation(kMoves, kArticles, 1, relation_flag::create, sv("NAME{articulos}='Banana'")), 0);
  // 4 tells the caller that the record was created rather than found.
  EXPECT_EQ(state_word_get(sysvar::rel_res), 4);
  EXPECT_EQ(data_file_live_count(kArticles), 3u);
  EXPECT_EQ(Article("B2", "NAME"), "Banana");
  EXPECT_EQ(Field(kArticles, "CODE"), "B2");
  // A key past every record (status 2) is created as well.
  Set(kMoves, {{"CODE", "Z9"}});
  // B2 above sorted before C3, so its find ended with status 1. Z9 sorts after every article, and
  // both endings must lead to a creation.
  EXPECT_EQ(relation_operation(kMoves, kArticles, 1, relation_flag::create, sv("")), 0);
  EXPECT_EQ(state_word_get(sysvar::rel_res), 4);
  EXPECT_EQ(Article("Z9", "CODE"), "Z9");
  // Without the flag a missing record is left missing.
  Set(kMoves, {{"CODE", "Q7"}});
  // The find status is handed back: Q7 is absent but Z9 follows it, which gives 1.
  EXPECT_EQ(relation_operation(kMoves, kArticles, 1, 0, sv("NAME{articulos}='x'")), 1);
  EXPECT_EQ(data_file_live_count(kArticles), 4u);
}

TEST_F(Relations, CreateAndNoWriteDeleteTheRelatedRecord) {
  Set(kMoves, {{"CODE", "A1"}});
  // Together the two flags mean deletion, not creation without writing, and the result word reads
  // 12.
  EXPECT_EQ(relation_operation(kMoves, kArticles, 1, relation_flag::create | relation_flag::no_write, sv("")), 0);
  EXPECT_EQ(state_word_get(sysvar::rel_res), 12);
  EXPECT_EQ(data_file_live_count(kArticles), 1u);
  EXPECT_EQ(Article("A1", "CODE"), "");
  // A missing record is not created by a deletion.
  EXPECT_EQ(relation_operation(kMoves, kArticles, 1, relation_flag::create | relation_flag::no_write, sv("")), 1);
  EXPECT_EQ(data_file_live_count(kArticles), 1u);
}

TEST_F(Relations, NoWriteLeavesAFoundRecordAsItIs) {
  Set(kMoves, {{"CODE", "A1"}});
  // A zero result does not mean that a change was stored: the file still holds 10.
  EXPECT_EQ(relation_operation(kMoves, kArticles, 1, relation_flag::no_write, sv("STOCK{articulos}=99")), 0);
  EXPECT_EQ(Article("A1", "STOCK"), "10");
}

TEST_F(Relations, AnEmptyKeyValueEndsWithNothingDone) {
  // An expression that yields an empty text means there is no related record. That counts as
  // success, and the create flag must not make an article with a blank key.
  ASSERT_EQ(add_relation_text(kMoves, sv("1R2K1=''")), 0);
  EXPECT_EQ(relation_operation(kMoves, kArticles, 2, relation_flag::create, sv("NAME{articulos}='x'")), 0);
  EXPECT_EQ(data_file_live_count(kArticles), 2u);
}

TEST_F(Relations, AnEvaluationErrorIsTheResult) {
  // The key expression itself cannot be evaluated, so its error code comes back in place of a find
  // status.
  ASSERT_EQ(add_relation_text(kMoves, sv("1R3K1=NOPE{9}")), 0);
  EXPECT_GE(relation_operation(kMoves, kArticles, 3, 0, sv("")), 128);
}

TEST_F(Relations, BrowseStepsToTheNextRecordAndClearsTheRequest) {
  Set(kMoves, {{"CODE", "A1"}});
  // Bit 64 of the screen status word is the request to step. The operation must clear it, or the
  // next browse would step again without being asked.
  state_word_set(sysvar::scr_stat, 64);
  EXPECT_EQ(relation_operation(kMoves, kArticles, 1, relation_flag::browse, sv("")), 0);
  EXPECT_EQ(state_word_get(sysvar::rel_res), 2);
  EXPECT_EQ(state_word_get(sysvar::scr_stat) & 64, 0);
  EXPECT_EQ(Field(kArticles, "CODE"), "C3");
  // Page Up steps back; with no_write it keeps stepping while the condition is false.
  ASSERT_EQ(Insert(kArticles, {{"CODE", "E5"}, {"NAME", "Elder"}}), 0);
  Set(kMoves, {{"CODE", "A1"}});
  state_word_set(sysvar::scr_stat, 64);
  // Here the statement text serves as a condition. Starting from A1, the step to C3 fails it with
  // "Cherry" and the next one stops at E5. FN$TRIM is needed because NAME is padded to ten
  // characters.
  EXPECT_EQ(relation_operation(kMoves, kArticles, 1, relation_flag::browse | relation_flag::no_write,
                               sv("FN$TRIM(NAME{articulos})=='Elder'")),
            0);
  EXPECT_EQ(Field(kArticles, "CODE"), "E5");
  Set(kMoves, {{"CODE", "C3"}});
  state_word_set(sysvar::scr_stat, 64);
  // This last-key value turns the step backwards, so browsing from C3 lands on A1.
  state_word_set(sysvar::last_key, 23);
  EXPECT_EQ(relation_operation(kMoves, kArticles, 1, relation_flag::browse, sv("")), 0);
  EXPECT_EQ(Field(kArticles, "CODE"), "A1");
}

TEST_F(Relations, StatementsOverEveryRelatedRecordWhenAsked) {
  // Two articles share the prefix "A": with _UPSTAT bit 32 every one of them is updated.
  ASSERT_EQ(Insert(kArticles, {{"CODE", "A2"}, {"NAME", "Apricot"}, {"STOCK", "4"}}), 0);
  // The expression takes only the first character of CODE, so "A1" gives the key value "A", which
  // both A1 and A2 start with.
  ASSERT_EQ(add_relation_text(kMoves, sv("1R4K1=FN$MIDS(CODE{movs};1;1)")), 0);
  Set(kMoves, {{"CODE", "A1"}});
  state_word_set(sysvar::up_stat, 1 | 32);
  EXPECT_EQ(relation_operation(kMoves, kArticles, 4, 0, sv("STOCK{articulos}=STOCK{articulos}+1")), 0);
  state_word_set(sysvar::up_stat, 1);
  // A1 goes from 10 to 11 and A2 from 4 to 5, while C3 lies outside the prefix and keeps its 5.
  EXPECT_EQ(Article("A1", "STOCK"), "11");
  EXPECT_EQ(Article("A2", "STOCK"), "5");
  EXPECT_EQ(Article("C3", "STOCK"), "5");
  // With flag 4 a key value that no record starts with creates the record first.
  Set(kMoves, {{"CODE", "Q1"}});
  state_word_set(sysvar::up_stat, 1 | 32);
  EXPECT_EQ(relation_operation(kMoves, kArticles, 4, relation_flag::create, sv("NAME{articulos}='Quince'")), 0);
  state_word_set(sysvar::up_stat, 1);
  EXPECT_EQ(state_word_get(sysvar::rel_res), 4);
  EXPECT_EQ(data_file_live_count(kArticles), 4u);
  // The created article carries the evaluated key value "Q" as its code, not the "Q1" held by the
  // move.
  EXPECT_EQ(Article("Q", "NAME"), "Quince");
}

}  // namespace
