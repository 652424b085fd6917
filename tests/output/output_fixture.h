#pragma once
// Fixture for output tests: the runtime fixture with value tables and system variables, a
// private temporary folder that is the current folder, and a clean work stack afterwards;
// helpers to build printer tables, set variables and read the files a channel wrote.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/output/output_channel.h"
#include "runtime/output/printer_table.h"
#include "tests/support/runtime_fixture.h"

class OutputTest : public RuntimeFixture {
 protected:
  OutputTest() {
    with_value_tables_ = true;
    with_variables_ = true;
    folder_tag_ = "tallyra-output";
    enter_folder_ = true;
    check_stack_ = true;
  }
  void TearDown() override {
    data_files_close_all();
    dictionary_reset();
    RuntimeFixture::TearDown();
  }
  // Runs statements (assignments of variables); fails the test on an error.
  void Run(const std::string& statements) {
    const StackMark mark = work_stack_mark();
    EXPECT_EQ(expression_execute(sv(statements)), 0) << statements;
    work_stack_release(mark);
  }
  // A printer table file: the 160-byte header, then one record per entry of codes (each list of
  // twelve codes; missing codes are empty).
  static std::string PrinterTable(const std::vector<std::vector<std::string>>& records) {
    std::string bytes(kPrinterTableHeader, 'H');
    for (const auto& codes : records) {
      std::string record(kPrinterRecordSize, '\0');
      for (std::size_t i = 0; i < codes.size() && i < kPrinterCodeCount; ++i)
        record.replace(i * kPrinterCodeSize, codes[i].size(), codes[i]);
      bytes += record;
    }
    return bytes;
  }
  // Opens a device, writes the texts, finishes and closes; the result of the first failing step.
  static ResultCode PrintTexts(const std::string& device, const std::vector<std::string>& texts) {
    OutputChannel channel = open_channel(sv(device));
    ResultCode code = channel.error;
    for (const std::string& text : texts)
      if (!code) code = write_channel(&channel, sv(text));
    if (!code) code = finish_channel(&channel);
    const ResultCode closed = close_channel(&channel);
    return code ? code : closed;
  }
};
