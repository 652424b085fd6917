#pragma once
// Fixture for data-file tests: the runtime fixture with the value tables and the integer
// system variables, a private temporary folder that is also the current folder, checks that
// the work stack and the pool are left clean, and helpers to write dictionary lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/data/dictionary.h"
#include "runtime/data/dictionary_load.h"
#include "runtime/expr/variables.h"
#include "tests/support/runtime_fixture.h"

class DataTest : public RuntimeFixture {
 protected:
  DataTest() {
    with_value_tables_ = true;
    folder_tag_ = "tallyra-data";
    enter_folder_ = true;
    check_stack_ = true;
    check_pool_ = true;
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    // Not with_variables_: an array a test leaves behind must show as a pool block left.
    ASSERT_EQ(system_variables_init(), 0);
  }
  void TearDown() override {
    CloseAll();
    dictionary_reset();
    RuntimeFixture::TearDown();
  }
  // Overridden by data-file tests to close their files before the checks.
  virtual void CloseAll() {}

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

  DictionaryLoadState state_{0, 0, 0, sv("")};
};
