#pragma once
// Fixtures of the maintenance-screen tests: the article application of the tools' tests (CODE 4,
// NAME 10, PRICE 6 N, STOCK 5 N; keys CODE and NAME) with a counting update relation, the screen
// ARTMANT (block 1 of its program and screen files), and helpers that type records, search keys
// and read controls; FilledMaintenanceScreen starts with three articles A1, B2 and C3.
#include <cstring>
#include <deque>
#include <string>

#include "runtime/core/work_stack.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/output/serial_port.h"
#include "runtime/screens/form_fields.h"
#include "tests/mant/mant_screen_fixture.h"
#include "tests/support/pty_pair.h"
#include "tests/tools/tool_run.h"


// A screen file line of block 1 (line format 2: the block number in characters 2-3, the text from
// character 4 up to the last character).
inline std::string ScreenLine(const std::string& text) { return " 01" + text + "|\r\n"; }

constexpr char kReference[] = "ARTMANT,1,60,12,articulos,,21";  // navigation buttons, maintenance, own file set
constexpr std::uint16_t kCode = 2000, kName = 2001;
constexpr std::uint16_t kNew = 3001, kFind = 3007, kSave = 3008, kDelete = 3010;
constexpr char kTitle[] = "Mantenimiento de Ficheros";
constexpr char kSearchTitle[] = "Selecci\xF3n de Campos";

class MaintenanceScreen : public MantScreenTest {
 protected:
  void BringUp() override {
    MantScreenTest::BringUp();
    if (HasFatalFailure()) return;
    Dictionary(kToolArticleDictionary);
    // Every store of an article counts it in and every delete counts it out.
    write("TPRELUP.DAT", "0100 COUNT%=COUNT%+_SGN\r\n");
    write("ARTMANT.PPN", "01 FILEDEF$=',,,,articulos'\r\n01 STATMSG$='Articulos'\r\n");
    write("ARTMANT.PAN", ScreenLine("00201Codigo:") + ScreenLine("00301Nombre:") + ScreenLine("00401Precio:") +
                             ScreenLine("00501Stock:") + ScreenLine("10210010104A") + ScreenLine("10310010210A") +
                             ScreenLine("10410010306N") + ScreenLine("10510010405N"));
    state_word_set(sysvar::up_stat, 1);
  }
  ResultCode Open() {
    StackMark mark = work_stack_mark();
    ResultCode code = open_maintenance_window(sv(kReference), 0, 0);
    work_stack_release(mark);
    EXPECT_STREQ(ui_driver_failure(), "");
    EXPECT_EQ(ui_driver_pending(), 0) << "the screen closed before the script ended";
    EXPECT_EQ(top_window(), main_);
    return code;
  }
  // Steps: a new record typed field by field; Enter on the last field stores it.
  static void TypeRecord(const char* code, const char* name, const char* price, const char* stock) {
    for (const char* text : {code, name, price}) {
      ui_driver_type(text);
      ui_driver_key(vk::tab, 0);
    }
    ui_driver_type(stock);
    ui_driver_key(vk::enter, 0);
  }
  // Steps: a key typed into the key field and searched with Enter.
  static void Search(const char* key) {
    ui_driver_type(key);
    ui_driver_key(vk::enter, 0);
  }
  // A step that reads a control of the screen into a string when it runs.
  void Read(std::uint16_t id, std::string* out) {
    reads_.push_back({id, out, {}});
    ui_driver_read_text(id, reads_.back().buffer, sizeof reads_.back().buffer);
  }
  void Collect() {
    for (auto& r : reads_) {
      std::string text = r.buffer;
      text.erase(text.find_last_not_of(' ') + 1);
      *r.out = text;
    }
  }
  int Count() {
    StackMark mark = work_stack_mark();
    int count = expression_integer(sv("COUNT%"));
    work_stack_release(mark);
    return count;
  }
  struct PendingRead {
    std::uint16_t id;
    std::string* out;
    char buffer[128];
  };
  std::deque<PendingRead> reads_;
};

// Three articles stored through the file layer, for the tests that start from a filled file.
class FilledMaintenanceScreen : public MaintenanceScreen {
 protected:
  void BringUp() override {
    MaintenanceScreen::BringUp();
    if (HasFatalFailure()) return;
    ASSERT_LT(data_file_open(1, 0), 128);
    for (const char* record : {"A1  Apple         10    3", "B2  Banana         1    1", "C3  Cherry         2    7"}) {
      std::memcpy(const_cast<char*>(record_buffer(1, 1).pointer), record, kToolArticleLength);
      ASSERT_EQ(data_file_insert(1), 0);
    }
    ASSERT_EQ(data_file_close(1), 0);
  }
  // The screen's block with more options.
  void Options(const std::string& more) {
    write("ARTMANT.PPN", "01 FILEDEF$=',,,,articulos'\r\n01 " + more + "\r\n");
  }
  std::string Text(const char* expression) {
    StackMark mark = work_stack_mark();
    std::string out = str(expression_text(sv(expression)));
    work_stack_release(mark);
    return out;
  }
};

