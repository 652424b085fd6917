/*
 * Feeds dictionary lines through Line one at a time and checks the tables they build: files,
 * fields with their offsets, keys, relation texts and the lookups on top of them. A field line
 * extends the file defined last, so the order of lines decides the record layout. A file without
 * key lines gets a default key when a key line for a later file arrives or when
 * dictionary_complete_keys runs. The last tests write TPDICC.DAT and TPREL.DAT into the fixture
 * folder and run load_dictionary, which reads the same lines and stops at the first refused one.
 */
#include <cstring>

#include "runtime/startup/error_detail.h"
#include "tests/data/data_fixture.h"

namespace {

class DictionaryTest : public DataTest {};

// An offset is the sum of the widths before it: 0, then 6, then 6 + 30 = 36, and the last width
// gives the length 36 + 8 = 44. File and field numbers start at 1, offsets at 0.
TEST_F(DictionaryTest, FieldsGetOffsetsAndTheRecordLength) {
  ASSERT_EQ(Line(FileLine(1, "ARTICULOS")), 0);
  ASSERT_EQ(Line(FieldLine(6, 'A', "CODIGO")), 0);
  ASSERT_EQ(Line(FieldLine(30, 'A', "NOMBRE   \t ")), 0);
  ASSERT_EQ(Line(FieldLine(8, '2', "PRECIO")), 0);
  ASSERT_EQ(file_count(), 1);
  EXPECT_EQ(record_length(1), 44);
  EXPECT_EQ(field_offset(1, 1), 0);
  EXPECT_EQ(field_offset(1, 2), 6);
  EXPECT_EQ(field_offset(1, 3), 36);
  EXPECT_EQ(field_width(1, 3), 8);
  EXPECT_EQ(field_type(1, 3), '2');
  EXPECT_EQ(str(field_name(1, 2)), "NOMBRE");
  EXPECT_EQ(file_definition(1)->kind, 1);
  EXPECT_EQ(file_definition(1)->field_count, 3);
  EXPECT_EQ(str(file_logical_name(1)), "articulos");
}

TEST_F(DictionaryTest, FileLineFolderAndNameLoseTrailingBlanks) {
  // The folder stands between the two stars. Behind the second star come two digits of kind and
  // then the name, so "*07Tickets" gives kind 7 and "tickets".
  ASSERT_EQ(Line("00*DATA\\SHOP  \t*07Tickets \t"), 0);
  EXPECT_EQ(str(file_folder(1)), "DATA\\SHOP");
  EXPECT_EQ(str(file_logical_name(1)), "tickets");
  EXPECT_EQ(file_definition(1)->kind, 7);
}

TEST_F(DictionaryTest, EmptyFolderTakesTheDefaultFolder) {
  // The default is in place before the file line is read; the line has no folder of its own and
  // takes this one.
  dictionary_set_default_folder(sv("C:\\SHOP"));
  ASSERT_EQ(Line(FileLine(1, "A")), 0);
  EXPECT_EQ(str(file_folder(1)), "C:\\SHOP");
}

TEST_F(DictionaryTest, NamesKeepTheirCaseWithAuxstatBit8) {
  // With this bit set neither the stored name nor the searched one is turned into small letters,
  // so "articulos" no longer finds "Articulos" and the answer is 0, no such file.
  state_word_set(sysvar::aux_stat, 8);
  ASSERT_EQ(Line(FileLine(1, "Articulos")), 0);
  EXPECT_EQ(str(file_logical_name(1)), "Articulos");
  EXPECT_EQ(file_number_by_name(sv("Articulos")), 1);
  EXPECT_EQ(file_number_by_name(sv("articulos")), 0);
}

TEST_F(DictionaryTest, FileNumberByNameComparesInSmallLetters) {
  ASSERT_EQ(Line(FileLine(1, "ARTICULOS")), 0);
  ASSERT_EQ(Line(FileLine(1, "TICKETS")), 0);
  // Numbers follow the order of definition, not the number written in the line: both lines say 1,
  // yet TICKETS becomes file 2.
  EXPECT_EQ(file_number_by_name(sv("Tickets")), 2);
  EXPECT_EQ(file_number_by_name(sv("articulos")), 1);
  EXPECT_EQ(file_number_by_name(sv("other")), 0);
}

TEST_F(DictionaryTest, DefaultKeyCoversFieldOneOrEndsWithNLine) {
  ASSERT_EQ(Line(FileLine(1, "A")), 0);
  ASSERT_EQ(Line(FieldLine(6, 'A', "CODE")), 0);
  ASSERT_EQ(Line(FieldLine(20, 'A', "NAME")), 0);
  ASSERT_EQ(Line(FileLine(1, "LINES")), 0);
  ASSERT_EQ(Line(FieldLine(6, 'A', "TICKET")), 0);
  ASSERT_EQ(Line(FieldLine(4, 'N', "N_LINE")), 0);
  ASSERT_EQ(Line(FieldLine(9, 'A', "TEXT")), 0);
  // No key line was fed, so the default keys come from this call. File 1 has no N_LINE and its key
  // is field one, 6 bytes; in file 2 the key runs through N_LINE, 6 + 4 = 10 bytes, and leaves
  // TEXT out.
  dictionary_complete_keys();
  KeySegment segments[5];
  ASSERT_EQ(key_count(1), 1);
  ASSERT_EQ(key_segments(1, 1, segments), 1);
  EXPECT_EQ(segments[0].offset, 0);
  EXPECT_EQ(segments[0].length, 6);
  ASSERT_EQ(key_segments(2, 1, segments), 1);
  EXPECT_EQ(segments[0].length, 10);
}

TEST_F(DictionaryTest, KeyLineGivesSegments) {
  ASSERT_EQ(Line(FileLine(1, "A")), 0);
  ASSERT_EQ(Line(FieldLine(6, 'A', "CODE")), 0);
  ASSERT_EQ(Line(FieldLine(4, 'A', "SUB")), 0);
  // The second digit of 31 names file 1. A group is four digits of start column, counted from 1,
  // and three of length: 0001 006 becomes offset 0, length 6, and 0007 004 becomes offset 6,
  // length 4. The text before the bracket is skipped.
  ASSERT_EQ(Line("31 key <00010060007004>"), 0);
  KeySegment segments[5];
  ASSERT_EQ(key_count(1), 1);
  ASSERT_EQ(key_segments(1, 1, segments), 2);
  EXPECT_EQ(segments[0].offset, 0);
  EXPECT_EQ(segments[0].length, 6);
  EXPECT_EQ(segments[1].offset, 6);
  EXPECT_EQ(segments[1].length, 4);
  EXPECT_EQ(key_length(1, 1), 10);
}

TEST_F(DictionaryTest, KeyLineReadsAtMostFiveGroupsAndIgnoresAPartialOne) {
  ASSERT_EQ(Line(FileLine(1, "A")), 0);
  ASSERT_EQ(Line(FieldLine(40, 'A', "X")), 0);
  // Six groups of seven digits; the sixth, 0006001, is dropped without an error.
  ASSERT_EQ(Line("31<000100100020010003001000400100050010006001>"), 0);
  // A null array asks for the number of segments alone.
  EXPECT_EQ(key_segments(1, 1, nullptr), 5);
  ASSERT_EQ(Line("31<0001002000>"), 0);  // one group and a partial one
  // Another key line for the same file appends a key, hence key number 2.
  EXPECT_EQ(key_segments(1, 2, nullptr), 1);
}

TEST_F(DictionaryTest, KeysForALaterFileGiveEarlierFilesTheirDefaultKey) {
  ASSERT_EQ(Line(FileLine(1, "A")), 0);
  ASSERT_EQ(Line(FieldLine(3, 'A', "X")), 0);
  ASSERT_EQ(Line(FileLine(1, "B")), 0);
  ASSERT_EQ(Line(FieldLine(5, 'A', "Y")), 0);
  ASSERT_EQ(Line(FieldLine(5, 'A', "Z")), 0);
  // dictionary_complete_keys is not called here: this line itself gives file 1 its default key,
  // the 3 bytes of X. Column 6 is offset 5, the start of Z.
  ASSERT_EQ(Line(KeyLine(2, {{6, 5}})), 0);
  ASSERT_EQ(Line(KeyLine(2, {{1, 10}})), 0);
  EXPECT_EQ(key_count(1), 1);
  EXPECT_EQ(key_length(1, 1), 3);
  // Two keys, not three: a file with key lines of its own gets no default key on top.
  EXPECT_EQ(key_count(2), 2);
  KeySegment segment;
  key_segments(2, 1, &segment);
  EXPECT_EQ(segment.offset, 5);
  key_segments(2, 2, &segment);
  EXPECT_EQ(segment.length, 10);
}

TEST_F(DictionaryTest, BadKeyAndRelationLinesAreRefused) {
  ASSERT_EQ(Line(FileLine(1, "A")), 0);
  ASSERT_EQ(Line(FieldLine(3, 'A', "X")), 0);
  EXPECT_EQ(Line(KeyLine(2, {{1, 3}})), 163);  // file 2 does not exist
  EXPECT_EQ(Line("31 no groups"), 163);
  EXPECT_EQ(Line("31<0000003>"), 163);           // a start column of 0
  EXPECT_EQ(Line("31<0001000>"), 163);           // a key of no length
  // Here too the second digit names a file, and file 2 is missing. Relation lines answer 151 where
  // key lines answer 163.
  EXPECT_EQ(Line("62 rel:text"), 151);
}

TEST_F(DictionaryTest, RelationTextsAreJoinedWithColons) {
  ASSERT_EQ(Line(FileLine(1, "A")), 0);
  ASSERT_EQ(Line("61 first:2,1,CODE{}"), 0);
  // The first colon ends the label, which is dropped. Later colons belong to the text, so X:Y
  // stays whole.
  ASSERT_EQ(Line("61 second:3,1,X:Y"), 0);
  // A line without a colon adds nothing and still gives 0.
  ASSERT_EQ(Line("61 no colon"), 0);
  EXPECT_EQ(str(file_relation_texts(1)), "2,1,CODE{}:3,1,X:Y");
}

TEST_F(DictionaryTest, ThirtyFilesAreAcceptedAndTheThirtyFirstRefused) {
  for (int i = 1; i <= 30; ++i) ASSERT_EQ(Line(FileLine(1, "F" + std::to_string(i))), 0) << i;
  EXPECT_EQ(Line(FileLine(1, "F31")), 161);
  // The refused line leaves the table as it was.
  EXPECT_EQ(file_count(), 30);
}

TEST_F(DictionaryTest, FieldBeforeAnyFileIsRefused) {
  EXPECT_EQ(Line(FieldLine(3, 'A', "X")), 161);
  // The direct call is refused with the same code as the line.
  EXPECT_EQ(define_field(sv("X"), 3, 'A'), 161);
}

TEST_F(DictionaryTest, ARecordLongerThanTwoBuffersCanHoldIsRefused) {
  ASSERT_EQ(Line(FileLine(1, "A")), 0);
  // 32 fields of 999 bytes make 31968. One more would make 32967, which is refused, and the record
  // length stays at its last good value.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(Line(FieldLine(999, 'A', "F" + std::to_string(i))), 0);
  EXPECT_EQ(Line(FieldLine(999, 'A', "ONE_TOO_MANY")), 168);
  EXPECT_EQ(record_length(1), 32 * 999);
}

TEST_F(DictionaryTest, BlankLinesAndHighTypesAreIgnored) {
  ASSERT_EQ(Line(FileLine(1, "A")), 0);
  ASSERT_EQ(Line(""), 0);
  ASSERT_EQ(Line("   \t"), 0);
  ASSERT_EQ(Line("95 anything*at all"), 0);
  EXPECT_EQ(file_count(), 1);
  EXPECT_EQ(file_definition(1)->field_count, 0);
}

TEST_F(DictionaryTest, FieldReferencesByNameAndNumber) {
  ASSERT_EQ(Line(FileLine(1, "ARTICULOS")), 0);
  ASSERT_EQ(Line(FieldLine(6, 'A', "CODIGO")), 0);
  ASSERT_EQ(Line(FieldLine(30, 'A', "NOMBRE")), 0);
  // The file in braces may be a name or a number, and so may the field; both spellings must end at
  // the same index.
  FieldReference by_name = field_reference(sv("NOMBRE{ARTICULOS}"));
  FieldReference by_number = field_reference(sv("2{1}"));
  ASSERT_EQ(by_name.code, 0);
  ASSERT_EQ(by_number.code, 0);
  EXPECT_EQ(by_name.file, 1);
  EXPECT_EQ(by_name.field, 2);
  EXPECT_EQ(by_name.index, by_number.index);
  EXPECT_EQ(by_number.field, 2);

  // Empty braces mean the current file, so cur_fil has to be set first.
  state_word_set(sysvar::cur_fil, 1);
  FieldReference current = field_reference(sv("NOMBRE{}"));
  EXPECT_EQ(current.code, 0);
  EXPECT_EQ(current.field, 2);

  FieldReference bare = field_reference(sv("NOMBRE"));
  EXPECT_GE(bare.code, 128);
  // rfind with position 0 tests for a prefix, so the rest of the detail text is left open.
  EXPECT_EQ(str(error_detail_text()).rfind("Field:", 0), 0u);
  // Malformed references: a closing brace before the opening one, field number 0, and text behind
  // the closing brace.
  EXPECT_GE(field_reference(sv("NOMBRE}{1}")).code, 128);
  EXPECT_GE(field_reference(sv("0{1}")).code, 128);
  EXPECT_GE(field_reference(sv("NOMBRE{1}x")).code, 128);
  // The file is looked up before the field: an unknown file gives 161, an unknown field of a known
  // file 168.
  EXPECT_EQ(field_reference(sv("NOMBRE{2}")).code, 161);
  EXPECT_EQ(field_reference(sv("NOMBRE{other}")).code, 161);
  EXPECT_EQ(field_reference(sv("3{1}")).code, 168);
  EXPECT_EQ(field_reference(sv("PRECIO{1}")).code, 168);
  // The detail comes from PRECIO{1}: the file was found, the name was not, so the field number is
  // 0.
  EXPECT_EQ(str(error_detail_text()), "(File:1, Field:0)");
}

TEST_F(DictionaryTest, CheckFileFieldReportsOutOfRange) {
  ASSERT_EQ(Line(FileLine(1, "A")), 0);
  ASSERT_EQ(Line(FieldLine(3, 'A', "X")), 0);
  EXPECT_EQ(check_file_field(1, 1), 0);
  EXPECT_EQ(check_file_field(1, 2), 168);
  EXPECT_EQ(str(error_detail_text()), "(File:1, Field:2)");
  // An undefined file gives 168 here, while field_reference answers 161 for it.
  EXPECT_EQ(check_file_field(0, 1), 168);
  EXPECT_EQ(check_file_field(2, 0), 168);
}

TEST_F(DictionaryTest, KeyValueConcatenatesSegments) {
  ASSERT_EQ(Line(FileLine(1, "A")), 0);
  ASSERT_EQ(Line(FieldLine(10, 'A', "X")), 0);
  // Segments are joined in the order of the line, not of the record: offset 4 gives "ef", then
  // offset 0 gives "ab".
  ASSERT_EQ(Line("31<00050020001002>"), 0);
  // The values live on the work stack; the mark lets the test drop them together at the end.
  StackMark mark = work_stack_mark();
  EXPECT_EQ(str(key_value(1, 1, sv("abcdefghij"))), "efab");
  EXPECT_EQ(str(key_value(1, 1, sv("abcde"))), "e ab");  // beyond the record: blanks
  EXPECT_EQ(string_value_code(key_value(1, 2, sv("abc"))), 168);
  work_stack_release(mark);
}

TEST_F(DictionaryTest, DataFilePathsByKind) {
  // The folder already ends in a backslash, and the paths below must not get a second one.
  ASSERT_EQ(Line("00*DATA\\*01ARTICULOSLONG"), 0);
  ASSERT_EQ(Line("00**01tickets"), 0);
  StackMark mark = work_stack_mark();
  EXPECT_EQ(str(data_file_path(1, dict::kind_name)), "articuloslong");
  EXPECT_EQ(str(data_file_path(1, dict::kind_data)), "DATA\\articuloslong.FD");
  EXPECT_EQ(str(data_file_path(1, dict::kind_index)), "DATA\\articuloslong.DIR");
  EXPECT_EQ(str(data_file_path(2, dict::kind_tmp)), "tickets.TMP");
  // With both bits set the name is cut to eight letters, "articulo", and the index extension
  // becomes .NDX.
  state_word_set(sysvar::compat, 2 | 8);
  EXPECT_EQ(str(data_file_path(1, dict::kind_index)), "DATA\\articulo.NDX");
  EXPECT_EQ(string_value_code(data_file_path(3, dict::kind_data)), 168);
  state_word_set(sysvar::compat, 0);
  std::uint16_t before = env_count(env::aux);
  StringValue temporary = data_file_path(2, dict::kind_temporary);
  EXPECT_EQ(string_value_code(temporary), 0);
  EXPECT_NE(str(temporary).find("tickets"), std::string::npos);
  // Asking for a temporary path also pushes it on env::aux, so this kind has a side effect beyond
  // its result.
  EXPECT_EQ(env_count(env::aux), before + 1);
  EXPECT_EQ(str(env_top(env::aux)), str(temporary));
  work_stack_release(mark);
}

TEST_F(DictionaryTest, LoadsTheDictionaryAndTheRelationsFromTheFolderList) {
  std::filesystem::create_directory(folder_ + "/app");
  // Lines may end in CR LF or LF alone. The key lines for file 1 come after file 2 has been
  // defined and still reach file 1.
  write("app/TPDICC.DAT", FileLine(1, "ARTICULOS") + "\r\n" + FieldLine(13, 'A', "CODIGO") + "\r\n" +
                                  FieldLine(40, 'A', "NOMBRE") + "\r\n" + FileLine(2, "TICKETS") + "\n" +
                                  FieldLine(6, 'N', "NUMERO") + "\n" + KeyLine(1, {{1, 13}}) + "\n" +
                                  KeyLine(1, {{14, 40}}) + "\n");
  write("app/TPREL.DAT", "61 rel:2,1,CODIGO{}\r\n");
  // The first folder does not exist, so the search has to go on to the next name in the list.
  std::string folders = "nowhere," + folder_ + "/app";
  ASSERT_EQ(load_dictionary(sv(folders), sv("TP"), sv("")), 0);
  EXPECT_EQ(file_count(), 2);
  EXPECT_EQ(record_length(1), 53);
  EXPECT_EQ(key_count(1), 2);
  EXPECT_EQ(key_count(2), 1);  // the last line was a key line; the file still gets its default key
  EXPECT_EQ(key_length(2, 1), 6);
  EXPECT_EQ(str(file_relation_texts(1)), "2,1,CODIGO{}");
}

TEST_F(DictionaryTest, AMissingDictionaryIsReportedWithTheFolders) {
  ASSERT_EQ(load_dictionary(sv("a,b"), sv("TP"), sv("")), 164);
  // last_error packs two codes: the result code in the low 16 bits and a second one in the high 16
  // bits.
  EXPECT_EQ(last_error() & 0xFFFF, 164u);
  EXPECT_EQ(last_error() >> 16, 18u);
  EXPECT_EQ(str(error_detail_text()), "TPDICC.DAT [a,b]");
}

TEST_F(DictionaryTest, AMissingRelationsFileIsNoError) {
  write("TPDICC.DAT", FileLine(1, "A") + "\n" + FieldLine(3, 'A', "X") + "\n");
  ASSERT_EQ(load_dictionary(sv(""), sv("TP"), sv("")), 0);
  EXPECT_EQ(file_count(), 1);
  // The load completes the keys itself; the test makes no call for it.
  EXPECT_EQ(key_count(1), 1);
}

TEST_F(DictionaryTest, TheFirstFailingLineEndsTheLoad) {
  // The field line comes before its file and fails with 161. The valid file line behind it is not
  // read, so no file is defined.
  write("TPDICC.DAT", FieldLine(3, 'A', "X") + "\n" + FileLine(1, "A") + "\n");
  EXPECT_EQ(load_dictionary(sv(""), sv("TP"), sv("")), 161);
  EXPECT_EQ(file_count(), 0);
}

TEST_F(DictionaryTest, AnIncludeLoadsAnotherApplicationsDictionaryInPlace) {
  write("QZDICC.DAT", FileLine(1, "PRINTERS") + "\n" + FieldLine(8, 'A', "NAME") + "\n" +
                              FileLine(1, "FONTS") + "\n" + FieldLine(4, 'A', "ID") + "\n");
  // The file number counts from the first file of the included dictionary, so 62 means FONTS.
  write("QZREL.DAT", "62 r:fontrel\n");
  // The include line, then a file of our own; after the include the base is the file count - 1.
  write("TPDICC.DAT", "00*$*00QZ\n" + FileLine(1, "ARTICULOS") + "\n" + FieldLine(13, 'A', "CODIGO") + "\n" +
                              FieldLine(5, 'A', "FAM") + "\n" + "32<0014005>\n");
  ASSERT_EQ(load_dictionary(sv(""), sv("TP"), sv("")), 0);
  ASSERT_EQ(file_count(), 3);
  EXPECT_EQ(str(file_logical_name(1)), "printers");
  EXPECT_EQ(str(file_logical_name(3)), "articulos");
  EXPECT_EQ(str(file_relation_texts(2)), "fontrel");
  // The base is 2 - 1 = 1 after the include, so the key line of type 32 (r = 1) is for file 3.
  EXPECT_EQ(key_count(3), 1);
  KeySegment segment;
  key_segments(3, 1, &segment);
  // Column 14 is offset 13, directly behind the 13 bytes of CODIGO: the key is FAM.
  EXPECT_EQ(segment.offset, 13);
  EXPECT_EQ(segment.length, 5);
}

}  // namespace
