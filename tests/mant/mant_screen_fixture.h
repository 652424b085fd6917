#pragma once
// Fixture of the maintenance-screen tests: the forms fixture (headless display, application "TP",
// screen font, forms hooks) with the maintenance layer's runners installed, the temporary folder as
// the current folder, and helpers for the steps that answer message boxes and read check boxes.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/ui.h"
#include "platform/ui/ui_driver.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/dictionary_load.h"
#include "runtime/data/update_relations.h"
#include "runtime/mant/accept_program.h"
#include "runtime/mant/maintenance_screen.h"
#include "runtime/mant/module_texts.h"
#include "runtime/mant/scanner_input.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_procedures.h"
#include "runtime/win/window_stack.h"
#include "tests/screens/screens_fixture.h"

// Captions of the message boxes (Windows-1252).
constexpr char kQuestionCaption[] = "Solicitud de Informaci\xF3n";  // kinds 0, 2, 5, 6
constexpr char kNoticeCaption[] = "Mensaje Informativo";            // kind 1 (show_code_message below 128)
constexpr std::uint16_t kAnswerOk = 1;
constexpr std::uint16_t kAnswerYesId = 6;
constexpr std::uint16_t kAnswerNoId = 7;

class MantScreenTest : public ScreensTest {
 protected:
  MantScreenTest() {
    folder_tag_ = "tallyra-mantscreen";
    enter_folder_ = true;
  }
  void BringUp() override {
    ScreensTest::BringUp();
    if (HasFatalFailure()) return;
    mant_install();
    update_relations_forget();
  }
  void SetUp() override {
    ScreensTest::SetUp();
    if (HasFatalFailure()) return;
    main_ = create_app_window(2, 0, sv("Main"), 0, 60, 20, standard_window_procedure);
    ASSERT_NE(main_, 0);
    set_show_mode(-1);
  }
  void TakeDown() override {
    scanner_stop();
    maintenance_screens_reset();
    data_files_close_all();
    update_relations_forget();
    dictionary_reset();
    for (std::uint16_t kind = 1; kind <= module_kind_number::count; ++kind) set_module_runner(kind, nullptr);
    ScreensTest::TakeDown();
  }
  // Loads a dictionary text (lines separated by CR LF) for the application prefix "TP".
  void Dictionary(const std::string& text) {
    std::ofstream(std::filesystem::current_path() / "TPDICC.DAT", std::ios::binary) << text;
    StackMark mark = work_stack_mark();
    ASSERT_EQ(load_dictionary(sv("."), sv("TP"), sv("")), 0);
    work_stack_release(mark);
  }
  // Steps: wait for a message box with that caption and press the button of an answer id.
  static void Answer(const char* caption, std::uint16_t answer) {
    ui_driver_wait_top(caption);
    ui_driver_click_id(answer);
  }
  // A step that reads the check state of a control of the active window into *out (-1 when missing).
  static void ReadCheck(std::uint16_t id, int* out) {
    struct Read {
      std::uint16_t id;
      int* out;
    };
    static Read reads[16];
    static int next = 0;
    Read* r = &reads[next++ % 16];
    *r = Read{id, out};
    ui_driver_call(
        [](void* p) {
          Read* read = static_cast<Read*>(p);
          WindowHandle control = ui_get_item(ui_get_active(), read->id);
          *read->out = control ? static_cast<int>(ui_send_message(control, bm::get_check, 0, 0)) : -1;
        },
        r);
  }
  WindowHandle main_ = 0;
};
