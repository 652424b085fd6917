// A maintenance screen over a real data file, driven on the headless display as a person drives it:
// new records typed and stored, the search by key, paging, a change saved, a delete confirmed, the
// end of the file shown, the index switched, the search form; the update relations of the file run
// with every store, and the data file is checked afterwards with tallyra-tool export (a process).
#include "tests/mant/maintenance_fixture.h"

namespace {

TEST_F(MaintenanceScreen, CreateFindPageChangeDeleteSwitchIndexAndSearch) {
  std::string found, previous, end_code, by_name, by_form, status, searching_save;
  ui_driver_wait_top(kTitle);
  ui_driver_click_id(kNew);
  TypeRecord("A1", "Apple", "10", "3");
  TypeRecord("C3", "Cherry", "2", "7");
  TypeRecord("B2", "Banana", "1", "1");
  ui_driver_key(vk::escape, 0);  // nothing typed: the screen goes back to searching
  Search("C3");
  Read(kName, &found);
  Read(kStatusControl, &status);
  ui_driver_screenshot(screenshot_path("maintenance_screen.png").c_str());
  ui_driver_key(vk::prior, 0);  // PgUp: the previous record by code
  Read(kName, &previous);
  ui_driver_type("Berry");  // the name has the focus, its text selected
  ui_driver_click_id(kSave);
  Search("A1");
  ui_driver_click_id(kDelete);
  Answer(kQuestionCaption, kAnswerYesId);  // "¿Anular Registro(s)?"
  Search("C3");
  ui_driver_key(vk::next, 0);  // PgDn past the last record: "Fin de fichero" as information
  Answer(kQuestionCaption, kAnswerOk);
  Read(kCode, &end_code);
  ui_driver_click_id(kIndexButton);  // searching: the next index, by name
  Search("Cherry");
  Read(kCode, &by_name);
  ui_driver_click_id(kFind);
  ui_driver_wait_top(kSearchTitle);
  ui_driver_key(vk::tab, 0);
  ui_driver_type("Ber*");  // names are compared at their full width: a wildcard finds the beginning
  ui_driver_click_id(3100);
  ui_driver_wait_top(kTitle);
  Read(kCode, &by_form);
  ui_driver_close_active();
  EXPECT_EQ(Open(), 0);
  Collect();
  EXPECT_EQ(found, "Cherry");
  EXPECT_EQ(status.substr(0, 6), "Edicio") << status;
  EXPECT_NE(status.find("Articulos"), std::string::npos) << "STATMSG$ follows the mode text: " << status;
  EXPECT_EQ(previous, "Banana");
  EXPECT_EQ(end_code, "") << "the end of the file clears the fields";
  EXPECT_EQ(by_name, "C3");
  EXPECT_EQ(by_form, "B2");
  EXPECT_EQ(Count(), 2) << "three stores in, one delete out, the change counted out and in again";
  data_files_close_all();
  const ToolRun exported = run_tool({"export", "--app", folder_, "articulos"}, folder_);
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, "CODE,NAME,PRICE,STOCK\r\nB2,Berry,1,1\r\nC3,Cherry,2,7\r\n");
}

TEST_F(FilledMaintenanceScreen, KeyChangeIsDiscardedAndDeleteCanBeRefused) {
  std::string save_while_searching, missing, restored, kept;
  ui_driver_wait_top(kTitle);
  ui_driver_call([](void* p) {
    *static_cast<std::string*>(p) = ui_is_enabled(ui_get_item(ui_get_active(), kSave)) ? "on" : "off";
  }, &save_while_searching);
  Search("Z9");  // no such key: "Clave no encontrada" as information, the key field cleared
  Answer(kQuestionCaption, kAnswerOk);
  Read(kCode, &missing);
  Search("B2");
  // A program changes the key field of the record shown (as a PERFORM$ may): the next move keeps the key.
  ui_driver_call([](void*) {
    StackMark mark = work_stack_mark();
    set_field_value(field_op::typed, 1, sv("Z9"));
    work_stack_release(mark);
  }, nullptr);
  ui_driver_key(vk::next, 0);
  Answer(kQuestionCaption, kAnswerOk);  // "Modificación de Clave descartada"
  Read(kCode, &restored);
  ui_driver_click_id(kDelete);
  Answer(kQuestionCaption, kAnswerNoId);  // "¿Anular Registro(s)?" answered no
  Read(kName, &kept);
  ui_driver_close_active();
  EXPECT_EQ(Open(), 0);
  Collect();
  EXPECT_EQ(save_while_searching, "off") << "SVE is disabled while searching";
  EXPECT_EQ(missing, "");
  EXPECT_EQ(restored, "B2");
  EXPECT_EQ(kept, "Banana");
  data_files_close_all();
  const ToolRun exported = run_tool({"export", "--app", folder_, "articulos"}, folder_);
  EXPECT_EQ(exported.out, "CODE,NAME,PRICE,STOCK\r\nA1,Apple,10,3\r\nB2,Banana,1,1\r\nC3,Cherry,2,7\r\n");
  EXPECT_EQ(Count(), 0) << "no store ran";
}

TEST_F(FilledMaintenanceScreen, ANewRecordWithAKeyThatExistsIsRefusedAndKeptForCorrection) {
  std::string code, name;
  ui_driver_wait_top(kTitle);
  ui_driver_click_id(kNew);
  TypeRecord("A1", "Avocado", "4", "5");
  Answer(kQuestionCaption, kAnswerOk);  // "Clave incorrecta"
  Read(kCode, &code);
  Read(kName, &name);
  ui_driver_close_active();
  EXPECT_EQ(Open(), 0);
  Collect();
  EXPECT_EQ(code, "A1");
  EXPECT_EQ(name, "Avocado") << "what was typed is still there";
  EXPECT_EQ(Count(), 0);
  data_files_close_all();
  EXPECT_NE(run_tool({"export", "--app", folder_, "articulos"}, folder_).out.find("A1,Apple,10,3"), std::string::npos);
}

TEST_F(FilledMaintenanceScreen, ScannedCodeTypedByAReaderFindsTheArticle) {
  Options("SCANSET$='_SCAN$'");
  std::string name;
  ui_driver_wait_top(kTitle);
  ui_driver_scan("C3");
  Read(kName, &name);
  ui_driver_close_active();
  EXPECT_EQ(Open(), 0);
  Collect();
  EXPECT_EQ(Text("_SCAN$"), "C3");
  EXPECT_EQ(name, "Cherry") << "the scanned code went into the key field and was searched";
}

TEST_F(FilledMaintenanceScreen, ScannedCodeFromASerialLineFindsTheArticle) {
  PtyPair line;
  ASSERT_TRUE(line.ok());
  StackMark mark = work_stack_mark();
  ASSERT_EQ(variable_assign(sv("COM1$"), sv(line.path())), 0);
  ASSERT_EQ(expression_execute(sv("CHKSCAN=1")), 0);
  work_stack_release(mark);
  Options("SCANDEF$='COM1:9600,8,N,1':SCANSET$='_SCAN$'");
  struct Scan {
    PtyPair* line;
    std::int16_t serial;
  } scan{&line, 0};
  std::string name;
  ui_driver_wait_top(kTitle);
  ui_driver_call([](void* p) {
    Scan* s = static_cast<Scan*>(p);
    s->serial = state_word_get(sysvar::serial);
    if (!(s->serial & 0x100) || !s->line->send("B2")) return;
    // What the slot's 350 ms timer runs: once the bytes wait on the line, the screen is told.
    Message m;
    StackMark mark = work_stack_mark();
    for (int i = 0; i < 100 && !ui_peek_message(&m, 0, pm::no_remove); ++i) {
      poll_serial_port(static_cast<std::uint16_t>(s->serial & 0xFF));
      usleep(10000);
    }
    work_stack_release(mark);
  }, &scan);
  Read(kName, &name);
  ui_driver_close_active();
  EXPECT_EQ(Open(), 0);
  Collect();
  EXPECT_EQ(scan.serial & 0x100, 0x100) << "the scanner port was open while the screen ran";
  EXPECT_EQ(state_word_get(sysvar::serial), 0) << "and closed with the screen";
  EXPECT_EQ(Text("_SCAN$"), "B2");
  EXPECT_EQ(name, "Banana");
}

TEST_F(FilledMaintenanceScreen, AScannerPortThatCannotOpenIsReportedAndTheScreenRuns) {
  {
    StackMark mark = work_stack_mark();
    ASSERT_EQ(variable_assign(sv("COM3$"), sv((folder_ + "/no-such-line").c_str())), 0);
    ASSERT_EQ(expression_execute(sv("CHKSCAN=1")), 0);
    work_stack_release(mark);
  }
  Options("SCANDEF$='COM3:9600,8,N,1'");
  std::string name;
  ui_driver_wait_top("Alerta de Mensaje Fatal");  // 172 with the port definition
  ui_driver_click_id(kAnswerOk);
  ui_driver_wait_top(kTitle);
  Search("C3");
  Read(kName, &name);
  ui_driver_close_active();
  EXPECT_EQ(Open(), 0);
  Collect();
  EXPECT_EQ(name, "Cherry");
  EXPECT_EQ(state_word_get(sysvar::serial), 0);
}

}  // namespace
