#pragma once
// Fixture for document runs: the output fixture with a data file LINES (TICKET 4, LINE 3 N,
// TEXT 10, AMOUNT 7 N; key TICKET + LINE) open and current, helpers to store its records, write
// templates and print them into a file.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/data/dictionary_load.h"
#include "runtime/data/record_buffer.h"
#include "runtime/output/print_document.h"
#include "tests/output/output_fixture.h"

class DocumentTest : public OutputTest {
 protected:
  static constexpr std::uint16_t kLines = 1;
  static constexpr std::uint16_t kLength = 24;

  void BringUp() override {
    DictionaryLoadState state{0, 0, 0, sv("")};
    for (const char* line : {"00**01LINES", "00       004 ATICKET", "00       003 NLINE", "00       010 ATEXT",
                             "00       007 NAMOUNT", "31<0001007>"}) {
      const StackMark mark = work_stack_mark();
      ASSERT_EQ(dictionary_load_line(sv(line), &state), 0) << line;
      work_stack_release(mark);
    }
    dictionary_complete_keys();
    ASSERT_LT(data_file_open(kLines, open_flag::make_current), 128);
    state_word_set(sysvar::cur_fil, kLines);
  }
  static std::string Left(std::string s, std::size_t n) { s.resize(n, ' '); return s; }
  static std::string Right(const std::string& s, std::size_t n) { return std::string(n - s.size(), ' ') + s; }
  void Insert(const std::string& ticket, const std::string& line, const std::string& text, const std::string& amount) {
    const std::string record = Left(ticket, 4) + Right(line, 3) + Left(text, 10) + Right(amount, 7);
    StringValue buffer = record_buffer(kLines, record_half::working);
    ASSERT_EQ(buffer.length, kLength);
    std::memcpy(const_cast<char*>(buffer.pointer), record.data(), kLength);
    ASSERT_EQ(data_file_insert(kLines), 0);
  }
  // Positions the file on the first record whose key starts with key.
  void Find(const std::string& key) {
    const StackMark mark = work_stack_mark();
    ASSERT_EQ(data_file_find(kLines, -1, sv(key), 2), 0) << key;
    work_stack_release(mark);
  }
  // No data file is current: the document is printed once, without records.
  void NoCurrentFile() { state_word_set(sysvar::cur_fil, 0); }
  // No current record: the range key taken from it is empty.
  void ClearRecord() { ASSERT_EQ(clear_record(kLines, 1), 0); }
  // A template file from its lines (CR LF between them).
  void Template(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    write(name, text);
  }
  // Prints the template into "out.txt" with the switches; the run's result.
  ResultCode Print(const std::string& name, const std::string& switches = "/LP=0", const std::string& settings = "",
                   const std::string& condition = "", const std::string& key = "") {
    return print_document(sv("out.txt " + switches), sv(name), sv(settings), sv(condition), sv(key), 0, sv(""), sv(""),
                          nullptr);
  }
};
