/*
 * Starts a fresh pool for every test and shuts it down afterwards. The error record is cleared on
 * both sides, because it keeps its first error and a leftover would hide a later one.
 */
#pragma once
// Fixture for text-operation tests: a fresh pool and work stack per test.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/string_value.h"
#include "runtime/core/work_stack.h"

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pool_init(), 0);
    record_error(2, 0, 0, 0);
  }
  void TearDown() override {
    record_error(2, 0, 0, 0);
    pool_shutdown(true);
  }
  // An error value is shown as its code, so a failed comparison prints something like "<error
  // 163>".
  static std::string str(StringValue value) {
    if (!value.pointer) return "<error " + std::to_string(value.length) + ">";
    return std::string(value.pointer, value.length);
  }
};
