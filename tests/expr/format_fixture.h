#pragma once
// Fixture for mask, number, date and built-in tests: a fresh pool, environment
// store, value tables and system variables per test, and helpers to set the
// locale and the language.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/number_value.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/variables.h"
#include "tests/support/runtime_fixture.h"

// The Spanish catalogue's locale texts (messages 0019 and 0117).
inline const std::string kSpanishLocale =
    std::string(",.'0123456789,-D',' NS','  ,NO,SI'") + '\0' +
    "'Enero,Febrero,Marzo,Abril,Mayo,Junio,Julio,Agosto,Septiembre,Octubre,Noviembre,Diciembre',"
    "'[D] de [M] de [Y]'";

class FormatTest : public RuntimeFixture {
 protected:
  FormatTest() {
    with_value_tables_ = true;
    check_pool_ = true;
    with_variables_ = true;
  }
  static void spanish() {
    env_write(env::settings, env::locale, sv(kSpanishLocale));
    env_write(env::settings, env::langmodule, sv("ES"));
  }
  static void language(const char* code) { env_write(env::settings, env::langmodule, sv(code)); }
  // Evaluates an expression: "N <number form>", "T <text>", "I<code> <value>" for another
  // informational code, "E <code>" for an error. The work stack is left as it was.
  static std::string eval(const std::string& text) {
    StackMark mark = work_stack_mark();
    ResultCode code = expression_evaluate(sv(text));
    std::string out;
    if (code == 0)
      out = "N " + std::to_string(number_from_top());
    else if (code == 1)
      out = "T " + str(work_stack_top());
    else if (code < 128)
      out = "I" + std::to_string(code) + " " + str(work_stack_top());
    else
      out = "E " + std::to_string(code);
    work_stack_release(mark);
    return out;
  }
};
