#pragma once
// Fixture for variable and expression tests: a fresh pool, environment store, value
// tables and system variables per test, and helpers that evaluate and show results.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/hook_table.h"
#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/core/string_value.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"

class ExprTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pool_init(), 0);
    ASSERT_EQ(env_init(), 0);
    ASSERT_EQ(value_tables_init(), 0);
    ASSERT_EQ(system_variables_init(), 0);
    record_error(2, 0, 0, 0);
    mark_ = work_stack_mark();
  }
  void TearDown() override {
    EXPECT_EQ(work_stack_mark(), mark_) << "the work stack was left above the test's mark";
    work_stack_release(mark_);
    record_error(2, 0, 0, 0);
    hook_clear_all();
    arrays_free_all();
    value_tables_free_all();
    env_free();
    EXPECT_EQ(pool_live_blocks(), 2) << "a pool block was left behind";
    pool_shutdown(true);
  }
  static std::string str(StringValue value) {
    if (!value.pointer) return "<error " + std::to_string(value.length) + ">";
    return std::string(value.pointer, value.length);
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
  static std::uint16_t error_code() { return static_cast<std::uint16_t>(last_error() & 0xFFFF); }
  static std::uint16_t error_origin() { return static_cast<std::uint16_t>(last_error() >> 16); }
  StackMark mark_ = 0;
};
