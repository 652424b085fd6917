#pragma once
// Fixture for the maintenance tests: the runtime fixture with the value tables and the system
// variables, a private temporary folder that is also the current folder, and checks that the
// work stack and the pool are left clean.
#include <gtest/gtest.h>

#include <string>

#include "runtime/expr/variables.h"
#include "tests/support/runtime_fixture.h"

class MantTest : public RuntimeFixture {
 protected:
  MantTest() {
    with_value_tables_ = true;
    with_variables_ = true;
    clear_hooks_ = true;
    folder_tag_ = "tallyra-mant";
    enter_folder_ = true;
    check_stack_ = true;
    check_pool_ = true;
  }
  // A value computed on the work stack, shown and released.
  template <typename F>
  static std::string shown(F compute) {
    StackMark mark = work_stack_mark();
    std::string text = str(compute());
    work_stack_release(mark);
    return text;
  }
};
