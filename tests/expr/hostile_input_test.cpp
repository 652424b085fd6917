// Hostile input for the expression evaluator, masks and number and date formatting: random and
// mutated texts (deep nesting, texts near the length limit, zero bytes, odd quotes) must give a
// number, a text or a result code, leave the work stack at its mark and no pool block behind.
// Fixed seeds keep every run the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/work_stack.h"
#include "runtime/expr/date_time.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/locale_format.h"
#include "runtime/expr/mask_format.h"
#include "runtime/expr/number_format.h"
#include "runtime/expr/placeholder_expand.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/expr/variables_file.h"
#include "tests/expr/format_fixture.h"
#include "tests/support/mutation.h"

namespace {

// Statements that reach the lexer, the operators, variables, arrays and the built-ins that do not
// touch files.
const std::vector<std::string> kSeeds = {
    "1+2*3",
    "A$='x'+'y'",
    "N$=\"it's\"",
    "X%=5;X%*2-1",
    "(1+(2*(3-4)))/5",
    "1.5!99",
    "99999999999999*99999999999999",
    "_PRECIS=3;1/3",
    "A#=1.25;B#=A#^2;B#",
    "FN$MIDS('abcdef',2,3)",
    "FN#SLEN('hello')",
    "FN$TRIM('  a  ')",
    "FN$CHNG('abcabc','b','XY')",
    "FN$CHRS(65,3)",
    "FN$PARM('a,b,c',2)",
    "FN#PARM('a,b,c')",
    "FN#VALN('12,5')",
    "FN$MASK('###.##',12.345)",
    "FN$MASK('\\\\?" "?-?" "?','ABCD')",
    "FN$DATE('20240229',2)",
    "FN$DATE('31-12-99',0)",
    "TIME$(3723004,7)",
    "EXP$('1+1')",
    "ENVELOP$('a b')",
    "CHK#(1,2,3)",
    "CHK$('a','b')",
    "SORT$('c,b,a')",
    "MACRO$('x')",
    "IER",
    "_$",
    "V1499#=2;V1499#+V3#",
    ".tab$='x';.tab$",
    "A$(3)='q';A$(3)",
    "X%=1==1",
    "'a'<'b'",
    "NOT 1 AND 0 OR 1",
    "-(-(-1))",
    "A$=''",
    "\"\"+''",
    "[A$]",
    "1;2,3",
};

// Shared by random_text and by the recipe in mutate. Code that indexes it uses sizeof minus 1, so
// the closing zero byte is not drawn from here; zero bytes come from the any-byte branch instead.
const char kAlphabet[] = "0123456789+-*/^!=<>()[]{}'\"$#%.,;:_ABCFNXZaz \\?\t\n\r";

// A mutation of text by one of: byte flip, insert, delete, duplicate a span, splice another seed.
std::string mutate(std::mt19937& rng, const std::string& text, const std::vector<std::string>& seeds) {
  // Static, so the recipe is built on the first call and shared by all later ones. The generator
  // goes in by reference, so each mutation moves the caller's sequence on.
  static const MutationRecipe recipe{kAlphabet, 4, 3, 8, "'\"()"};
  return mutate_text(rng, text, recipe, seeds);
}

// Gives a text of 0 to max_length bytes, both ends included. About two bytes in three come from
// kAlphabet; the rest can have any value, zero included.
std::string random_text(std::mt19937& rng, std::size_t max_length) {
  std::string text(rng() % (max_length + 1), ' ');
  for (char& c : text) c = (rng() % 3) ? kAlphabet[rng() % (sizeof kAlphabet - 1)] : static_cast<char>(rng() & 0xFF);
  return text;
}

// Texts that could reach files or other programs stay out of the random runs.
bool reaches_outside(const std::string& text) {
  std::string upper;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes from 128 up would give where char is signed. Upper case lets "write" match "WRITE".
  for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The words match anywhere in the text, even inside a quoted string or a longer name, so some
  // harmless texts are dropped too. A new built-in that touches files needs its word here before
  // random runs can meet it.
  for (const char* word : {"WRITE", "READ", "EXEC", "FILE", "ENVRON", "SQL", "KEY$", "FLDS", "ACUM", "FLEN"})
    if (upper.find(word) != std::string::npos) return true;
  return false;
}

// Accepts 0 to 185 and rc::nothing. Codes below 128 come with a value, as eval in FormatTest reads
// them; those from 128 up are errors.
bool hostile_valid_code(ResultCode code) { return code < 128 || (code >= 128 && code <= 185) || code == rc::nothing; }

class HostileExpr : public FormatTest {
 protected:
  // Runs after the FormatTest constructor, so these settings add to the value tables, pool check
  // and variables already switched on there.
  HostileExpr() {
    folder_tag_ = "tallyra-hostile-expr";
    enter_folder_ = true;
    check_stack_ = true;
  }
  // Evaluates a text as every entry point; checks the stack and the codes.
  void run_all(const std::string& text) {
    // The text goes through five entry points in turn, and run_all resets no variable between
    // them. What a text assigns, _PRECIS included, can therefore affect the next entry point and
    // the next text of the same test.
    const StackMark mark = work_stack_mark();
    // The length is cut to 16 bits: 65535 is the longest text that passes whole, and 65536 would
    // arrive as 0. The value points into text, which must stay alive and unchanged until the last
    // call.
    const StringValue value{text.data(), static_cast<std::uint16_t>(text.size())};
    const ResultCode code = expression_evaluate(value);
    ASSERT_TRUE(hostile_valid_code(code)) << code;
    work_stack_release(mark);
    ASSERT_TRUE(hostile_valid_code(expression_execute(value)));
    // Checked before any release, because expression_execute must clean up after itself. The calls
    // that may leave a result are followed by a release to the mark instead.
    ASSERT_EQ(work_stack_mark(), mark) << "expression_execute left the stack above its mark";
    const ResultCode condition = expression_condition(value);
    ASSERT_TRUE(hostile_valid_code(condition));
    work_stack_release(mark);
    // The results of expression_integer and expression_text are not checked; these calls only have
    // to return and leave a stack that can be released.
    expression_integer(value);
    work_stack_release(mark);
    expression_text(value);
    work_stack_release(mark);
    record_error(2, 0, 0, 0);
  }
};

TEST_F(HostileExpr, MutatedStatementsGiveAResultOrACode) {
  // The standard fixes the numbers mt19937 gives for a seed. Adding or removing a single draw
  // shifts every later text, so a failing index only means something together with the unchanged
  // code.
  std::mt19937 rng(20261218);
  std::vector<std::string> pool = kSeeds;  // mutations of mutations build up stranger texts
  for (int i = 0; i < 6000; ++i) {
    std::string text = mutate(rng, pool[rng() % pool.size()], kSeeds);
    // Filtered before the text joins the pool, so the pool never passes on a text that reaches
    // outside.
    if (reaches_outside(text)) continue;
    // Both limits keep the run bounded: texts of 2000 bytes or more are still run but not mutated
    // further, and the pool stops growing at 400 entries.
    if (text.size() < 2000 && pool.size() < 400) pool.push_back(text);
    SCOPED_TRACE(i);
    run_all(text);
    // A failed ASSERT inside run_all only leaves run_all, so the loop has to stop itself.
    // Otherwise every later text would run on a state already known to be wrong.
    if (HasFatalFailure()) return;
  }
}

// A random statement built from the grammar's pieces: operands, operators, calls of the built-ins
// that stay inside the process, arrays and assignments, nested up to depth.
std::string generated(std::mt19937& rng, int depth) {
  static const char* kOperators[] = {"+", "-", "*", "/", "^", "!", "%", "=", "==", "<", ">", "<=", ">=", "<>", " AND ",
                                     " OR ", "&", "|"};
  static const char* kNames[] = {"A$", "B$", "X%", "Y%", "N#", "M#", "A$(1)", "X%(2;3)", "N#(0)", "_PRECIS", "_SGN",
                                 "V3#", ".tab$", "_USER01", "IER", "_$"};
  static const char* kCalls[] = {"FN$MIDS", "FN#SLEN", "FN$TRIM", "FN$CHNG", "FN$CHRS", "FN$PARM", "FN#PARM", "FN#VALN",
                                 "FN$MASK", "FN$DATE", "TIME$", "EXP$", "ENVELOP$", "CHK#", "CHK$", "SORT$", "MACRO$"};
  // At depth 0 or below only the three leaf cases remain, which ends the recursion. Above that,
  // picks 3 to 6 nest further, each with depth - 1.
  const unsigned pick = depth <= 0 ? rng() % 3 : rng() % 7;
  switch (pick) {
    case 0:
      // The widening to 64 bits comes before the subtraction, so the values run from -2147483647
      // to 2147483648 instead of wrapping. One in three gets a fraction of one to three digits,
      // without leading zeros.
      return std::to_string(static_cast<std::int64_t>(rng()) - 0x7FFFFFFF) + (rng() % 3 ? "" : "." + std::to_string(rng() % 1000));
    case 1: {
      std::string text = "'";
      // Draws up to five characters from a set of exactly 12; the modulus must follow the length
      // of that literal.
      for (unsigned n = rng() % 6; n; --n) text += "ab,;()[]\"#0?"[rng() % 12];
      // About one text in ten lacks its closing quote, so the rest of the statement runs into the
      // string.
      return text + (rng() % 10 ? "'" : "");
    }
    case 2:
      return kNames[rng() % (sizeof kNames / sizeof *kNames)];
    case 3:
      return generated(rng, depth - 1) + kOperators[rng() % (sizeof kOperators / sizeof *kOperators)] +
             generated(rng, depth - 1);
    case 4:
      return "(" + generated(rng, depth - 1) + ")";
    case 5: {
      std::string call = kCalls[rng() % (sizeof kCalls / sizeof *kCalls)];
      call += "(";
      // n counts down, so the separator follows each argument but the last: with n starting at 3
      // it is added at 3 and 2, not at 1. With n at 0 the call has empty brackets.
      for (unsigned n = rng() % 5; n; --n) call += generated(rng, depth - 1) + (n > 1 ? ";" : "");
      return call + ")";
    }
    default:
      // Only the first ten names are assigned to, which ends the range at _PRECIS. A name inserted
      // before it in kNames would change which ones are targets.
      return std::string(kNames[rng() % 10]) + "=" + generated(rng, depth - 1);
  }
}

TEST_F(HostileExpr, GeneratedStatementsGiveAResultOrACode) {
  std::mt19937 rng(5150);
  for (int i = 0; i < 2500; ++i) {
    std::string text = generated(rng, 1 + static_cast<int>(rng() % 5));
    // Adds up to two more statements, so assignments made by the first can affect the later ones.
    // There is no reaches_outside check here, because the pieces in generated spell none of its
    // words; new names must keep to that.
    for (unsigned more = rng() % 3; more; --more) text += ";" + generated(rng, 2);
    SCOPED_TRACE(i);
    run_all(text);
    if (HasFatalFailure()) return;
  }
}

TEST_F(HostileExpr, RandomBytesGiveAResultOrACode) {
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::string text = random_text(rng, 80);
    if (reaches_outside(text)) continue;
    SCOPED_TRACE(i);
    run_all(text);
    if (HasFatalFailure()) return;
  }
}

TEST_F(HostileExpr, DeepNestingIsRefusedOrEvaluated) {
  // The largest case, 20000 brackets on each side of the 1, is 40001 bytes and still fits the
  // 16-bit length.
  for (std::size_t depth : {10u, 100u, 1000u, 5000u, 20000u}) {
    SCOPED_TRACE(depth);
    run_all(std::string(depth, '(') + "1" + std::string(depth, ')'));
    // Unclosed brackets, unopened brackets and a run of signs each put the depth in a different
    // place, so a depth limit on balanced brackets alone would not cover them.
    run_all(std::string(depth, '(') + "1");
    run_all("1" + std::string(depth, ')'));
    run_all(std::string(depth, '-') + "1");
    std::string calls;
    // A tenth of the depth, from 1 to 2000 nested calls. At 2000 the text has 18003 bytes: 16000
    // for the openings, 3 for 'a' and 2000 for the closings.
    for (std::size_t d = 0; d < depth / 10; ++d) calls += "FN$TRIM(";
    calls += "'a'";
    for (std::size_t d = 0; d < depth / 10; ++d) calls += ")";
    run_all(calls);
    std::string exps;
    for (std::size_t d = 0; d < std::min<std::size_t>(depth, 300); ++d) exps += "EXP$('";
    run_all(exps);
    if (HasFatalFailure()) return;
  }
}

TEST_F(HostileExpr, TextsNearTheLengthLimit) {
  std::mt19937 rng(65535);
  // 65535 is the largest value a 16-bit length can hold, and 65534 is one below it.
  for (std::size_t length : {65534u, 65535u}) {
    SCOPED_TRACE(length);
    run_all("A$='" + std::string(length - 5, 'x') + "'");
    run_all("A$='" + std::string(length - 4, 'x'));
    run_all("A$=\"" + std::string(length - 6, 'x') + "\"+'" );
    std::string sum;
    while (sum.size() + 2 < length) sum += "1+";
    // Brings the sum to length - 1 so that the last operand completes it. For 65535 the loop stops
    // at 65534 bytes and nothing changes; for 65534 it stops at 65532, and resize adds one zero
    // byte before the final 1.
    sum.resize(length - 1);
    sum += "1";
    run_all(sum);
    // Each piece has ten bytes. For both lengths the loop stops at 65523, and the last operand
    // brings the text to 65526.
    std::string texts = "A$=";
    while (texts.size() + 12 < length) texts += "'abcdefg'+";
    texts += "'z'";
    run_all(texts);
    run_all(std::string(length, ';'));
    for (const char opener : {'(', '[', '{', '\'', '"'}) {
      run_all(std::string(1, opener) + std::string(length - 1, 'a'));
      // The filler shrinks by the length of what stands before it, 4 bytes here and 9 in the next
      // call, so all three forms have exactly length bytes.
      run_all("A$=" + std::string(1, opener) + std::string(length - 4, 'a'));
      run_all("FN$TRIM(" + std::string(1, opener) + std::string(length - 9, 'a'));
    }
    run_all(random_text(rng, 1) + std::string(length - 2, '\0'));
    if (HasFatalFailure()) return;
  }
}

TEST_F(HostileExpr, StringResultsThatOutgrowTheStack) {
  // No particular result is expected, only a permitted code and a balanced stack. The first case,
  // for example, asks for three times 30000 bytes, and 90000 is more than a 16-bit length can
  // hold.
  for (const char* text : {"A$=FN$CHRS(65,30000);A$+A$+A$", "A$=FN$CHRS(65,32767);B$=A$+A$;B$+B$",
                           "FN$CHRS(65,65535)", "FN$CHRS(65,-1)", "FN$CHRS(65,99999999999)",
                           "A$=FN$CHRS(65,20000);FN$CHNG(A$,'A','AAAA')", "FN$MIDS('abc',-5,99999)",
                           "FN$MIDS('abc',70000,-70000)", "FN$PARM('a,b',-1)", "FN$PARM('a,b',65536)",
                           "1.5!-32768", "1.5!32767", "_PRECIS=-1;1/3", "_PRECIS=99999;2/3", "1/0", "0/0",
                           "1E308*1E308", "-1^0.5", "10^400", "FN$MASK(FN$CHRS(35,60000),1)"}) {
    SCOPED_TRACE(text);
    run_all(text);
    if (HasFatalFailure()) return;
  }
}

// From _PRECIS 16 on the 16-bit scale is 0, and from 19 places on no power of ten fits 64 bits:
// rounding, the bit operators and integer array elements must not divide by either.
TEST_F(HostileExpr, ScalesThatDoNotFitDivideByNothing) {
  const std::int32_t bounds[1] = {3};
  // The array must exist before the loop, since Z%(1)=5 is one of the texts and has to reach the
  // scaling of an integer element.
  ASSERT_EQ(array_create(sv("Z%("), bounds, 1, 0), 0);
  for (std::int16_t precision : {16, 17, 40, 100, 32767}) {
    SCOPED_TRACE(precision);
    state_word_set(sysvar::precis, precision);
    // From 19 places on even the literal 1 is beyond the number form: 155, never a wrapped amount.
    for (const char* text : {"1.5!2", "1!0", "1!-16", "5&3", "5|3", "5@3", "5@@3", "12.5*2", "7/2", "Z%(1)=5"}) {
      // Results are not released one by one; those of all ten texts may pile up until the release
      // to mark_ after the inner loop.
      const ResultCode code = expression_evaluate(sv(text));
      if (precision <= 18) EXPECT_LT(code, 128) << text;
      else EXPECT_EQ(code, rc::calculation_error) << text;
    }
    work_stack_release(mark_);
  }
  // Two places again, so numbers are held times 100: 1.26 rounded to one place is 1.3, shown as
  // 130, and the element 5 as 500. This shows that the array and the rounding still work after the
  // extreme scales.
  state_word_set(sysvar::precis, 2);
  EXPECT_EQ(eval("1.26!1"), "N 130");
  EXPECT_EQ(eval("Z%(1)=5;Z%(1)"), "N 500");
}

TEST_F(HostileExpr, PartsOfTextsLongerThan32767Bytes) {
  // Variables hold shorter texts; the long text is built inside each statement.
  auto with_long = [](std::string text) {
    // The built text has 34999 + 6 = 35005 bytes, with B at position 35000 and G at 35005. The
    // loop ends only because the replacement does not itself contain A$.
    for (std::size_t at; (at = text.find("A$")) != std::string::npos;) text.replace(at, 2, "FN$CHRS(65;34999)+'BCDEFG'");
    return eval(text);
  };
  EXPECT_EQ(with_long("FN$MIDS(A$;35000;3)"), "T BCD");
  EXPECT_EQ(with_long("FN$MIDS(A$;35005)"), "T G");
  EXPECT_EQ(with_long("FN$MIDS(A$;35006)"), "T ");
  EXPECT_EQ(with_long("FN$MIDS(A$;99999;2)"), "T ");
  // A negative start counts from the end, so -2 gives the last two bytes. One that reaches back
  // past the beginning, such as -99999, gives the whole text: 35005 bytes, shown as 3500500 at two
  // places.
  EXPECT_EQ(with_long("FN$MIDS(A$;-2)"), "T FG");
  EXPECT_EQ(with_long("FN#SLEN(FN$MIDS(A$;-35005))"), "N 3500500");
  EXPECT_EQ(with_long("FN#SLEN(FN$MIDS(A$;-99999))"), "N 3500500");
  EXPECT_EQ(with_long("FN#SLEN(FN$MIDS(A$;1))"), "N 3500500");
  EXPECT_EQ(eval("FN$MIDS('ABCDEF';2;3)"), "T BCD");
  // A start of 0 acts like 1, and the short texts follow the same rules as the long ones.
  EXPECT_EQ(eval("FN$MIDS('ABCDEF';0;2)"), "T AB");
  EXPECT_EQ(eval("FN$MIDS('ABCDEF';-99)"), "T ABCDEF");
}

TEST_F(HostileExpr, MasksOnRandomValues) {
  std::mt19937 rng(4242);
  const char kMaskBytes[] = "\\?#0,.-+ $()nN9XAZ/:";
  for (int i = 0; i < 4000; ++i) {
    std::string mask(rng() % 40, ' ');
    for (char& c : mask) c = (rng() % 8) ? kMaskBytes[rng() % (sizeof kMaskBytes - 1)] : static_cast<char>(rng() & 0xFF);
    // Half the values are whole numbers of either sign, the others random bytes. The cast to a
    // signed type comes before the factor, because multiplying the unsigned draw by -1 would wrap.
    std::string value = (rng() % 2) ? std::to_string(static_cast<std::int64_t>(rng()) * (rng() % 2 ? 1 : -1))
                                    : random_text(rng, 30);
    if (rng() % 5 == 0) value += "." + std::to_string(rng());
    SCOPED_TRACE(i);
    const StackMark mark = work_stack_mark();
    const StringValue m{mask.data(), static_cast<std::uint16_t>(mask.size())};
    const StringValue v{value.data(), static_cast<std::uint16_t>(value.size())};
    // Three named options and one arbitrary 16-bit value. The array is rebuilt on each pass, so
    // its random draw is spent even when another entry is picked.
    const std::uint16_t options[] = {mask_option::text, mask_option::machine, mask_option::automatic,
                                     static_cast<std::uint16_t>(rng())};
    format_mask(m, v, options[rng() % 4]);
    mask_from_spec(m);
    mask_variable_decimals(m);
    default_mask(static_cast<char>(rng()), static_cast<std::uint16_t>(rng() % 300), rng() % 2);
    const char types[] = "VADNIFLTSCX";
    const char type = types[rng() % (sizeof types - 1)];
    // One width in five can be anything up to 65535; the others stay below 60, near the size of
    // real fields.
    const std::uint16_t width = static_cast<std::uint16_t>(rng() % 5 == 0 ? rng() : rng() % 60);
    format_field(type, v, width);
    format_number_typed(type, v, width);
    unformat_number(v);
    unformat_number(m);
    // The calls above may leave results on the stack. They are dropped together here, and the
    // level reached must be the mark again.
    ASSERT_EQ(work_stack_release(mark), mark);
    record_error(2, 0, 0, 0);
  }
}

TEST_F(HostileExpr, DatesAndTimesOnRandomValues) {
  std::mt19937 rng(1999);
  const char kDateBytes[] = "0123456789-/. :";
  for (int i = 0; i < 4000; ++i) {
    std::string text(rng() % 14, ' ');
    for (char& c : text) c = (rng() % 6) ? kDateBytes[rng() % (sizeof kDateBytes - 1)] : static_cast<char>(rng() & 0xFF);
    SCOPED_TRACE(i);
    const StackMark mark = work_stack_mark();
    const StringValue t{text.data(), static_cast<std::uint16_t>(text.size())};
    const std::int32_t number = static_cast<std::int32_t>(rng());
    date_valid(number, static_cast<std::int32_t>(rng()), static_cast<std::int32_t>(rng()));
    // Months run from -4 to 15, so both sides of 1 to 12 are tried.
    date_month_length(number, static_cast<std::int32_t>(rng() % 20) - 4);
    date_parse(t);
    date_from_packed(number);
    date_from_packed(static_cast<std::int32_t>(rng() % 100000000));
    date_to_packed(t);
    date_part(t, static_cast<std::uint16_t>(rng() % 17));
    date_format(t, static_cast<std::uint16_t>(rng() % 6));
    date_add(t, static_cast<std::int32_t>(rng()), static_cast<std::uint16_t>(rng() % 6));
    // The shift gives 1, 2 or 4, a single bit each time. The start is a real date at a month's
    // end, so adding months can land in a shorter month even when the random text t is no date.
    date_add(sv("20240131"), static_cast<std::int32_t>(rng()), static_cast<std::uint16_t>(1u << (rng() % 3)));
    date_difference(t, number, static_cast<std::uint16_t>(rng() % 17));
    date_difference(sv("20240131"), static_cast<std::int32_t>(rng() % 100000000), date_unit::day);
    // The remainder keeps the sign of number, so the years run from -999 to 999.
    expand_year(number % 1000);  // a two-digit year, with room for odd ones
    // An empty text is kept away from time_parse; the date calls above do get it.
    if (!text.empty()) time_parse(t);
    time_format(number, static_cast<std::uint16_t>(rng() % 8));
    ASSERT_EQ(work_stack_release(mark), mark);
    record_error(2, 0, 0, 0);
  }
}

// The locale texts come from the language catalogue, which a language file replaces: mutated ones
// must still give masks, numbers and dates (or codes).
TEST_F(HostileExpr, MutatedLocaleTextsStillFormat) {
  std::mt19937 rng(117);
  const std::vector<std::string> seeds = {kSpanishLocale, ",", "'", "[D] de [M] de [Y]", "[M", "[", std::string(1, '\0')};
  for (int i = 0; i < 800; ++i) {
    std::string locale = mutate(rng, kSpanishLocale, seeds);
    // One text in ten is also cut at a random point, from nothing to the full length, so items,
    // names or the closing quote can be missing.
    if (rng() % 10 == 0) locale = locale.substr(0, rng() % (locale.size() + 1));
    SCOPED_TRACE(i);
    // The length is passed explicitly because the locale holds a zero byte between its two
    // messages; a length taken up to the first zero would lose the month names and the date
    // pattern.
    ASSERT_EQ(env_write(env::settings, env::locale, StringValue{locale.data(), static_cast<std::uint16_t>(locale.size())}), 0);
    const StackMark mark = work_stack_mark();
    locale_decimal_separator();
    locale_thousands_separator();
    for (std::uint16_t n = 0; n < 12; ++n) locale_item(n);
    // Months 0 and 13 lie just outside the year, and the mutated list may also hold fewer than
    // twelve names.
    for (std::uint16_t month = 0; month <= 13; ++month) locale_month_name(month);
    locale_long_date_pattern();
    for (std::uint16_t kind = 0; kind <= 4; ++kind) date_format(sv("20241231"), kind);
    format_mask(sv("###.###,##"), sv("1234567.891"), mask_option::automatic);
    format_mask(sv("\\?\\?"), sv("ab"), mask_option::text);
    unformat_number(sv("1.234,5"));
    format_field('N', sv("-12.5"), 9);
    date_parse(sv("31/12/24"));
    ASSERT_EQ(work_stack_release(mark), mark);
    record_error(2, 0, 0, 0);
  }
}

TEST_F(HostileExpr, MutatedSettingsFilesRunOrGiveACode) {
  std::mt19937 rng(1111);
  const std::vector<std::string> lines = {"A=1", "B$=\"q\"", "C%=3;D#=1.5", "E$='x;y'", "F$=\"it's\"", "=", "G$=",
                                          "H", "1=2", "I$=\"", "J%=(((", "K$='" + std::string(200, 'k') + "'"};
  for (int i = 0; i < 600; ++i) {
    std::string file;
    const int count = 1 + static_cast<int>(rng() % 6);
    // Lines end in a semicolon or a line break at random, so several statements can share one
    // line.
    for (int l = 0; l < count; ++l) file += lines[rng() % lines.size()] + (rng() % 2 ? ";" : "\r\n");
    file = mutate(rng, file, lines);
    if (reaches_outside(file)) continue;
    write("settings.dat", file);
    SCOPED_TRACE(i);
    const StackMark mark = work_stack_mark();
    ASSERT_TRUE(hostile_valid_code(variables_load(sv(os("settings.dat")), rng() % 2)));
    // Compared without a release, as for expression_execute: variables_load must leave the stack
    // as it found it.
    ASSERT_EQ(work_stack_mark(), mark);
    record_error(2, 0, 0, 0);
  }
}

TEST_F(HostileExpr, PlaceholdersInRandomTexts) {
  std::mt19937 rng(2222);
  const std::vector<std::string> seeds = {"[A$]", "[B%]", "[", "]", "[[", "]]", "[$]", "'[A$]'", "\\{x\\}",
                                          "[NOPE]", "[A$][A$]", "[" + std::string(300, 'N') + "]", "x"};
  // Set once and kept for the whole loop, so that [A$] and [B%] in the seeds have values to find.
  // A$ holds its own placeholder on purpose.
  ASSERT_EQ(expression_execute(sv("A$='[A$]';B%=7")), 0);
  for (int i = 0; i < 500; ++i) {
    std::string text = mutate(rng, seeds[rng() % seeds.size()], seeds);
    if (reaches_outside(text)) continue;
    // The list of names and values is mutated too, so broken pairs meet broken placeholders.
    std::string list = mutate(rng, "A$=x,B%=1", seeds);
    SCOPED_TRACE(i);
    const StackMark mark = work_stack_mark();
    const StringValue t{text.data(), static_cast<std::uint16_t>(text.size())};
    const StringValue l{list.data(), static_cast<std::uint16_t>(list.size())};
    // With the rescan flag A$, whose value holds its own placeholder, must still end.
    expand_placeholders(t, static_cast<std::uint16_t>(rng() & 0x1FF), l);
    expand_dollar(t, l);
    ASSERT_EQ(work_stack_release(mark), mark);
    record_error(2, 0, 0, 0);
  }
}

}  // namespace
