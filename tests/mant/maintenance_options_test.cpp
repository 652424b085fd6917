// Options of maintenance screens and what reaches them from outside: the data-loss check of Esc,
// VOIDMODE%, SET$ and SAVED$, FILELOCATE's screen actions, a selection window started by a scanned
// code, and the Accept, AcceptRun and MantMain module texts.
#include "runtime/core/hook_table.h"
#include "runtime/mant/accept_program.h"
#include "runtime/mant/module_texts.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/form_table.h"
#include "tests/mant/maintenance_fixture.h"

namespace {

using MaintenanceOptions = FilledMaintenanceScreen;

// The program's data files are closed before the export tool reads the same folder, so the text
// shows the finished stores. A test that needs the files afterwards must open them again.
std::string Exported(const std::string& folder) {
  data_files_close_all();
  return run_tool({"export", "--app", folder, "articulos"}, folder).out;
}

// The driver calls only queue steps; they run inside Open, which returns when the window closes.
// Strings passed to Read are therefore filled by Collect after Open. Here the first Esc is
// answered with no and keeps the typed name, the second with yes and clears the screen, and the
// file stays as it was.
TEST_F(MaintenanceOptions, EscAsksBeforeAChangedRecordIsLeft) {
  std::string kept, cleared;
  ui_driver_wait_top(kTitle);
  Search("B2");
  ui_driver_type("Bx");
  ui_driver_key(vk::tab, 0);  // the name is taken: the record differs from the one read
  ui_driver_key(vk::escape, 0);
  Answer(kQuestionCaption, kAnswerNoId);  // "Posible perdida de datos": no keeps the screen
  Read(kName, &kept);
  ui_driver_key(vk::escape, 0);
  Answer(kQuestionCaption, kAnswerYesId);
  Read(kCode, &cleared);
  ui_driver_close_active();
  EXPECT_EQ(Open(), 0);
  Collect();
  EXPECT_EQ(kept, "Bx");
  EXPECT_EQ(cleared, "");
  EXPECT_EQ(Exported(folder_), "CODE,NAME,PRICE,STOCK\r\nA1,Apple,10,3\r\nB2,Banana,1,1\r\nC3,Cherry,2,7\r\n");
}

// Both rounds change B2 and page down to Cherry. Without the option the move stores Bx, with it
// the file keeps Banana, although the screen moves on in the same way.
TEST_F(MaintenanceOptions, PagingStoresAChangeUnlessVoidModeTakesTheStoreAway) {
  for (const bool voided : {false, true}) {
    if (voided) Options("VOIDMODE%=3840");  // 0x0F00: the moves lose their store bits
    std::string next;
    ui_driver_wait_top(kTitle);
    Search("B2");
    ui_driver_type("Bx");
    ui_driver_key(vk::tab, 0);
    ui_driver_key(vk::next, 0);  // PgDn: NXT
    Read(kName, &next);
    ui_driver_close_active();
    EXPECT_EQ(Open(), 0);
    Collect();
    EXPECT_EQ(next, "Cherry") << voided;
    EXPECT_EQ(Exported(folder_).find(voided ? "B2,Banana" : "B2,Bx") != std::string::npos, true) << voided;
    // The recorded reads point to this round's next, which dies at the end of the loop body.
    // Without the clear, Collect would write through that pointer in the second round.
    reads_.clear();
    if (!voided) {  // back to Banana for the second round
      // The name is put back through the file layer, not the screen. The second round looks for
      // B2,Banana, so it depends on this.
      ASSERT_LT(data_file_open(1, 0), 128);
      ASSERT_EQ(data_file_find(1, 1, sv("B2"), 0), 0);
      ASSERT_EQ(write_field(1, 2, sv("Banana")), 0);
      ASSERT_EQ(data_file_update(1), 0);
      ASSERT_EQ(data_file_close(1), 0);
    }
  }
}

TEST_F(MaintenanceOptions, SetStatementsRunForEveryNewEntryAndSavedAfterEveryStore) {
  Options("SET$='SCRBACK=OLD$,NEWS%=NEWS%+1':SAVED$='SAVES%=SAVES%+1'");
  {
    StackMark mark = work_stack_mark();
    // OLD$ must have its value before the screen opens, since the SET$ statements copy it when an
    // entry starts.
    ASSERT_EQ(variable_assign(sv("OLD$"), sv("Z9")), 0);
    work_stack_release(mark);
  }
  std::string saved_start;
  ui_driver_wait_top(kTitle);
  // The step runs while the screen is open, the only time its form buffers can be looked at. If
  // there is no form or buffer, saved_start stays empty and the comparison with Z9 fails.
  ui_driver_call([](void* p) {
    FormInstance* form = form_get(current_form());
    char* saved = form ? form_buffer(form, 1) : nullptr;
    if (saved) *static_cast<std::string*>(p) = std::string(saved, 2);
  }, &saved_start);
  ui_driver_click_id(kNew);
  TypeRecord("D4", "Date", "3", "4");
  ui_driver_close_active();
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(saved_start, "Z9") << "SCRBACK copies the variable over the saved values";
  StackMark mark = work_stack_mark();
  EXPECT_EQ(expression_integer(sv("NEWS%")), 2) << "NEW, then the entry cleared after the store";
  EXPECT_EQ(expression_integer(sv("SAVES%")), 1);
  work_stack_release(mark);
  EXPECT_NE(Exported(folder_).find("D4,Date,3,4"), std::string::npos);
}

// Every round types the same record D4 under another option. The exported file shows whether it
// was stored, and COUNT% whether the update relation ran, so a record stored without relations can
// be told from one not stored at all.
TEST_F(MaintenanceOptions, RelOptAndTheCheckExpressionReachTheStores) {
  const struct {
    const char* options;
    bool stored;
    int count;  // COUNT% after the store: the update relation ran or not
  } cases[] = {
      {"STATMSG$=''", true, 1},
      {"RELOPT%='NONE'", true, 0},           // no update relations for this screen
      {"IK$(1)='CODE{}==\"D4\"'", false, 0},  // the check expression calls the record blank: not stored
  };
  for (const auto& c : cases) {
    Options(c.options);
    // Relations remembered from the round before are dropped, so that this round's options decide
    // about them.
    update_relations_forget();
    {
      StackMark mark = work_stack_mark();
      // The counter starts from 0 in each round, whatever the fixture's inserts and the last
      // round's delete added or took away.
      ASSERT_EQ(expression_execute(sv("COUNT%=0")), 0);
      work_stack_release(mark);
    }
    ui_driver_wait_top(kTitle);
    ui_driver_click_id(kNew);
    TypeRecord("D4", "Date", "3", "4");
    ui_driver_close_active();
    EXPECT_EQ(Open(), 0) << c.options;
    EXPECT_EQ(Count(), c.count) << c.options;
    const std::string exported = Exported(folder_);
    EXPECT_EQ(exported.find("D4,Date") != std::string::npos, c.stored) << c.options << "\n" << exported;
    // D4 is deleted again so that the next round can enter it as a new record.
    if (c.stored) {
      ASSERT_LT(data_file_open(1, 0), 128);
      ASSERT_EQ(data_file_find(1, 1, sv("D4"), 0), 0);
      ASSERT_EQ(data_file_delete(1, 0), 0);
      ASSERT_EQ(data_file_close(1), 0);
    }
  }
}

TEST_F(MaintenanceOptions, FileLocateScreenActionsGoToTheScreen) {
  // The start value -1 differs from the expected 0, so a step that did not run cannot pass for
  // success.
  int inside = -1;
  ui_driver_wait_top(kTitle);
  ui_driver_call([](void* p) {
    StackMark mark = work_stack_mark();
    *static_cast<int*>(p) = expression_evaluate(sv("FILELOCATE('PRN')"));
    work_stack_release(mark);
  }, &inside);
  ui_driver_close_active();
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(inside, 0) << "a maintenance screen takes the action";
  StackMark mark = work_stack_mark();
  // File 1 is opened for the TOP action below, which works on the file itself. PRN still fails
  // with the file open, because what it lacks is the screen.
  ASSERT_LT(data_file_open(1, 0), 128);
  EXPECT_EQ(expression_evaluate(sv("FILELOCATE('PRN';1)")), rc::syntax_error) << "without a screen";
  EXPECT_EQ(expression_evaluate(sv("FILELOCATE('TOP';1)")), 0) << "file actions need no screen";
  work_stack_release(mark);
}

// The scanned code goes into _SCAN$, the rule '1' holds, and the field's window entry runs. That
// entry is an ExpEval module, which copies the code to PICK$ and opens no window the script would
// have to answer.
TEST_F(MaintenanceOptions, ScanWindowRuleOpensTheFieldsSelectionWindow) {
  Options("SCANSET$='_SCAN$':SCANWIN$='1':WINDOWS$=\"'ExpEval PICK$=_SCAN$;1'\"");
  std::string code;
  ui_driver_wait_top(kTitle);
  ui_driver_scan("C3");
  Read(kCode, &code);
  ui_driver_close_active();
  EXPECT_EQ(Open(), 0);
  Collect();
  EXPECT_EQ(Text("PICK$"), "C3") << "the selection window ran with the scanned code";
  EXPECT_EQ(code, "") << "the field was cleared for the window";
}

// The hook of the Accept program test: the result record's values and code.
std::string g_accepted;
// The hook receives nothing but the result, so it leaves its findings in a global. The values come
// as pointer and length and are copied into a string of their own, which stays valid after the
// form has ended.
ResultCode remember_accept(const AcceptResult* result) {
  g_accepted = std::to_string(result->code) + ":" + std::string(result->values.pointer, result->values.length);
  return 0;
}

TEST_F(MaintenanceOptions, ModuleTextsRunAcceptProgramsAndMaintenanceWindows) {
  // One program file serves all three runs: block 1 describes the maintenance window, block 2 an
  // accept form, and block 3 has a window name but no fields.
  write("ARTMANT.PPN", "01 FILEDEF$=',,,,articulos'\r\n02 ACBOUND$=\"'Cantidad:':'N4':QTY%:0\"\r\n"
                       "02 WINNAME$='Cantidad'\r\n03 WINNAME$='Sin campos'\r\n");
  // The hook is registered under 7, and ACCEPT_PRC=7 below selects it. The two numbers have to
  // agree, or g_accepted stays empty.
  hook_set_as(remember_accept, 7);
  {
    StackMark mark = work_stack_mark();
    ASSERT_EQ(expression_execute(sv("ACCEPT_PRC=7")), 0);
    work_stack_release(mark);
  }
  ui_driver_wait_top("Cantidad");
  ui_driver_type("12");
  ui_driver_key(vk::enter, 0);
  StackMark mark = work_stack_mark();
  EXPECT_EQ(run_module_command(sv("AcceptRun ARTMANT,2"), 0), 0);
  EXPECT_EQ(g_accepted, "0:'12'");
  EXPECT_EQ(expression_integer(sv("QTY%")), 12);
  // A block without ACBOUND$: 163 reported with the name.
  ui_driver_wait_top("Alerta de Mensaje Fatal");
  ui_driver_click_id(kAnswerOk);
  // The message box is answered by the step queued just before, so the call can return its code.
  EXPECT_EQ(run_module_command(sv("Accept ARTMANT,3"), 0), rc::data_error);
  // A longer reference is a maintenance window of the program.
  std::string first;
  ui_driver_wait_top(kTitle);
  Read(kName, &first);
  ui_driver_close_active();
  // This text does not start with a module name, so the kind is passed as an argument. The earlier
  // calls pass 0 and name the module in the text.
  EXPECT_EQ(run_module_command(sv("ARTMANT,1,60,12,articulos"), module_kind_number::mant_main), 0);
  work_stack_release(mark);
  EXPECT_STREQ(ui_driver_failure(), "");
  Collect();
  EXPECT_EQ(first, "Apple") << "the maintenance window starts on the first record";
}

TEST_F(MaintenanceOptions, NarrowScreenShowsSymbolsAndFlag8DeletesTheScreenFile) {
  std::string first, find;
  ui_driver_wait_top(kTitle);
  Read(kNew, &first);
  Read(kFind, &find);
  ui_driver_close_active();
  StackMark mark = work_stack_mark();
  // Compared with kReference the width is 30 instead of 60, which brings the symbols, and the last
  // number is 29, that is 21 plus flag 8.
  EXPECT_EQ(open_maintenance_window(sv("ARTMANT,1,30,12,articulos,,29"), 0, 0), 0);
  work_stack_release(mark);
  EXPECT_STREQ(ui_driver_failure(), "");
  Collect();
  EXPECT_EQ(first, "/ / /");
  EXPECT_EQ(find, "?");
  EXPECT_FALSE(exists("ARTMANT.PAN")) << "flag 8: the screen file is deleted once the window is built";
}

// Two windows are open at once: accept_form is still waiting while F1 runs the maintenance window
// on top of it. Closing that window returns to the form, which the script leaves with Esc, and
// this gives the cancelled code.
TEST_F(MaintenanceOptions, FieldHelpOpensAMaintenanceWindowOverTheForm) {
  std::string first;
  ui_driver_wait_top("Datos");
  ui_driver_key(vk::f1, 0);  // the one window entry of the field: no menu
  ui_driver_wait_top(kTitle);
  Read(kName, &first);
  ui_driver_close_active();
  ui_driver_wait_top("Datos");
  ui_driver_key(vk::escape, 0);
  StackMark mark = work_stack_mark();
  AcceptResult r = accept_form(sv("Datos"), sv("'Articulo:':'A4':ART$:'' /WINDOWS$=\"'ARTMANT,1,60,12,articulos,,21;1'\""), true);
  work_stack_release(mark);
  EXPECT_EQ(r.code, rc::cancelled);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(ui_driver_pending(), 0);
  Collect();
  EXPECT_EQ(first, "Apple");
  EXPECT_EQ(top_window(), main_);
}

TEST_F(MaintenanceOptions, AMissingScreenFileIsReportedAndLeavesNoWindow) {
  // The count is taken before the attempt, so any window left over from the failed opening shows
  // up as a difference. The main window must also be on top and enabled again, with no form
  // current.
  const std::int32_t windows = ui_window_count();
  ui_driver_wait_top("Alerta de Mensaje Fatal");
  ui_driver_click_id(kAnswerOk);
  StackMark mark = work_stack_mark();
  EXPECT_EQ(open_maintenance_window(sv("NOPROG,1,60,12,articulos,,21"), 0, 0), rc::file_not_found);
  work_stack_release(mark);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(ui_driver_pending(), 0) << "the failure was shown";
  EXPECT_EQ(ui_window_count(), windows) << "the screen's window is gone";
  EXPECT_EQ(top_window(), main_);
  EXPECT_TRUE(ui_is_enabled(main_));
  EXPECT_EQ(current_form(), kNoForm);
}

}  // namespace
