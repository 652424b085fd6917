// The data-file built-ins on real files: FN#FLEN, FILEFIND, FILEREL, FILELOCATE, FILESEL, KEY$, IER.
#include "tests/data/relation_fixture.h"

namespace {

// The articles go in as B2, A1, C3, so insertion order differs from the order of key 1 and
// navigation results show that the key is followed. Articulos is made the current file, which the
// calls without a file argument rely on.
class DataBuiltins : public RelationTest {
 protected:
  void SetUp() override {
    RelationTest::SetUp();
    Open(kArticles);
    Open(kMoves);
    ASSERT_EQ(Insert(kArticles, {{"CODE", "B2"}, {"NAME", "Banana"}, {"STOCK", "7"}}), 0);
    ASSERT_EQ(Insert(kArticles, {{"CODE", "A1"}, {"NAME", "Apple"}, {"STOCK", "10"}}), 0);
    ASSERT_EQ(Insert(kArticles, {{"CODE", "C3"}, {"NAME", "Cherry"}, {"STOCK", "5"}}), 0);
    state_word_set(sysvar::cur_fil, kArticles);
  }
};

TEST_F(DataBuiltins, RecordCounts) {
  // Eval shows numbers in hundredths, so three records read as 300. The same holds for status
  // codes below: 100 is status 1 and 200 is status 2.
  EXPECT_EQ(Eval("FN#FLEN('articulos')"), "N 300");
  EXPECT_EQ(Eval("FN#FLEN('ARTICULOS')"), "N 300");
  EXPECT_EQ(Eval("FN#FLEN(1)"), "N 300");
  EXPECT_EQ(Eval("FN#FLEN('1')"), "N 300");
  EXPECT_EQ(Eval("FN#FLEN('')"), "N 300") << "the current file";
  EXPECT_EQ(Eval("FN#FLEN(2)"), "N 0");
  // A closed file answers from its index file.
  ASSERT_EQ(data_file_close(kArticles), 0);
  EXPECT_EQ(Eval("FN#FLEN('articulos')"), "N 300");
  // Any other name is a plain file's size.
  write("plain.txt", "12345");
  // The file holds five bytes, hence 500.
  EXPECT_EQ(Eval("FN#FLEN('plain.txt')"), "N 500");
}

TEST_F(DataBuiltins, FindsByKeyAndReadsKeys) {
  EXPECT_EQ(Eval("FILEFIND('B2';1)"), "N 0");
  // Key texts keep their full field width, so the four-character CODE comes back with two blanks.
  EXPECT_EQ(Eval("KEY$(1)"), "T B2  ");
  EXPECT_EQ(Eval("KEY$(1;2)"), "T Banana    ");
  // The last two arguments are a start and a length: three characters from position 1 of "Banana".
  EXPECT_EQ(Eval("KEY$(1;2;1;3)"), "T Ban");
  EXPECT_EQ(Eval("IER(1)"), "N 0");
  EXPECT_EQ(Eval("FILEFIND('B';1)"), "N 0") << "a prefix of the key";
  EXPECT_EQ(Eval("FILEFIND('Cherry';1;2)"), "N 0");
  EXPECT_EQ(Eval("KEY$(1)"), "T Cherry    ") << "key 2 became the current key";
  // "Bz" matches nothing but C3 still follows it, which gives status 1. "Z" lies past every key
  // and gives status 2.
  EXPECT_EQ(Eval("FILEFIND('Bz';1;1)"), "N 100");
  EXPECT_EQ(Eval("IER()"), "N 100");
  EXPECT_EQ(Eval("FILEFIND('Z';1)"), "N 200");
  EXPECT_EQ(Eval("IER('articulos')"), "N 200");
  // Flag 4: at the end the key text goes into the key fields.
  EXPECT_EQ(Eval("FILEFIND('Z9';1;1;4)"), "N 200");
  EXPECT_EQ(Eval("KEY$(1)"), "T Z9  ");
  // Flag 8: the first record for which the text holds as a condition.
  EXPECT_EQ(Eval("FILEFIND('STOCK{articulos}<6';1;1;8)"), "N 0");
  EXPECT_EQ(Eval("KEY$()"), "T C3  ");
  EXPECT_EQ(Eval("FILEFIND('STOCK{articulos}>99';1;1;8)"), "N 200");
  EXPECT_EQ(Eval("FILEFIND('A';'nofile')"), "E 168");
  EXPECT_EQ(Eval("KEY$(1;5)"), "E 168");
}

TEST_F(DataBuiltins, NavigationActions) {
  EXPECT_EQ(Eval("FILELOCATE('TOP';1)"), "N 0");
  EXPECT_EQ(Eval("KEY$(1)"), "T A1  ");
  EXPECT_EQ(Eval("FILELOCATE('NXT')"), "N 0");
  EXPECT_EQ(Eval("KEY$(1)"), "T B2  ");
  EXPECT_EQ(Eval("FILELOCATE('BOT')"), "N 0");
  EXPECT_EQ(Eval("KEY$()"), "T C3  ");
  // C3 is the last record by key 1, so there is nothing to step to.
  EXPECT_EQ(Eval("FILELOCATE('NXT')"), "N 200");
  EXPECT_EQ(Eval("FILELOCATE('PRV';1)"), "N 0");
  EXPECT_EQ(Eval("FILELOCATE('NEW';1)"), "N 300");
  EXPECT_EQ(Eval("IER(1)"), "N 300");
  // INS stores the working record; SVE updates the current one.
  EXPECT_EQ(Eval("CODE{articulos}='D4';NAME{articulos}='Date';FILELOCATE('INS')"), "N 0");
  EXPECT_EQ(Eval("FN#FLEN(1)"), "N 400");
  // The find has to come first, because SVE writes to the record that was last read.
  EXPECT_EQ(Eval("FILEFIND('A1');NAME{articulos}='Apricot';FILELOCATE('SVE')"), "N 0");
  EXPECT_EQ(Article("A1", "NAME"), "Apricot");
  EXPECT_EQ(Eval("FILEFIND('B2');FILELOCATE('DEL')"), "N 0");
  EXPECT_EQ(Eval("FN#FLEN(1)"), "N 300");
  EXPECT_EQ(Eval("FILELOCATE('PRN')"), "E 147") << "a screen action";
  EXPECT_EQ(Eval("FILELOCATE('JUMP')"), "E 147");
}

TEST_F(DataBuiltins, RelationsFromTheCurrentFile) {
  state_word_set(sysvar::cur_fil, kMoves);
  // The move is only set in the working record and never inserted; the relation reads CODE and QTY
  // from there, and the stock goes from 5 to 3.
  Set(kMoves, {{"CODE", "C3"}, {"QTY", "2"}});
  EXPECT_EQ(Eval("FILEREL(1;1;'STOCK{articulos}=STOCK{articulos}-QTY{movs}')"), "N 0");
  EXPECT_EQ(Article("C3", "STOCK"), "3");
  // No article Q7 exists, so the final argument 4 makes the relation create it, and _RELRES
  // reports 4.
  EXPECT_EQ(Eval("CODE{movs}='Q7';FILEREL('articulos';1;'NAME{articulos}=\"Quince\"';4)"), "N 0");
  EXPECT_EQ(Eval("_RELRES"), "N 400");
  EXPECT_EQ(Article("Q7", "NAME"), "Quince");
  // Movs defines only relation 1 to articulos, so relation 2 is refused.
  EXPECT_EQ(Eval("FILEREL(1;2;'')"), "E 163");
}

TEST_F(DataBuiltins, SelectingFiles) {
  EXPECT_EQ(Eval("FILESEL('movs')"), "N 200") << "the status of the empty file";
  EXPECT_TRUE(data_file_is_open(kMoves));
  EXPECT_FALSE(data_file_is_open(kArticles));
  EXPECT_EQ(state_word_get(sysvar::cur_fil), kMoves);
  EXPECT_EQ(Eval("FILESEL('articulos;1,movs')"), "N 0");
  EXPECT_TRUE(data_file_is_open(kArticles));
  // RESTORE goes back one selection, to movs alone, and not to the two files open at the start of
  // the test.
  EXPECT_EQ(Eval("FILESEL('RESTORE')"), "N 0");
  EXPECT_FALSE(data_file_is_open(kArticles));
  EXPECT_EQ(Eval("FILESEL('nofile')"), "E 168");
}

}  // namespace
