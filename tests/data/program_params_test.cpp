/*
 * Checks how a parameter number becomes a name, and how that name is looked up to give a value. A
 * value comes first from an option text of NAME='value' entries joined by colons, and from a
 * program variable when the text lacks the name. The last two tests replace the explicit text with
 * the top of the option stack and with the text a registered screen function returns. Item numbers
 * from 1 up pick one comma-separated part of the value.
 */
#include "runtime/data/program_params.h"

#include "runtime/expr/expression_evaluate.h"
#include "runtime/mant/option_stack.h"
#include "tests/mant/mant_fixture.h"

namespace {

class ParamsTest : public MantTest {};

// Each pair is checked in both directions, so a number and its name must stay each other's
// inverse. The sample takes entries from separate stretches of the numbering, since gaps lie
// between them.
TEST_F(ParamsTest, NumbersNameTheCatalogue) {
  const struct {
    std::uint16_t number;
    const char* name;
  } cases[] = {{1, "MODULES$"},      {9, "STATMSG$"},   {11, "SCREENSIZE$"}, {25, "KEYMAP%"},
               {29, "VOIDMODE%"},    {42, "BOUNDS$"},   {44, "MODE$"},       {47, "BEGINFLD%"},
               {48, "MAXLIN%"},      {51, "FD$"},       {52, "ALARM$"},      {62, "ON_CONFIRM$"},
               {63, "ON_CANCEL$"},   {65, "IK$(1)"},    {67, "IK$(3)"},      {81, "WD"},
               {93, "ACBOUND$"},     {94, "INDEX%"},    {101, "ACCEPT_PRC%"}, {102, "WINNAME$"},
               {104, "PARM_FILE$"},  {116, "STRUCT$"}};
  for (const auto& c : cases) {
    EXPECT_EQ(shown([&] { return parameter_name(c.number); }), c.name) << c.number;
    EXPECT_EQ(parameter_number(sv(c.name)), c.number) << c.name;
  }
}

// A number in a gap raises error 163 instead of giving an empty name. The reverse lookup has no
// error: it returns 0 for an unknown name, and it is case-sensitive, so "fd$" is not FD$.
TEST_F(ParamsTest, NumbersOutsideTheListsHaveNoName) {
  for (std::uint16_t number : {0, 10, 30, 49, 68, 82, 89, 90, 100, 117, 500}) {
    EXPECT_EQ(shown([&] { return parameter_name(number); }), "<error 163>") << number;
  }
  EXPECT_EQ(parameter_number(sv("NOSUCH$")), 0);
  EXPECT_EQ(parameter_number(sv("fd$")), 0);
}

TEST_F(ParamsTest, PrefixChosenByAuxIsPutInFront) {
  ASSERT_EQ(env_write(env::misc, kParameterPrefixEntry, sv("A,B")), 0);
  // The aux word counts from 1 into the comma-separated prefix entry, so 2 picks "B" out of "A,B"
  // and the name becomes "B.FD$".
  ASSERT_EQ(state_word_set(sysvar::aux, 2), 0);
  EXPECT_EQ(shown([] { return parameter_name(param::fd); }), "B.FD$");
  // An option text without the prefixed name still answers by the plain name.
  EXPECT_EQ(shown([] { return parameter_value(param::fd, 0, sv("FD$='X$,Y$'")); }), "X$,Y$");
  // The prefixed option wins over the plain one.
  EXPECT_EQ(shown([] { return parameter_value(param::fd, 0, sv("FD$='plain':B.FD$='mine'")); }), "mine");
  // With aux back at 0 the prefix entry is still stored but no longer used.
  ASSERT_EQ(state_word_set(sysvar::aux, 0), 0);
  EXPECT_EQ(shown([] { return parameter_name(param::fd); }), "FD$");
}

TEST_F(ParamsTest, ItemsOfTheValue) {
  // The empty item between the two commas still counts, so 25 is item 3 and item 2 is empty.
  StringValue options = sv("WIDTHS$='10,,25':FD$='A$'");
  EXPECT_EQ(shown([&] { return parameter_value(param::widths, 3, options); }), "25");
  EXPECT_EQ(shown([&] { return parameter_value(param::widths, 2, options); }), "");
  EXPECT_EQ(shown([&] { return parameter_value(param::widths, 1, options); }), "10");
  EXPECT_EQ(shown([&] { return parameter_value(param::widths, 0, options); }), "10,,25");
  // A negative item number gives the whole value just as 0 does, while one past the last item
  // gives an empty text.
  EXPECT_EQ(shown([&] { return parameter_value(param::widths, -1, options); }), "10,,25");
  EXPECT_EQ(shown([&] { return parameter_value(param::widths, 9, options); }), "");
}

// Quotes are stripped only for the name ending in "$"; the one ending in "%" returns its text with
// the quotes still on.
TEST_F(ParamsTest, IntegerNamesKeepTheirQuotes) {
  StringValue options = sv("RELOPT%='NONE':SET$='x'");
  EXPECT_EQ(shown([&] { return parameter_value(param::relopt, 0, options); }), "'NONE'");
  EXPECT_EQ(shown([&] { return parameter_value(param::set, 0, options); }), "x");
}

TEST_F(ParamsTest, AbsentOptionsComeFromVariables) {
  ASSERT_EQ(expression_execute(sv("FD$=\"V$,W$\"")), 0);
  ASSERT_EQ(expression_execute(sv("MAXLIN=7")), 0);
  // The option text is not empty but lacks FD$, so the variable is used, and its value is split
  // into items in the same way.
  EXPECT_EQ(shown([] { return parameter_value(param::fd, 2, sv("OPEN$='x'")); }), "W$");
  EXPECT_EQ(shown([] { return parameter_value(param::maxlin, 0, sv("")); }), "7");
  // Names with "(" are never evaluated.
  EXPECT_EQ(shown([] { return parameter_value(param::ik1, 0, sv("")); }), "");
  // A parameter given nowhere is empty and records no error.
  EXPECT_EQ(shown([] { return parameter_value(param::writecab0, 0, sv("")); }), "");
  EXPECT_EQ(shown([] { return parameter_value(param::beginfld, 0, sv("")); }), "");  // 0 shows as nothing
  EXPECT_EQ(last_error(), 0u);
}

TEST_F(ParamsTest, CurrentParameterReadsTheTopOfTheOptionStack) {
  EXPECT_EQ(parameter_int(param::maxlin, 0), 0);
  ASSERT_EQ(push_option_text(sv("MAXLIN%=50:MODE$='ALONE'")), 0);
  ASSERT_EQ(push_option_text(sv("MAXLIN%=12")), 0);
  EXPECT_EQ(parameter_int(param::maxlin, 0), 12);
  // Only the top text is consulted, so dropping the block with 12 brings back the 50 beneath it.
  ASSERT_EQ(drop_parameter_block(), 0);
  EXPECT_EQ(parameter_int(param::maxlin, 0), 50);
  EXPECT_EQ(shown([] { return current_parameter(param::mode, 0); }), "ALONE");
  ASSERT_EQ(drop_parameter_block(), 0);
  EXPECT_EQ(option_stack_depth(), 0);
}

StringValue g_screen_options{"", 0};
StringValue screen_options() { return g_screen_options; }

TEST_F(ParamsTest, ScreenParameterReadsTheScreensOptions) {
  EXPECT_EQ(shown([] { return screen_parameter(param::winname, 0); }), "");
  g_screen_options = sv("WINNAME$='Ventas'");
  set_screen_options_function(screen_options);
  EXPECT_EQ(shown([] { return screen_parameter(param::winname, 0); }), "Ventas");
  // The registration would otherwise outlast this test and keep pointing at its options.
  set_screen_options_function(nullptr);
}

}  // namespace
