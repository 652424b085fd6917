// Field lines of the data dictionary: a malformed one (a width that is not three digits from 001
// to 999, a type letter the runtime does not know) ends the load with 163 and "<file>:<line>",
// defining nothing of it; the forms the line format leaves open load as before.
#include <cstring>
#include <string>

#include "runtime/core/last_error.h"
#include "runtime/startup/error_detail.h"
#include "tests/data/data_fixture.h"

namespace {

class DictionaryFieldLines : public DataTest {};

struct Broken {
  const char* what;
  const char* line;
};

const Broken kBroken[] = {
    {"a width with a letter", "00       0x0 ACODIGO"},
    {"a width of 000", "00       000 ACODIGO"},
    {"a width with a blank", "00       1 2 ACODIGO"},
    {"a width written in two digits", "00        12 ACODIGO"},
    {"an unknown type letter", "00       006 XCODIGO"},
    {"a small type letter", "00       006 aCODIGO"},
    {"a line cut in the width", "00       00"},
    {"a garbage line", "this is no field line"},
    {"a lone letter", "x"},
};

TEST_F(DictionaryFieldLines, AMalformedFieldLineIsRefusedWithItsLineAndNothingOfItIsDefined) {
  for (const Broken& b : kBroken) {
    SCOPED_TRACE(b.what);
    dictionary_reset();
    record_error(2, 0, 0, 0);
    error_detail_clear();
    // The broken line is line 4, after a file and two good fields; a good field follows it.
    write("TPDICC.DAT", FileLine(1, "ARTICULOS") + "\r\n" + FieldLine(6, 'A', "CODIGO") + "\r\n" +
                            FieldLine(30, 'A', "NOMBRE") + "\r\n" + b.line + "\r\n" + FieldLine(8, '2', "PRECIO") +
                            "\r\n");
    EXPECT_EQ(load_dictionary(sv(""), sv("TP"), sv("")), 163);
    EXPECT_EQ(last_error() & 0xFFFF, 163u);
    EXPECT_EQ(last_error() >> 16, 18u);
    EXPECT_EQ(str(error_detail_text()), "TPDICC.DAT:4");
    ASSERT_EQ(file_count(), 1);
    EXPECT_EQ(file_definition(1)->field_count, 2);
    EXPECT_EQ(record_length(1), 36);
    // The same judgement line by line.
    dictionary_reset();
    ASSERT_EQ(Line(FileLine(1, "A")), 0);
    EXPECT_EQ(Line(b.line), 163);
    EXPECT_EQ(file_definition(1)->field_count, 0);
  }
}

TEST_F(DictionaryFieldLines, TheFormsTheLineFormatLeavesOpenAreAccepted) {
  struct Valid {
    const char* line;
    std::uint16_t width;
    char type;
    const char* name;
  };
  const Valid valid[] = {
      {"00       001 ACODIGO", 1, 'A', "CODIGO"},
      {"00       999 ANOTA", 999, 'A', "NOTA"},
      {"01xyz!?#@006#NNUMERO", 6, 'N', "NUMERO"},  // columns 2 to 8 and 12 are not read
      {"ZZ       008 DFECHA", 8, 'D', "FECHA"},    // a type that is no number reads as 00
      {"30       010 2PRECIO \t ", 10, '2', "PRECIO"},
      {"00       004 0CANTIDAD", 4, '0', "CANTIDAD"},
      {"00       001 LACTIVO", 1, 'L', "ACTIVO"},
      {"00       008 PCLAVE", 8, 'P', "CLAVE"},
      {"00       003 V", 3, 'V', ""},                // a field without a name is addressed by number
      {"00\t      005 BBLOQUE", 5, 'B', "BLOQUE"},
      {"00       006  CANTIDAD", 6, ' ', "CANTIDAD"},  // a character below "A" counts as a number
      {"00       006 #UNIDADES", 6, '#', "UNIDADES"},
      {"00       004", 4, ' ', ""},                    // no type column at all: blank
  };
  ASSERT_EQ(Line(FileLine(1, "A")), 0);
  std::uint16_t offset = 0;
  std::uint16_t number = 0;
  for (const Valid& v : valid) {
    SCOPED_TRACE(v.line);
    ASSERT_EQ(Line(v.line), 0);
    ++number;
    EXPECT_EQ(field_width(1, number), v.width);
    EXPECT_EQ(field_type(1, number), v.type);
    EXPECT_EQ(field_offset(1, number), offset);
    EXPECT_EQ(str(field_name(1, number)), v.name);
    offset = static_cast<std::uint16_t>(offset + v.width);
  }
  EXPECT_EQ(record_length(1), offset);
}

TEST_F(DictionaryFieldLines, EveryTypeLetterOfTheListIsAccepted) {
  ASSERT_EQ(Line(FileLine(1, "A")), 0);
  for (const char* c = kFieldTypeLetters; *c; ++c) EXPECT_EQ(Line(FieldLine(2, *c, "F")), 0) << *c;
  EXPECT_EQ(std::size_t{file_definition(1)->field_count}, std::strlen(kFieldTypeLetters));
}

}  // namespace
