#pragma once
// Fixture for variable and expression tests: a fresh pool, environment store, value
// tables and system variables per test, checks that the work stack and the pool are
// left clean, and helpers that evaluate and show results.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/error_detail.h"
#include "tests/support/runtime_fixture.h"

class ExprTest : public RuntimeFixture {
 protected:
  ExprTest() {
    with_value_tables_ = true;
    with_variables_ = true;
    clear_hooks_ = true;
    check_stack_ = true;
    check_pool_ = true;
  }
  // "N <number form>", "T <text>" or "E <code>" for one evaluation; the stack is released.
  static std::string eval(const std::string& text) {
    const StackMark mark = work_stack_mark();
    const ResultCode code = expression_evaluate(sv(text));
    std::string shown;
    if (code == 1) {
      shown = "T " + str(work_stack_top());
    } else if (code == 0) {
      shown = "N " + std::to_string(number_from_top());
    } else {
      shown = "E " + std::to_string(code);
    }
    work_stack_release(mark);
    return shown;
  }
};
