#pragma once
// Fixture for relation and update-relation tests: the data-file fixture plus the
// update-relation state, the application name "TP0001" and two files:
//   1 articulos: CODE 4, NAME 10, STOCK 6 (N), SOLD 6 (N); key 1 CODE, key 2 NAME
//   2 movs: DOC 4, N_LINE 3 (N), CODE 4, QTY 4 (N); default key DOC + N_LINE
// with relation 1 of movs to articulos by key 1 and the expression CODE{movs}.
#include <cstring>
#include <string>

#include "runtime/core/hook_table.h"
#include "runtime/core/number_value.h"
#include "runtime/data/data_file.h"
#include "runtime/data/record_buffer.h"
#include "runtime/data/update_relations.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/variable_arrays.h"
#include "tests/data/data_fixture.h"

class RelationTest : public DataTest {
 protected:
  static constexpr std::uint16_t kArticles = 1;
  static constexpr std::uint16_t kMoves = 2;

  void SetUp() override {
    DataTest::SetUp();
    if (HasFatalFailure()) return;
    state_word_set(sysvar::up_stat, 1);
    ASSERT_EQ(env_write(env::settings, env::apname, sv("TP0001")), 0);
    update_relations_forget();
    ASSERT_EQ(Line(FileLine(1, "ARTICULOS")), 0);
    ASSERT_EQ(Line(FieldLine(4, 'A', "CODE")), 0);
    ASSERT_EQ(Line(FieldLine(10, 'A', "NAME")), 0);
    ASSERT_EQ(Line(FieldLine(6, 'N', "STOCK")), 0);
    ASSERT_EQ(Line(FieldLine(6, 'N', "SOLD")), 0);
    ASSERT_EQ(Line("31<0001004>"), 0);
    ASSERT_EQ(Line("31<0005010>"), 0);
    ASSERT_EQ(Line(FileLine(1, "MOVS")), 0);
    ASSERT_EQ(Line(FieldLine(4, 'A', "DOC")), 0);
    ASSERT_EQ(Line(FieldLine(3, 'N', "N_LINE")), 0);
    ASSERT_EQ(Line(FieldLine(4, 'A', "CODE")), 0);
    ASSERT_EQ(Line(FieldLine(4, 'N', "QTY")), 0);
    ASSERT_EQ(Line("62 relations:1R1K1=CODE{movs}"), 0);
    dictionary_complete_keys();
  }
  void CloseAll() override {
    data_files_close_all();
    update_relations_forget();
    hook_clear_all();
    arrays_free_all();
  }

  void Open(std::uint16_t file) { ASSERT_LT(data_file_open(file, 0), 128); }
  // Sets fields of buffer 1 from «NAME=value» pairs.
  void Set(std::uint16_t file, std::initializer_list<std::pair<const char*, std::string>> fields) {
    for (auto& [name, value] : fields) {
      std::uint16_t field = field_number_by_name(file, sv(name));
      ASSERT_NE(field, 0xFFFF) << name;
      ASSERT_EQ(write_field(file, field, sv(value)), 0) << name;
    }
  }
  void Clear(std::uint16_t file) { clear_record(file, 0); }
  ResultCode Insert(std::uint16_t file, std::initializer_list<std::pair<const char*, std::string>> fields) {
    Clear(file);
    Set(file, fields);
    return data_file_insert(file);
  }
  // A field of buffer 1 without blanks around it.
  std::string Field(std::uint16_t file, const char* name, std::uint16_t which = 1) {
    StackMark mark = work_stack_mark();
    std::string value = str(read_field(file, field_number_by_name(file, sv(name)), which));
    work_stack_release(mark);
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
  }
  // The article's field after finding it by code ("" when it is not there).
  std::string Article(const std::string& code, const char* name) {
    if (data_file_find(kArticles, 1, sv(code), 0) != 0) return "";
    return Field(kArticles, name);
  }
  // "N <number form>", "T <text>" or "E <code>".
  static std::string Eval(const std::string& text) {
    const StackMark mark = work_stack_mark();
    const ResultCode code = expression_evaluate(sv(text));
    std::string shown = code == 1   ? "T " + str(work_stack_top())
                        : code == 0 ? "N " + std::to_string(number_from_top())
                                    : "E " + std::to_string(code);
    work_stack_release(mark);
    return shown;
  }
};
