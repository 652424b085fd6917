#pragma once
// Fixture for program-parameter tests: a fresh pool, value tables, environment
// store and system variables per test, and a private temporary folder that is
// also the current folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "runtime/core/hook_table.h"
#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/string_value.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/environment_store.h"

class MantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pool_init(), 0);
    ASSERT_EQ(value_tables_init(), 0);
    ASSERT_EQ(env_init(), 0);
    ASSERT_EQ(system_variables_init(), 0);
    record_error(2, 0, 0, 0);
    char pattern[] = "/tmp/tallyra-mant-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    old_folder_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_folder_);
    std::filesystem::remove_all(folder_);
    record_error(2, 0, 0, 0);
    EXPECT_EQ(work_stack_mark(), 0) << "work stack left entries";
    hook_clear_all();
    arrays_free_all();
    env_free();
    value_tables_free_all();
    EXPECT_EQ(pool_live_blocks(), 2) << "a pool block besides the work stack was left allocated";
    pool_shutdown(true);
  }
  static std::string str(StringValue value) {
    if (!value.pointer) return "<error " + std::to_string(value.length) + ">";
    return std::string(value.pointer, value.length);
  }
  // A value computed on the work stack, shown and released.
  template <typename F>
  static std::string shown(F compute) {
    StackMark mark = work_stack_mark();
    std::string text = str(compute());
    work_stack_release(mark);
    return text;
  }
  void WriteFile(const std::string& name, const std::string& text) {
    std::filesystem::path path = std::filesystem::path(folder_) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
  }

  std::string folder_;
  std::filesystem::path old_folder_;
};
