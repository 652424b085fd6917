// Field definitions: splitting, items, layout on the grid, screen keys, and the screen record built
// from the records and the options (default field variables, the per-field lists, bindings, edit order).
#include <cstring>
#include <string>

#include "runtime/core/delimited_list.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/screens/field_definition.h"
#include "runtime/screens/screen_build.h"
#include "tests/screens/screens_fixture.h"

namespace {

// Follows a definition from its text to a live screen. split_definition separates the fields from
// the options, parse_field_list fills fields_ and count_, and build_screen joins both with the
// options into a record that form_create makes current. Tests that use parse() look at fields_
// directly, while those that use build() read the finished screen through field_record() and the
// screen lookups.
class FieldDefinitionTest : public ScreensTest {
 protected:
  // Parses a definition's field list; the records land in fields_, the count in count_.
  ResultCode parse(const char* definition, std::uint16_t flags = 0) {
    // The release has to follow the parse, which still reads parts; what outlives the call is the
    // records in fields_ and count_.
    StackMark mark = work_stack_mark();
    DefinitionParts parts = split_definition(sv(definition));
    ResultCode code = parse_field_list(parts.fields, flags, fields_, kMaxFormFields, &count_);
    work_stack_release(mark);
    return code;
  }
  // Builds the screen of a definition and makes it current (through a form on no window).
  ResultCode build(const char* definition) {
    StackMark mark = work_stack_mark();
    DefinitionParts parts = split_definition(sv(definition));
    ResultCode code = parse_field_list(parts.fields, 0, fields_, kMaxFormFields, &count_);
    std::uint16_t screen = kNoForm;
    // Each step runs only after the one before gave 0, so a refused definition leaves screen at
    // kNoForm and creates no form.
    if (code == 0) code = build_screen(fields_, count_, sv(definition), parts.options, screen_key(parts.fields), &screen);
    if (code == 0) {
      EXPECT_NE(form_create(screen, 0), kNoForm);
    }
    work_stack_release(mark);
    return code;
  }
  FieldRecord fields_[kMaxFormFields] = {};
  std::uint16_t count_ = 0;
};

TEST_F(FieldDefinitionTest, SplitsAtTheFirstBlankSlash) {
  // The second blank and slash, inside the quoted help text, does not split again, and the
  // separator itself belongs to neither part.
  DefinitionParts parts = split_definition(sv("'A:':'A5':X$ /FD$='_X$':HELP$='p /q'"));
  EXPECT_EQ(str(parts.fields), "'A:':'A5':X$");
  EXPECT_EQ(str(parts.options), "FD$='_X$':HELP$='p /q'");
  parts = split_definition(sv("'A:':'A5'"));
  EXPECT_EQ(str(parts.options), "");
}

TEST_F(FieldDefinitionTest, SemicolonsStandForColonsOnlyWithoutAnyColon) {
  StackMark mark = work_stack_mark();
  EXPECT_EQ(str(split_definition(sv("'Nombre'; 'A35'; NOM$")).fields), "'Nombre': 'A35': NOM$");
  // One colon anywhere is enough to switch the replacement off, so the semicolon inside the label
  // 'a;b' survives.
  EXPECT_EQ(str(split_definition(sv("'a;b':'A3' /X$=1")).fields), "'a;b':'A3'");
  work_stack_release(mark);
  ASSERT_EQ(parse("'Nombre';'A35';NOM$;NOM$"), 0);
  EXPECT_EQ(count_, 1);
  EXPECT_EQ(fields_[0].type, 'A');
  EXPECT_EQ(fields_[0].input_length, 35);
}

TEST_F(FieldDefinitionTest, TwoFieldsAreLaidOutUnderTheirLabels) {
  ASSERT_EQ(parse("'Nombre:':'A35':NOM$:NOM$,'Direccion:':'A35':DIR$:DIR$"), 0);
  ASSERT_EQ(count_, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(fields_[i].row, i + 1);
    EXPECT_EQ(fields_[i].label_column, 1);
    // 'Direccion:' has 10 characters and 'Nombre:' 7, so both inputs share column 10 while the
    // rows count up from 1.
    EXPECT_EQ(fields_[i].column, 10) << "inputs start at the longest label's length";
    EXPECT_EQ(fields_[i].display_width, 35);
    EXPECT_EQ(fields_[i].status, 0);
  }
  EXPECT_EQ(fields_[0].label_length, 7);
  EXPECT_EQ(fields_[1].label_length, 10);
}

TEST_F(FieldDefinitionTest, MasksGiveTypeAndWidths) {
  struct Case {
    const char* definition;
    char type;
    std::uint16_t display_width;
  } cases[] = {
      {"' ':'212'::0 /SCREENSIZE$='12,8'", '2', 12},
      {"'F:':'D10'", 'D', 8},
      {"'L:':'L1'", 'L', 1},
      {"'P:':'P10'", 'P', 10},
      {"'N:':'N'+'6'", 'N', 6},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse(c.definition), 0) << c.definition;
    EXPECT_EQ(fields_[0].type, c.type) << c.definition;
    EXPECT_EQ(fields_[0].display_width, c.display_width) << c.definition;
    EXPECT_EQ(fields_[0].length, fields_[0].input_length) << c.definition;
  }
}

TEST_F(FieldDefinitionTest, PositionPrefixAndKeywordsPlaceAField) {
  // The prefix {4,6} gives the row and the label column, and the input follows the 7 characters of
  // the label, at 13. Keywords take their number after a blank or an equals sign.
  ASSERT_EQ(parse("{4,6}'Precio:':'N8':P#,'Cantidad:':'N3':C#/ROW 7/COL=30,'Codigo:':'A5':K$/ROW 5"), 0);
  EXPECT_EQ(fields_[0].row, 4);
  EXPECT_EQ(fields_[0].label_column, 6);
  EXPECT_EQ(fields_[0].column, 6 + 7);
  EXPECT_EQ(fields_[1].row, 7);
  EXPECT_EQ(fields_[1].column, 30);
  EXPECT_EQ(fields_[2].row, 5);
  // The column that stays is the length of the longest label in the list: 'Cantidad:' has 9
  // characters.
  EXPECT_EQ(fields_[2].column, 9) << "without /COL the input column stays";
  StackMark mark = work_stack_mark();
  EXPECT_EQ(str(field_item(sv("'Codigo:':'A5':K$/ROW 5"), 1)), "'Codigo:':'A5':K$");
  work_stack_release(mark);
}

TEST_F(FieldDefinitionTest, SteppedLayoutPutsFieldsSideBySide) {
  ASSERT_EQ(parse("'a':'A5','b':'N3','c':'A2'", kSteppedLayout), 0);
  // Each input starts one blank after the previous one ends: 1 + 5 + 1 = 7, then 7 + 3 + 1 = 11.
  EXPECT_EQ(fields_[0].column, 1);
  EXPECT_EQ(fields_[1].column, 7);
  EXPECT_EQ(fields_[2].column, 11);
  EXPECT_EQ(fields_[1].label_column, 0);
}

TEST_F(FieldDefinitionTest, TheFirstBadItemStopsTheParse) {
  EXPECT_NE(parse("'a':'A5':X$,'b':(,'c':'A2'"), 0);
  // The failing item is counted and carries its own error in status; the third field is not
  // reached, so count_ is 2 and not 3.
  EXPECT_EQ(count_, 2);
  EXPECT_NE(fields_[1].status, 0);
  EXPECT_GE(parse("'a':'A5','b':''"), 122);
}

TEST_F(FieldDefinitionTest, ScreenKeyTakesTheFirstCharactersOfEachLabel) {
  StackMark mark = work_stack_mark();
  // Two labels give four characters each, whereas a single label may give more, here all six of
  // 'Precio'.
  EXPECT_EQ(str(screen_key(sv("'Nombre:':'A35','Direccion:':'A35'"))), "NombDire");
  EXPECT_EQ(str(screen_key(sv("'Precio':'N8'"))), "Precio");
  EXPECT_EQ(str(screen_key(sv("'a':'A1','b':'A1','c':'A1'"))), "abc");
  EXPECT_EQ(str(field_label(sv("{2,3}'Hola:':'A3'"), 1)), "Hola:");
  work_stack_release(mark);
}

TEST_F(FieldDefinitionTest, DefaultVariablesCompleteFdAndComeFirst) {
  ASSERT_EQ(parse("'a':'A5','b':'N5','c':'D8'"), 0);
  StackMark mark = work_stack_mark();
  // An empty or absent entry is filled from the field's position and type: field 1 becomes
  // _SCRF1$, field 2 keeps MINE#, and field 3 becomes _SCRF3$. A numeric field takes the # ending,
  // the text and date fields $. The finished list is put in front of the options, which stay
  // unchanged behind it.
  EXPECT_EQ(str(complete_field_variables(sv("FD$=',MINE#':HELP$=x"), fields_, count_)),
            "FD$=\"_SCRF1$,MINE#,_SCRF3$\":FD$=',MINE#':HELP$=x");
  EXPECT_EQ(str(complete_field_variables(sv(""), fields_, count_)), "FD$=\"_SCRF1$,_SCRF2#,_SCRF3$\"");
  work_stack_release(mark);
}

TEST_F(FieldDefinitionTest, BuildReadsTheFieldListsAndTheEditOrder) {
  // ASSIGN$, WIDTHS$ and TYPES$ go by position, so leading commas skip fields: ",,2" touches the
  // third field alone. BOUNDS$, NOEDIT$ and HIDDEN$ name the field variables instead.
  ASSERT_EQ(build("'s':'N8','t':'N8','u':'A4','v':'A4' /FD$=\"_SUM#,_TOT#,_U$,_V$\":ASSIGN$=\",_SUM#+1\":"
                  "ALARM$=\"_SUM#>0\":NOEDIT$=\"_TOT#\":HIDDEN$=\"_V$\":WIDTHS$=\",,2\":TYPES$=\",,B\":"
                  "BOUNDS$=\"_SUM#,_U$\":BEGINFLD%=3:KEYMAP%=1"),
            0);
  ScreenRecord* record = screen_record_get(current_screen());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->field_count, 4);
  // BOUNDS$ names _SUM# and _U$, which are stored as field numbers 1 and 3.
  EXPECT_EQ(record->first_bound, 1);
  EXPECT_EQ(record->last_bound, 3);
  EXPECT_EQ(record->type_field, 2);
  EXPECT_EQ(record->key_map, 1);
  // The widths come from the masks: field 3 counts its full 4 characters although WIDTHS$ cuts its
  // length to 2.
  EXPECT_EQ(record->values_width, 8 + 8 + 4 + 4);
  StackMark mark = work_stack_mark();
  EXPECT_EQ(str(field_variable(2)), "_TOT#");
  // The lookup ignores case, so _u$ finds _U$.
  EXPECT_EQ(field_by_variable(sv("_u$")), 3);
  EXPECT_EQ(str(screen_field_list_item(2, field_list::assign)), "_SUM#+1");
  EXPECT_EQ(str(screen_field_list_item(1, field_list::alarm)), "_SUM#>0");
  work_stack_release(mark);
  FieldRecord* f1 = field_record(1);
  FieldRecord* f2 = field_record(2);
  FieldRecord* f3 = field_record(3);
  FieldRecord* f4 = field_record(4);
  EXPECT_TRUE(f1->flags & field_flag::alarm);
  EXPECT_TRUE(f1->flags & field_flag::editable);
  EXPECT_TRUE(f2->flags & field_flag::assigned);
  // A field that is shown but not edited has edit order 0; a hidden one has the separate mark
  // kHiddenField.
  EXPECT_EQ(f2->edit_order, 0);
  EXPECT_EQ(f3->length, 2);
  EXPECT_EQ(f3->type, 'B');
  EXPECT_EQ(f4->edit_order, kHiddenField);
  // Values lie one after another, so the third starts after the two 8-character fields, at 16.
  EXPECT_EQ(f3->value_offset, 16);
}

TEST_F(FieldDefinitionTest, DictionaryFieldsGiveTypeWidthBindingAndCaptionedLabels) {
  ASSERT_EQ(define_file(2, sv("articulos"), sv("")), 0);
  ASSERT_EQ(define_field(sv("NAME"), 10, 'A'), 0);
  ASSERT_EQ(define_field(sv("PRICE"), 6, 'N'), 0);
  // No mask is given, so type and width come from the dictionary; PRICE was defined second, hence
  // file_field 2.
  ASSERT_EQ(parse("PRICE{articulos}"), 0);
  EXPECT_EQ(fields_[0].type, 'N');
  EXPECT_EQ(fields_[0].display_width, 6);
  EXPECT_EQ(fields_[0].file, 1);
  EXPECT_EQ(fields_[0].file_field, 2);
  EXPECT_TRUE(fields_[0].flags & field_flag::bound);
  EXPECT_NE(parse("PRICES{articulos}"), 0) << "a name the dictionary does not know makes the item invalid";
  StackMark mark = work_stack_mark();
  // The comparison behind a field picks the caption added to its label: >= gives (Desde) and <=
  // gives (Hasta). This keeps the two ends of a range on one field apart.
  const char* range = "PRICE{articulos}:'N6':PRICE{articulos}>=,PRICE{articulos}:'N6':PRICE{articulos}<=";
  EXPECT_EQ(str(field_label(sv(range), 1)), "PRICE(Desde):");
  EXPECT_EQ(str(field_label(sv(range), 2)), "PRICE(Hasta):");
  EXPECT_EQ(str(field_label(sv("NAME{articulos}<>:'A10'"), 1)), "NAME(Distinto de):");
  work_stack_release(mark);
  // The definitions are made outside the fixture's own members, so the test clears them itself.
  dictionary_reset();
}

TEST_F(FieldDefinitionTest, FieldsWiderThanTheValueBuffersAreRefused) {
  // One field of 9000 characters fits, but two, 18000 together, are refused with 159. The refused
  // build runs first so that current_screen() can show that it left nothing behind.
  EXPECT_EQ(build("'a':'A9000','b':'A9000'"), 159);
  EXPECT_EQ(current_screen(), kNoForm);
  EXPECT_EQ(build("'a':'A9000'"), 0);
}

}  // namespace
