/*
 * Checks the texts built from a field's help reference and its window list. They are the menu
 * captions, the reference with its page number, and the module text that a choice runs. Window
 * entries are separated by semicolons with a condition last, and a help entry takes choice 1,
 * moving each window up by one.
 */
#include "runtime/mant/field_help.h"

#include "tests/mant/mant_fixture.h"

namespace {

using FieldHelpTexts = MantTest;

TEST_F(FieldHelpTexts, CaptionsOfHelpAndWindows) {
  const struct {
    const char* windows;
    bool help;
    const char* captions;
  } cases[] = {
      {"", true, "Ayuda"},
      {"'Calculator,,,,,,,,Calculadora;Add_Applet;1'", true, "Ayuda,Calculadora,Ventana Desconocida 2"},
      {"Calculator;1", false, "Ventana Desconocida 1"},
      {"X=1", false, ""},  // a condition alone: no window
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown([&] { return field_help_captions(sv(c.windows), c.help); }), c.captions) << c.windows;
}

TEST_F(FieldHelpTexts, HelpReferenceNumbersThePage) {
  EXPECT_EQ(shown([] { return field_help_reference(sv("ARTHELP"), 3); }), "ARTHELP,3");
  // A number already in the reference counts in hundreds: 1 * 100 + 3 gives 103.
  EXPECT_EQ(shown([] { return field_help_reference(sv("ARTHELP,1"), 3); }), "ARTHELP,103");
}

TEST_F(FieldHelpTexts, ChoicesBecomeModuleTexts) {
  const char windows[] = "'Calculator,,,,,,,,Calc;Add_Applet;CLIENTES,2;X>0'";
  const struct {
    std::uint16_t choice;
    bool help;
    const char* module;
  } cases[] = {
      {1, true, "Help ARTHELP,4"},
      {2, true, kCalculatorDefinition},
      {2, false, kAddAppletDefinition},
      {3, false, "MantMain CLIENTES,2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown([&] { return field_help_choice(sv(windows), sv("ARTHELP"), 4, c.choice, c.help); }), c.module)
        << c.choice;
  StackMark mark = work_stack_mark();
  // With help, the three windows are choices 2 to 4, so 5 is past the end and gives a data_error
  // value.
  EXPECT_EQ(string_value_code(field_help_choice(sv(windows), sv("ARTHELP"), 4, 5, true)), rc::data_error);
  work_stack_release(mark);
}

}  // namespace
