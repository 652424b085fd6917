// F1 in a form: the field help menu, the calculator filling the field with its running total, a
// help page, and a window entry run as a module.
#include "runtime/expr/expression_evaluate.h"
#include "runtime/mant/field_help.h"
#include "runtime/screens/accept_form.h"
#include "tests/mant/mant_screen_fixture.h"

namespace {

class FieldHelpForm : public MantScreenTest {
 protected:
  std::string Run(const char* definition) {
    StackMark mark = work_stack_mark();
    AcceptResult r = accept_form(sv("Datos"), sv(definition), true);
    std::string out = std::to_string(r.code) + ":" + str(r.values);
    work_stack_release(mark);
    EXPECT_STREQ(ui_driver_failure(), "");
    EXPECT_EQ(ui_driver_pending(), 0) << "the form ended before the script did";
    return out;
  }
  // F1, then the last entry of the menu (the calculator, after "Ayuda").
  static void ChooseSecond(bool screenshot) {
    ui_driver_key(vk::f1, 0);
    if (screenshot) ui_driver_screenshot(screenshot_path("field_help_menu.png").c_str());
    ui_driver_key(vk::end, 0);
    ui_driver_key(vk::enter, 0);
  }
  std::string shown_;
  char buffer_[64] = {};
};

TEST_F(FieldHelpForm, CalculatorAddsEachAmountToTheRunningTotal) {
  const char definition[] =
      "'Importe:':'26':IMP#:0 /WINDOWS$=\"'Calculator,,,,,,,,Calculadora;1'\":HELP$='ARTHELP'";
  ui_driver_wait_top("Datos");
  ChooseSecond(true);
  ui_driver_wait_top("Calculadora");
  ui_driver_type("2");
  ui_driver_key(vk::enter, 0);
  ui_driver_wait_top("Datos");
  ChooseSecond(false);
  ui_driver_wait_top("Calculadora");
  ui_driver_type("3");  // the total of the first run is shown: 2
  ui_driver_screenshot(screenshot_path("field_help_calculator.png").c_str());
  ui_driver_key(vk::enter, 0);
  ui_driver_wait_top("Datos");
  ui_driver_read_text(2000, buffer_, sizeof buffer_);
  ui_driver_key(vk::enter, 0);
  EXPECT_EQ(Run(definition), "0:'5.00'");
  EXPECT_EQ(std::string(buffer_).substr(std::string(buffer_).find_first_not_of(' ')), "5.00");
}

TEST_F(FieldHelpForm, HelpPageOfTheField) {
  write("ARTHELP.HLP", "");
  ui_driver_wait_top("Datos");
  ui_driver_key(vk::f1, 0);  // only the help entry: no menu
  ui_driver_wait_top("P\xE1ginas de Ayuda");  // "Pagina de Ayuda no definida" and the reference
  ui_driver_read_text(0, buffer_, sizeof buffer_);
  ui_driver_click_id(kAnswerOk);
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(Run("'Importe:':'26':IMP#:0 /HELP$='ARTHELP'").substr(0, 4), "122:");
  EXPECT_EQ(std::string(buffer_), "P\xE1ginas de Ayuda");
}

TEST_F(FieldHelpForm, WindowEntryRunsAsAModule) {
  const char definition[] = "'Codigo:':'A4':COD$:'' /WINDOWS$=\"'ExpEval HIT%=HIT%+1;1'\"";
  ui_driver_wait_top("Datos");
  ui_driver_key(vk::f1, 0);
  ui_driver_key(vk::escape, 0);
  EXPECT_EQ(Run(definition).substr(0, 4), "122:");
  StackMark mark = work_stack_mark();
  EXPECT_EQ(expression_integer(sv("HIT%")), 1);
  work_stack_release(mark);
}

}  // namespace
