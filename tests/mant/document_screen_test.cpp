// A document screen over a real data file of headers and lines, driven on the headless display as a
// person drives it: a new order typed with three lines, saved, found again, a line changed and one
// deleted, saved again, printed through its template into a file, and deleted as a whole. The update
// relation of the file runs with every store and delete; the data file is checked afterwards with
// tallyra-tool export (a process).
#include <vector>

#include "runtime/mant/maintenance_document.h"
#include "tests/mant/maintenance_fixture.h"

namespace {

// Orders: the number and the line number make the key; the header has no line number.
constexpr char kOrderDictionary[] =
    "00**01pedidos\r\n"
    "01       004 NDOC\r\n"
    "01       004 NN_LINE\r\n"
    "01       010 ACLIENTE\r\n"
    "01       004 ACODE\r\n"
    "01       005 NQTY\r\n"
    "31 KEY <0001008>\r\n";
constexpr char kOrderReference[] = "PEDIDOS,1,60,16,pedidos,,22";  // the document set, maintenance, own file set
constexpr std::uint16_t kDoc = 2000, kCustomer = 2001, kItem = 2002, kQuantity = 2003;
constexpr std::uint16_t kNewOrder = 3001, kSaveOrder = 3008, kDeleteLine = 3010, kDeleteOrder = 3016, kPrint = 3017;

class DocumentScreen : public MantScreenTest {
 protected:
  void BringUp() override {
    MantScreenTest::BringUp();
    if (HasFatalFailure()) return;
    Dictionary(kOrderDictionary);
    state_word_set(sysvar::up_stat, 1);
    // Every line stored counts its quantity in, every line deleted counts it out.
    write("TPRELUP.DAT", "0100 UNITS%=UNITS%+_SGN*QTY{pedidos}\r\n");
    Options("");
    write("PEDIDOS.PAN", ScreenLine("00201Pedido:") + ScreenLine("00301Cliente:") + ScreenLine("00403Art.") +
                             ScreenLine("00412Cant.") + ScreenLine("10212010104N") + ScreenLine("10312010310A") +
                             ScreenLine("10503010404A") + ScreenLine("10512010505N"));
    write("PEDIDO.PDC",
          "00001Pedido|####|\\\\\\\\\\\\\\\\\\\\\x17" ",DOC{pedidos},CLIENTE{pedidos}\r\n"
          "00001\\\\\\\\|#####\x19" "CODE{pedidos},QTY{pedidos} /COND$=N_LINE{pedidos}>0\r\n"
          "00001Fin del pedido\r\n");
  }
  // The program block of the orders screen with more options.
  void Options(const std::string& more) {
    write("PEDIDOS.PPN",
          "01 FILEDEF$=',,,,pedidos'\r\n01 BOUNDS$='_SCRF3$,_SCRF4#'\r\n01 WRITECAB0$=1\r\n"
          "01 DOC$='pedido.txt,PEDIDO.PDC'\r\n01 DOCSETS$=',1'\r\n" + more);
  }
  ResultCode OpenOrders() {
    StackMark mark = work_stack_mark();
    ResultCode code = open_maintenance_window(sv(kOrderReference), 0, 0);
    work_stack_release(mark);
    EXPECT_STREQ(ui_driver_failure(), "");
    EXPECT_EQ(ui_driver_pending(), 0) << "the screen closed before the script ended";
    return code;
  }
  // Steps: a line typed into the line fields; Enter on its last field stores it and opens the next.
  static void TypeLine(const char* item, const char* quantity) {
    ui_driver_type(item);
    ui_driver_key(vk::tab, 0);
    ui_driver_type(quantity);
    ui_driver_key(vk::enter, 0);
  }
  // A step that reads the rows of the list of lines when it runs.
  void ReadLines(std::vector<std::string>* out) {
    ui_driver_call(
        [](void* p) {
          auto* rows = static_cast<std::vector<std::string>*>(p);
          rows->clear();
          WindowHandle list = ui_get_item(ui_get_active(), kDocumentLinesControl);
          const auto count = list ? ui_send_message(list, lb::get_count, 0, 0) : 0;
          for (LResult i = 0; i < count; ++i) {
            char row[128] = {};
            if (ui_send_message(list, lb::get_text_len, static_cast<WParam>(i), 0) < 120)
              ui_send_message(list, lb::get_text, static_cast<WParam>(i), reinterpret_cast<LParam>(row));
            rows->push_back(row);
          }
        },
        out);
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
  struct PendingRead {
    std::uint16_t id;
    std::string* out;
    char buffer[128];
  };
  std::deque<PendingRead> reads_;
  int Units() {
    StackMark mark = work_stack_mark();
    int units = expression_integer(sv("UNITS%"));
    work_stack_release(mark);
    return units;
  }
  std::string Export() {
    data_files_close_all();
    const ToolRun exported = run_tool({"export", "--app", folder_, "pedidos"}, folder_);
    EXPECT_EQ(exported.status, 0) << exported.err;
    return exported.out;
  }
};

TEST_F(DocumentScreen, OrderTypedSavedChangedPrintedWithItsLines) {
  std::vector<std::string> typed, loaded, edited;
  std::string second_item, second_quantity, status, after_save;
  ui_driver_wait_top(kTitle);
  ui_driver_click_id(kNewOrder);  // "Cancelar": a new order
  ui_driver_type("1");
  ui_driver_key(vk::tab, 0);
  ui_driver_type("Ana");
  ui_driver_key(vk::tab, 0);
  TypeLine("A1", "2");
  TypeLine("B2", "3");
  TypeLine("C3", "4");
  Read(kStatusControl, &status);
  ReadLines(&typed);
  ui_driver_screenshot(screenshot_path("document_screen.png").c_str());
  ui_driver_click_id(kSaveOrder);
  Read(kDoc, &after_save);
  Search("1");  // found again with its lines; the focus on the customer
  ReadLines(&loaded);
  ui_driver_key(vk::tab, 0);   // line 1 in the line fields
  ui_driver_key(vk::down, 0);  // line 2
  Read(kItem, &second_item);
  Read(kQuantity, &second_quantity);
  ui_driver_key(vk::tab, 0);
  ui_driver_type("6");         // its quantity changed, stored with Enter
  ui_driver_key(vk::enter, 0);
  ui_driver_key(vk::up, 0);
  ui_driver_key(vk::up, 0);    // back on line 1
  ui_driver_click_id(kDeleteLine);  // "Anular Lin."
  ReadLines(&edited);
  ui_driver_click_id(kSaveOrder);
  Search("1");
  ui_driver_click_id(kPrint);  // printed through DOC$ into pedido.txt
  ui_driver_close_active();
  EXPECT_EQ(OpenOrders(), 0);
  Collect();
  EXPECT_EQ(status.substr(0, 10), "Modificaci") << "a new order is a modified one: " << status;
  EXPECT_EQ(typed, (std::vector<std::string>{"A1    2", "B2    3", "C3    4"}));
  EXPECT_EQ(after_save, "") << "a saved order leaves the screen empty for the next one";
  EXPECT_EQ(loaded, typed);
  EXPECT_EQ(second_item, "B2");
  EXPECT_EQ(second_quantity, "3");
  EXPECT_EQ(edited, (std::vector<std::string>{"B2    6", "C3    4"}));
  EXPECT_EQ(Units(), 10) << "stored 2+3+4, reverted and stored again as 6+4";
  EXPECT_EQ(Export(),
            "DOC,N_LINE,CLIENTE,CODE,QTY\r\n"
            "1,,Ana,,\r\n"
            "1,1,Ana,B2,6\r\n"
            "1,2,Ana,C3,4\r\n");
  const std::string printed = read("pedido.txt");
  // The header, the lines left after the delete (none for the header record itself), the template's end.
  EXPECT_EQ(printed.substr(0, printed.find("Fin del pedido") + 16),
            "Pedido    1 Ana       \r\nB2       6\r\nC3       4\r\nFin del pedido\r\n")
      << printed;
  EXPECT_TRUE(std::filesystem::exists(screenshot_path("document_screen.png")));
}

TEST_F(DocumentScreen, NewOrderWithATakenNumberIsRefusedAndAnOrderIsDeletedWhole) {
  std::vector<std::string> kept;
  std::string customer;
  ui_driver_wait_top(kTitle);
  ui_driver_click_id(kNewOrder);
  ui_driver_type("7");
  ui_driver_key(vk::tab, 0);
  ui_driver_type("Luis");
  ui_driver_key(vk::tab, 0);
  TypeLine("A1", "5");
  ui_driver_key(vk::end, display_mod::control);  // Ctrl+End: no field after the lines, the order is saved
  ui_driver_click_id(kNewOrder);
  ui_driver_type("7");
  ui_driver_key(vk::tab, 0);
  ui_driver_type("Otro");
  ui_driver_key(vk::tab, 0);
  TypeLine("B2", "1");
  ui_driver_click_id(kSaveOrder);
  Answer(kQuestionCaption, kAnswerOk);  // "Clave Repetida": the stored order stays as it was
  ReadLines(&kept);
  Read(kCustomer, &customer);
  ui_driver_key(vk::escape, 0);
  Answer(kQuestionCaption, kAnswerYesId);  // "Posible perdida de datos": yes, drop the typed order
  Search("7");
  ui_driver_click_id(kDeleteOrder);  // "Anular Doc."
  Answer(kQuestionCaption, kAnswerYesId);  // "¿Anular Registro(s)?"
  ui_driver_close_active();
  EXPECT_EQ(OpenOrders(), 0);
  Collect();
  EXPECT_EQ(kept, (std::vector<std::string>{"B2    1"})) << "what was typed is still there";
  EXPECT_EQ(customer, "Otro");
  EXPECT_EQ(Units(), 0) << "5 counted in by the save, out again by the delete";
  EXPECT_EQ(Export(), "DOC,N_LINE,CLIENTE,CODE,QTY\r\n");
}

// INS opens a new line at the current one, which goes in once something is typed into it (left blank it
// is no line); MDE (F3 under key map 1) makes every finished line open a new one after it, and the status
// line says so; IMP runs LOAD_IMPORT$.
TEST_F(DocumentScreen, NewLinesGoInWhereTheyAreTyped) {
  Options("01 KEYMAP%=1\r\n01 LOAD_IMPORT$='ExpEval IMPORTED%=7'\r\n");
  std::vector<std::string> inserted, blank_left, in_insertion_mode;
  std::string status;
  ui_driver_wait_top(kTitle);
  ui_driver_click_id(kNewOrder);
  ui_driver_type("3");
  ui_driver_key(vk::tab, 0);
  ui_driver_type("Eva");
  ui_driver_key(vk::tab, 0);
  TypeLine("A1", "2");
  TypeLine("C3", "4");
  ui_driver_key(vk::up, 0);      // line 2, C3
  ui_driver_click_id(3009);      // "Insertar": a new line 2
  TypeLine("B2", "3");           // in before C3; C3 shown next
  ReadLines(&inserted);
  ui_driver_click_id(3009);      // a new line before C3 again, left blank
  ui_driver_key(vk::down, 0);
  ReadLines(&blank_left);
  ui_driver_key(vk::up, 0);
  ui_driver_key(vk::up, 0);      // line 1, A1
  ui_driver_key(static_cast<std::uint16_t>(vk::f1 + 2), 0);      // MDE: insertion mode
  Read(kStatusControl, &status);
  ui_driver_key(vk::tab, 0);
  ui_driver_key(vk::enter, 0);   // A1 finished: a new line after it
  TypeLine("X9", "1");
  ReadLines(&in_insertion_mode);
  ui_driver_key(static_cast<std::uint16_t>(vk::f1 + 6), 0);      // IMP
  ui_driver_click_id(kSaveOrder);
  ui_driver_close_active();
  EXPECT_EQ(OpenOrders(), 0);
  Collect();
  EXPECT_EQ(inserted, (std::vector<std::string>{"A1    2", "B2    3", "C3    4"}));
  EXPECT_EQ(blank_left, inserted) << "a new line left blank is no line";
  EXPECT_NE(status.find("Modo Inserci\xF3n"), std::string::npos) << status;
  EXPECT_EQ(in_insertion_mode, (std::vector<std::string>{"A1    2", "X9    1", "B2    3", "C3    4"}));
  StackMark mark = work_stack_mark();
  EXPECT_EQ(expression_integer(sv("IMPORTED%")), 7);
  work_stack_release(mark);
  EXPECT_EQ(Units(), 10);
  EXPECT_EQ(Export(),
            "DOC,N_LINE,CLIENTE,CODE,QTY\r\n"
            "3,,Eva,,\r\n"
            "3,1,Eva,A1,2\r\n"
            "3,2,Eva,X9,1\r\n"
            "3,3,Eva,B2,3\r\n"
            "3,4,Eva,C3,4\r\n");
}

}  // namespace
