// The expression evaluator: operators, precedence, signs, assignment, texts, errors.
#include <string>

#include "runtime/data/dictionary.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/expression_lexer.h"
#include "runtime/expr/variable_arrays.h"
#include "tests/expr/expr_fixture.h"

namespace {

// expected must equal the text eval returns. An amount is shown times 100 under two decimals: 14
// is N 1400, and a true comparison is 1, so N 100.
struct Case {
  const char* text;
  const char* expected;  // as ExprTest::eval shows it (numbers in number form, _PRECIS 2)
};

// Each entry runs as a test of its own, so an assignment lasts only to the end of its text. 200%16
// is 16 per cent of 200, or 32, and the \xF7 operator takes that off, leaving 168. The literal
// there is in two pieces because the hex escape would otherwise swallow the digits 16. X%=70000
// keeps 70000 - 65536 = 4464. A name without a suffix holds whole numbers, so 12.5 becomes 13 and
// 12.49 becomes 12, while # keeps decimals.
const Case kCases[] = {
    // precedence and order
    {"2+3*4", "N 1400"},
    {"2*3+4", "N 1000"},
    {"10-4-3", "N 300"},
    {"(2+3)*4", "N 2000"},
    {"2*(3+(4-1))", "N 1200"},
    // signs
    {"3*-5", "N -1500"},
    {"-5", "N -500"},
    {"-(2+3)", "N -500"},
    {"2*-3+4", "N 200"},  // the sign takes the rest of the same level: 2 * (0 - 3 + 4)
    // division, per cent, rounding
    {"7/2", "N 350"},
    {"10/0", "N 0"},
    {"200%16", "N 3200"},
    {"200\xF7" "16", "N 16800"},
    {"12.345!1", "N 1240"},
    {"2/3", "N 67"},
    {"1.005*1", "N 101"},
    // comparisons and logic
    {"1<2", "N 100"},
    {"2<1", "N 0"},
    {"2>=2", "N 100"},
    {"2<=1", "N 0"},
    {"1<>2", "N 100"},
    {"3==3", "N 100"},
    {"1<2&&2<3", "N 100"},
    {"655.36&&1", "N 100"},
    {"0||0", "N 0"},
    {"0||2", "N 100"},
    {"6&3", "N 200"},
    {"5|2", "N 700"},
    {"5|1", "N 0"},
    {"5@2", "N 700"},
    {"6@@1", "N 100"},
    {"6@@2", "N 0"},
    {"0@@0", "N 0"},
    {"1+2|4", "N 700"},  // "|" binds tightest
    // texts
    {"'abc'", "T abc"},
    {"\"Ab\"+'C'", "T AbC"},
    {"A$='x';B$=A$+'y'", "T xy"},
    {"'AB'<'ABC'", "N 100"},
    {"'B'>'ABC'", "N 100"},
    {"'abc'=='abc'", "N 100"},
    {"'abc'<>'abd'", "N 100"},
    {"'ABCDEF'=='abc*'", "N 100"},
    {"'XXABCYY'=='*abc*'", "N 100"},
    {"'XXABCYY'=='*abd*'", "N 0"},
    {"'AB'=='abc*'", "N 0"},
    {"_AUXSTAT=128;'ABCDEF'=='abc*'", "N 0"},
    {"'a;b'+','", "T a;b,"},
    {".lf$", "T \r\n"},
    {".tab$+.pchr$", "T \t\\"},
    // variables and assignment
    {"A = 1", "N 100"},
    {"A=B=5;A+B", "N 1000"},
    {"X%=9;X%+1", "N 1000"},
    {"N%=1;N%<=3", "N 100"},
    {"N%=1;N%=N%+1;N%", "N 200"},
    {"N=12.5;N", "N 1300"},
    {"N=12.49;N", "N 1200"},
    {"X%=70000;X%", "N 446400"},  // integers keep the low 16 bits
    {"X%=-2.5;X%", "N -300"},     // rounded half away from zero
    {"QTY%=3;PRICE#=2.5;TOTAL#=PRICE#*QTY%", "N 750"},
    {"T#=1.5;T#=T#*2;T#", "N 300"},
    {"UNSET#+1", "N 100"},
    {"UNSET$", "T "},
    {"_PRECIS", "N 200"},
    {"_LASTKEY*2", "N 800"},
    {"M#(2;3);M#(1;2)=7.5;M#(1;2)+M#(0;0)", "N 750"},
    {"L$(3);L$(2)='hi';L$(2)+L$(1)", "T hi"},
    {"I%(4);I%(1)=2.7;I%(1)", "N 200"},  // array integers are truncated
    // statements
    {"", "N 0"},
    {";;", "N 0"},
    {"1;'a'", "T a"},
    {"'a',2", "N 200"},
    {"1=<2", "N 200"},   // «=<» is no operator: it ends the first statement
    {"1:2", "N 200"},
    {"A=1;=2", "E 147"},  // a separator never pairs with the character behind it
    {"1,<2", "N 100"},    // the second statement is 0 < 2
    {".envvar", "N 900"},
    {".noprint", "N 819200"},
    // errors
    {"A B", "E 147"},
    {"(1+2", "E 129"},
    {"1+2)", "E 129"},
    {"'a'+1", "E 128"},
    {"1+'a'", "E 128"},
    {"A$=5", "E 128"},
    {"A=''", "E 128"},
    {"'a'*'b'", "E 147"},
    {"'a'-'b'", "E 147"},
    {"1+", "E 147"},
    {"X=", "E 147"},
    {"'a'+-1", "E 147"},
    {"1=2", "E 147"},
    {"A@B=1", "N 100"},  // "@" is an operator: A @ (B = 1)
    {"1;A B;2", "E 147"},
};

class ExpressionCases : public ExprTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ExpressionCases, Evaluates) {
  const Case& c = GetParam();
  EXPECT_EQ(eval(c.text), c.expected) << "expression: " << c.text;
}

// Without this line the test above has no entries to run. GoogleTest names each case by its index
// in kCases, as in Table/ExpressionCases.Evaluates/0, so an entry put in the middle shifts the
// names behind it.
INSTANTIATE_TEST_SUITE_P(Table, ExpressionCases, ::testing::ValuesIn(kCases));

TEST_F(ExprTest, DeepNestingFailsInsteadOfExhaustingTheStack) {
  const std::string shallow = std::string(150, '(') + "1" + std::string(150, ')');
  EXPECT_EQ(eval(shallow), "N 100");
  const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
  EXPECT_EQ(eval(deep), "E 145");
  // Minus signs nest without any parenthesis, because each takes the rest of its level as its
  // operand, so a long row of them has to meet the limit too.
  EXPECT_EQ(eval("1" + std::string(5000, '-') + "1"), "E 145");
  EXPECT_EQ(eval("A=1"), "N 100");  // the evaluator is usable again
}

TEST_F(ExprTest, NumbersBeyondTheNumberFormFailInsteadOfWrapping) {
  // An amount is a signed 64-bit count of hundredths, whose largest value 9223372036854775807 is
  // 92233720368547758.07; one hundredth more gives 155. 92233720368547758*.5 multiplies
  // 9223372036854775800 by 50, too wide for 64 bits, yet the result after dividing by 100 fits and
  // must be exact.
  const Case cases[] = {
      {"99999999999999999999999", "E 155"},
      {"92233720368547758.08", "E 155"},
      {"1D30", "E 155"},
      {"92233720368547758*92233720368547758", "E 155"},
      {"99999999999999*99999999999999", "E 155"},
      {"90000000000000000+90000000000000000", "E 155"},
      {"-90000000000000000-90000000000000000", "E 155"},
      {"92233720368547758/.01", "E 155"},
      {"92233720368547758%200", "E 155"},
      // At the edges and where only the intermediate product is wide, the amount is exact.
      {"92233720368547758.07", "N 9223372036854775807"},
      {"-92233720368547758.07", "N -9223372036854775807"},
      {"92233720368547758*.5", "N 4611686018427387900"},
      {"50000000000000000%50", "N 2500000000000000000"},
      {"10/0", "N 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.text), c.expected) << c.text;
  // 99 places act like 18 and -99 like -16, so the number of places is bounded on both sides.
  EXPECT_EQ(eval("1.5!99"), eval("1.5!18"));
  EXPECT_EQ(eval("1234!-99"), eval("1234!-16"));
}

TEST_F(ExprTest, AnAssignmentGivesTheValueAsStored) {
  // The entries run in order in one environment: N% reads what N%=2.7 stored. In B=C%=7.6 the
  // inner assignment rounds to 8, and B receives that 8.
  const Case cases[] = {
      {"N%=2.7", "N 300"}, {"N%", "N 300"}, {"M%=-2.5", "N -300"}, {"A#=2.7", "N 270"}, {"B=C%=7.6", "N 800"},
      {"B", "N 800"}, {"Z%(1)=4.4", "N 400"}, {"Z%(1)", "N 400"}, {"W#(1)=4.4", "N 440"},
  };
  const std::int32_t bound = 3;
  ASSERT_EQ(array_create(sv("Z%("), &bound, 1, 0), 0);
  ASSERT_EQ(array_create(sv("W#("), &bound, 1, 0), 0);
  for (const Case& c : cases) EXPECT_EQ(eval(c.text), c.expected) << c.text;
}

TEST_F(ExprTest, FullWorkStackIsReportedNotOverrun) {
  const StackMark mark = work_stack_mark();
  // Pushes until a push is refused, so that the evaluator has no free entry to start with.
  while (work_stack_push(sv("filler")) == 0) {
  }
  EXPECT_EQ(expression_evaluate(sv("A$='x'+'y';B=1+2")), 145);
  EXPECT_EQ(expression_condition(sv("1<2")), 145);
  EXPECT_EQ(str(expression_text(sv("'abc'"))), "<error 145>");
  work_stack_release(mark);
  EXPECT_EQ(eval("A$='x'+'y'"), "T xy");
}

TEST_F(ExprTest, ResultIsOneEntryAboveTheMark) {
  const StackMark mark = work_stack_mark();
  // Code 1 stands for a text result, 0 for a number. The value of the first statement is dropped,
  // so two statements leave a single entry.
  ASSERT_EQ(expression_evaluate(sv("A$ = 'x' ; B$ = A$ + 'y' + A$")), 1);
  EXPECT_EQ(work_stack_mark(), mark + 1);
  EXPECT_EQ(str(work_stack_top()), "xyx");
  work_stack_release(mark);
}

TEST_F(ExprTest, ErrorIsRecordedWithTheFailingStatement) {
  EXPECT_EQ(expression_evaluate(sv("A=1;B$='x'+2;C=3")), 128);
  EXPECT_EQ(error_code(), 128);
  EXPECT_EQ(error_origin(), 11);
  // The detail quotes from the failing statement on, with C=3 behind it.
  EXPECT_NE(str(error_detail_text()).find("B$='x'+2;C=3"), std::string::npos) << str(error_detail_text());
  // The statements before the failing one took effect, those after it did not.
  EXPECT_EQ(eval("A"), "N 100");
  EXPECT_EQ(eval("C"), "N 0");
}

TEST_F(ExprTest, SpaceBetweenOperandsNamesTheRun) {
  EXPECT_EQ(expression_evaluate(sv("X=1+A B")), 147);
  EXPECT_EQ(str(error_detail_text()).find(" B"), 0u) << str(error_detail_text());
  EXPECT_EQ(expression_evaluate(sv("(1")), 129);
}

TEST_F(ExprTest, SpacesInsideQuotesAreKept) {
  EXPECT_EQ(eval("A$ = ' a  b ' + 'c'"), "T  a  b c");
  EXPECT_EQ(eval("  1 + 2  "), "N 300");
}

TEST_F(ExprTest, PrecisionIsReadAtEveryOperation) {
  // The new precision already applies to the division in the same text, giving 0.333, and it lasts
  // into the next eval, where 2.5 is 2500 thousandths.
  EXPECT_EQ(eval("_PRECIS=3;1/3"), "N 333");
  EXPECT_EQ(eval("2.5"), "N 2500");
}

TEST_F(ExprTest, Condition) {
  const StackMark mark = work_stack_mark();
  // An empty condition holds, a bare text does not, and an error comes back as its code. A caller
  // has to compare with 1, since 147 is nonzero as well.
  EXPECT_EQ(expression_condition(sv("")), 1);
  EXPECT_EQ(expression_condition(sv("'x'")), 0);
  EXPECT_EQ(expression_condition(sv("1<2")), 1);
  EXPECT_EQ(expression_condition(sv("0")), 0);
  EXPECT_EQ(expression_condition(sv(".5")), 1);
  EXPECT_EQ(expression_condition(sv("A B")), 147);
  EXPECT_EQ(work_stack_mark(), mark);
}

TEST_F(ExprTest, IntegerTextAndExecute) {
  const StackMark mark = work_stack_mark();
  EXPECT_EQ(expression_integer(sv("12.5")), 13);
  EXPECT_EQ(expression_integer(sv("-12.5")), -13);
  // A text and a failed evaluation both give 0, so the result alone does not tell them from a real
  // zero.
  EXPECT_EQ(expression_integer(sv("'7'")), 0);
  EXPECT_EQ(expression_integer(sv("1+")), 0);
  EXPECT_EQ(work_stack_mark(), mark);

  EXPECT_EQ(str(expression_text(sv("12.50"))), "12.5");
  EXPECT_EQ(str(expression_text(sv("0"))), "");
  EXPECT_EQ(str(expression_text(sv("'ab'+'c'"))), "abc");
  EXPECT_EQ(str(expression_text(sv("'a'+1"))), "<error 128>");
  work_stack_release(mark);

  // Success is 0 although the last value is 8: the value is dropped and the assignment to Z%
  // remains.
  EXPECT_EQ(expression_execute(sv("Z%=4;Z%*2")), 0);
  EXPECT_EQ(expression_execute(sv("1+")), 147);
  EXPECT_EQ(work_stack_mark(), mark);
  EXPECT_EQ(eval("Z%"), "N 400");
}

TEST_F(ExprTest, ArraySubscriptOutsideTheArray) {
  // With no array of that name yet, this creates it with the bounds 2 and 3, so 3;0 lies outside.
  // Assigning to an element does not create an array, as Q# shows.
  EXPECT_EQ(eval("M#(2;3)"), "N 0");
  EXPECT_EQ(eval("M#(3;0)=1"), "E 168");
  EXPECT_EQ(error_code(), 168);
  EXPECT_EQ(eval("Q#(1)=1"), "E 149");  // no such array
}

TEST_F(ExprTest, ApplicationFunctionHook) {
  // Without a hook the call gives the empty value of its kind.
  EXPECT_EQ(eval("_APP(3)+1"), "N 100");
  EXPECT_EQ(eval("_APP$(3)"), "T ");
  expression_set_application_function([](StringValue name, std::int16_t argument) -> StringValue {
    return string_value_format(40, "%.*s:%d", name.length, name.pointer, argument);
  });
  // The first argument is evaluated, 2+1 = 3, and handed over; the 9 does not reach the function.
  EXPECT_EQ(eval("_APP$(2+1;9)"), "T _APP$:3");
  expression_set_application_function(
      [](StringValue, std::int16_t a) -> StringValue { return string_value_format(8, "%d", a * 2); });
  // The function gives the text 42, which counts as a number because the name has no $: 42+1 is
  // 43.
  EXPECT_EQ(eval("_TWICE(21)+1"), "N 4300");
  expression_set_application_function(nullptr);
  EXPECT_EQ(eval("_APP$(3)"), "T ");
}

TEST_F(ExprTest, MacroExpansion) {
  const StackMark mark = work_stack_mark();
  // Blanks go and _ACCEPT# becomes nested built-in calls; the # form has FN#VALN around it to make
  // a number of the text, which the $ form below lacks.
  const StringValue prepared = expression_prepare(sv("X = _ACCEPT#(NAME) + 1"));
  EXPECT_EQ(str(prepared), "X=FN#VALN(FN$TRIM(FN$PARM(_$(.envvar;.dialog);NAME);'FIT'))+1");
  work_stack_release(mark);
  const StringValue text = expression_prepare(sv("_ACCEPT$(A)"));
  EXPECT_EQ(str(text), "FN$TRIM(FN$PARM(_$(.envvar;.dialog);A);'FIT')");
  work_stack_release(mark);
}

TEST_F(ExprTest, TokensAndSegments) {
  const StringValue text = sv("TOTAL#=PRICE#*QTY%;DESC$=FN$TRIM(NAME$;'FIT')");
  ExpressionToken token = expression_first_token(text);
  EXPECT_EQ(token.op, op::assign);
  EXPECT_EQ(token.kind, operand::variable | operand::number_variable);
  EXPECT_EQ(str(expression_operand(&token)), "TOTAL#");
  expression_scan(text, token.next, &token);
  EXPECT_EQ(str(expression_operand(&token)), "PRICE#");
  EXPECT_EQ(token.op, op::multiply);
  EXPECT_EQ(token.precedence, 4);
  expression_scan(text, token.next, &token);
  EXPECT_EQ(str(expression_operand(&token)), "QTY%");
  EXPECT_EQ(token.kind, operand::variable);
  EXPECT_EQ(token.op, op::none);
  // Statements count from 1, and the semicolon inside the parentheses does not split one. Past the
  // last, the result is empty.
  EXPECT_EQ(str(expression_segment(text, 2)), "DESC$=FN$TRIM(NAME$;'FIT')");
  EXPECT_EQ(str(expression_segment(text, 3)), "");
  EXPECT_EQ(str(expression_first_operand(text, 25)), "FN$TRIM(NAME$;'FIT')");

  expression_scan(text, 25, &token);
  EXPECT_EQ(token.kind, operand::text | operand::variable | operand::builtin);
  EXPECT_EQ(token.builtin, 19);
  EXPECT_EQ(str(expression_call_arguments(&token)), "NAME$;'FIT'");

  StringValue argument;
  std::uint16_t position = 0;
  // Semicolons within quotes or parentheses do not part arguments, while the one at the end opens
  // a last, empty argument.
  const StringValue arguments = sv("a;'x;y',(1;2);");
  std::string seen;
  while (expression_next_argument(arguments, &position, &argument)) seen += "[" + str(argument) + "]";
  EXPECT_EQ(seen, "[a]['x;y'][(1;2)][]");
}

TEST_F(ExprTest, OperandKinds) {
  struct KindCase {
    const char* text;
    std::uint16_t kind;
  };
  // Kinds are bits put together: A# is 6, the same pair of variable and number_variable that
  // TOTAL# has above, and a number constant has no bit set.
  const KindCase cases[] = {
      {"'a'", operand::text},     {"\"a\"", operand::text},   {"A$", 3},         {"A#", 6},
      {"A", operand::variable},   {"12", 0},                  {".5", 0},         {"{F.X}", operand::field},
      {"(1)", operand::group},    {"A#(1)", 6 | operand::call}, {"_F(1)", 2 | operand::call},
      {"FN#SLEN('x')", 6 | operand::builtin},
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(expression_first_token(sv(c.text)).kind, c.kind) << c.text;
  }
}

}  // namespace

namespace {

TEST_F(ExprTest, FieldReferences) {
  dictionary_reset();
  // File and fields are defined before the record buffer is reset; the expressions below can then
  // name the file as articulos or as 1.
  ASSERT_EQ(define_file(1, sv("articulos"), sv("")), 0);
  ASSERT_EQ(define_field(sv("CODE"), 4, 'A'), 0);
  ASSERT_EQ(define_field(sv("PRICE"), 8, 'N'), 0);
  ASSERT_EQ(record_buffer_reset(1), 0);
  EXPECT_EQ(expression_first_token(sv("CODE{articulos}")).kind, operand::field | operand::text);
  EXPECT_EQ(expression_first_token(sv("PRICE{1}")).kind, operand::field);
  EXPECT_EQ(eval("CODE{articulos}='AB12'"), "T AB12");
  EXPECT_EQ(eval("CODE{articulos}+'!'"), "T AB12!");
  EXPECT_EQ(eval("PRICE{1}=12.5"), "N 1250");
  EXPECT_EQ(eval("PRICE{1}*2"), "N 2500");
  EXPECT_EQ(eval("PRICE{1}=='12.5'"), "N 100");  // a number field compared with a text reads it as a number
  // Empty braces refer to the file in _CURFIL: 12.5 + 1 = 13.5.
  EXPECT_EQ(eval("_CURFIL=1;PRICE{}+1"), "N 1350");
  EXPECT_EQ(eval("CODE{1}=5"), "N 500");  // numbers go into fields as their display text
  EXPECT_EQ(eval("CODE{1}").substr(0, 3), "T 5");
  EXPECT_EQ(eval("NOPE{1}"), "E 168");
  dictionary_reset();
}

}  // namespace
