#pragma once
// Fixture for data-file tests: a fresh pool, value tables, environment store and
// integer system variables per test, a private temporary folder that is also the
// current folder, and helpers to write dictionary lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/string_value.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/dictionary_load.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/environment_store.h"

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pool_init(), 0);
    ASSERT_EQ(value_tables_init(), 0);
    ASSERT_EQ(env_init(), 0);
    ASSERT_EQ(system_variables_init(), 0);
    record_error(2, 0, 0, 0);
    char pattern[] = "/tmp/tallyra-data-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    old_folder_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    CloseAll();
    dictionary_reset();
    std::filesystem::current_path(old_folder_);
    std::filesystem::remove_all(folder_);
    record_error(2, 0, 0, 0);
    EXPECT_EQ(work_stack_mark(), 0) << "work stack left entries";
    env_free();
    value_tables_free_all();
    EXPECT_EQ(pool_live_blocks(), 2) << "a pool block besides the work stack was left allocated";
    pool_shutdown(true);
  }
  // Overridden by data-file tests to close their files before the pool check.
  virtual void CloseAll() {}

  static std::string str(StringValue value) {
    if (!value.pointer) return "<error " + std::to_string(value.length) + ">";
    return std::string(value.pointer, value.length);
  }
  // A field line: type 00, width in columns 9..11, type letter in column 13, name from 14.
  static std::string FieldLine(int width, char type, const std::string& name) {
    char head[32];
    std::snprintf(head, sizeof head, "00       %03d %c", width, type);
    return head + name;
  }
  static std::string FileLine(int kind, const std::string& name, const std::string& folder = "") {
    char head[16];
    std::snprintf(head, sizeof head, "%02d", kind);
    return "00*" + folder + "*" + head + name;
  }
  // A key line for file n (1-based, base 0) with «<» and groups of start (1-based) and length.
  static std::string KeyLine(int file, std::initializer_list<std::pair<int, int>> segments) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d KEY <", 30 + file);
    std::string line = buffer;
    for (auto [start, length] : segments) {
      std::snprintf(buffer, sizeof buffer, "%04d%03d", start, length);
      line += buffer;
    }
    return line + ">";
  }
  ResultCode Line(const std::string& line) {
    StackMark mark = work_stack_mark();
    ResultCode code = dictionary_load_line(sv(line), &state_);
    work_stack_release(mark);
    return code;
  }
  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream out(folder_ + "/" + name, std::ios::binary);
    out << text;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(folder_ + "/" + name); }

  std::string folder_;
  std::filesystem::path old_folder_;
  DictionaryLoadState state_{0, 0, 0, sv("")};
};
