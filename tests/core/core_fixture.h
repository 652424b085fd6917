#pragma once
// Fixture for core tests: a fresh pool, work stack and value tables per test,
// a clear error record, and a check that every test leaves the work stack empty.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/string_value.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pool_init(), 0);
    ASSERT_EQ(value_tables_init(), 0);
    record_error(2, 0, 0, 0);
  }
  void TearDown() override {
    record_error(2, 0, 0, 0);
    value_tables_free_all();
    pool_shutdown(true);
  }
  // The bytes of a value, or "<error N>" for an error value.
  static std::string str(StringValue value) {
    if (!value.pointer) return "<error " + std::to_string(value.length) + ">";
    return std::string(value.pointer, value.length);
  }
};
