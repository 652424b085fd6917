// The till window's form on the shipped shop: its display fields are the screen fields of the
// program block TPMAIN1 (their variables FD$, their values ASSIGN$), a scanned code goes through the
// block's scanner rules (SCANWIN$, SCANSET$), and the price pop-up is an Accept form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_driver.h"
#include "pos/pos_constants.h"
#include "pos/till_prompt.h"
#include "pos/till_window.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/variables.h"
#include "runtime/screens/field_definition.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/form_table.h"
#include "runtime/screens/screen_build.h"
#include "runtime/win/window_stack.h"
#include "tests/pos/shop_folder.h"
#include "tests/pos/till_in_process.h"

namespace {
class TillScreen : public ShopFolderTest {
 protected:
  TillScreen() : ShopFolderTest("tallyra-screen", true) {}
  // Gives block 1 of the folder's TPMAIN.PPN the option NAME="value" instead of its own.
  void set_block_option(const std::string& name, const std::string& value) {
    std::string program = read("TPMAIN.PPN"), out;
    std::string::size_type at = 0;
    while (at < program.size()) {
      std::string::size_type end = program.find('\n', at);
      std::string line = program.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
      at = end == std::string::npos ? program.size() : end + 1;
      if (line.rfind("01 " + name + "=", 0) != 0) out += line;
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    write("TPMAIN.PPN", "01 " + name + "=\"" + value + "\"\n" + out);
  }
};

void close_till(void*) {
  if (WindowHandle window = till_window()) ui_destroy_window(window);
}

std::string text_of(StringValue value) { return value.pointer ? std::string(sv_view(value)) : std::string("?"); }

// What the till's form holds while it runs.
struct TillForm {
  std::uint16_t fields = 0;
  std::vector<std::string> variables;
  std::vector<bool> controls;  // display field n has its input control (id 1999 + n) on the till
  std::uint16_t current = 0;
};
TillForm g_form;

void inspect_till_form(void*) {
  g_form = TillForm{};
  std::uint16_t form = till_form();
  if (form == kNoForm || switch_form(static_cast<std::int16_t>(form)) != form) return;
  g_form.fields = screen_field_count();
  for (std::uint16_t n = 1; n <= 3; ++n) {
    StackMark mark = work_stack_mark();
    g_form.variables.push_back(text_of(field_variable(n)));
    work_stack_release(mark);
    g_form.controls.push_back(ui_get_item(till_window(), field_control_id(n)) != 0);
  }
  g_form.current = form_get(form)->current_field;
}

std::string g_scan;
void read_scan(void*) {
  StackMark mark = work_stack_mark();
  g_scan = text_of(variable_read_value(sv("_SCAN$")));
  work_stack_release(mark);
}

TEST_F(TillScreen, TheDisplayFieldsAreTheBlocksScreenFields) {
  ASSERT_EQ(run_till_queued([] {
              ui_driver_call(inspect_till_form, nullptr);
              ui_driver_click_caption("3");
              ui_driver_expect_text(2001, "3");
              ui_driver_click_caption("Barra de pan");
              ui_driver_expect_text(2000, "3,30");
              ui_driver_expect_text(2001, "");
              ui_driver_expect_text(2002, "Barra de pan");
              ui_driver_call(close_till, nullptr);
            }),
            "");
  EXPECT_EQ(g_form.fields, 9) << "the fields of the screen file's block 1";
  EXPECT_EQ(g_form.variables, (std::vector<std::string>{"_TOTAL#", "_CANT$", "_REF$"}));
  EXPECT_EQ(g_form.controls, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(g_form.current, 4) << "the first field of EDIT$ takes scanned codes";
}

// A screen file whose block 1 has no fields (as shops prepared before the display fields were screen
// fields have it): the till is not built, with 177.
TEST_F(TillScreen, AScreenWithoutTheDisplayFieldsIsRefused) {
  std::string screen = read("TPMAIN.PAN"), kept;
  for (std::string::size_type at = 0; at < screen.size();) {
    std::string::size_type end = screen.find('\n', at);
    std::string line = screen.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    at = end == std::string::npos ? screen.size() : end + 1;
    if (line.rfind(" 01", 0) != 0) kept += line;
  }
  write("TPMAIN.PAN", kept);
  EXPECT_EQ(run_till_queued([] {}), "the till ended with 177");
}

// The quantity comes from display field 2 through its screen variable (ASSIGN$ reads _CANT$): a
// block that names the field otherwise sells one unit whatever is keyed; the description shown is
// what ASSIGN$ gives field 3.
TEST_F(TillScreen, WhatIsShownFollowsTheBlocksVariablesAndExpressions) {
  set_block_option("FD$", "_TOTAL#,_TECLEADO$,_REF$,_CODIGO$,_DESCRIP$,_CANTIDAD$,_PRECIO$,_IMPORTE$,_IVA$");
  ASSERT_EQ(run_till_queued([] {
              ui_driver_click_caption("3");
              ui_driver_click_caption("Barra de pan");
              ui_driver_expect_text(2000, "1,10");
              ui_driver_call(inspect_till_form, nullptr);
              ui_driver_call(close_till, nullptr);
            }),
            "");
  EXPECT_EQ(g_form.variables[1], "_TECLEADO$");
  set_block_option("ASSIGN$",
                   "TOTAL#,,CODIGO{articulos},CODIGO{articulos},REFERENCIA{articulos},1,PRECIO{articulos},"
                   "CANTIDAD{tickets}*PRECIO{tickets},IVA{articulos}");
  ASSERT_EQ(run_till_queued([] {
              ui_driver_click_caption("Barra de pan");
              ui_driver_expect_text(2002, "0101");
              ui_driver_expect_text(2000, "1,10");
              ui_driver_call(close_till, nullptr);
            }),
            "");
}

TEST_F(TillScreen, TheShippedScannerRuleSellsTheArticleOfTheBarCode) {
  ASSERT_EQ(run_till_queued([] {
              ui_driver_scan("8410000000110");
              ui_driver_expect_text(2002, "Croissant");
              ui_driver_expect_text(2000, "1,50");
              ui_driver_scan("8410000000011");
              ui_driver_expect_text(2002, "Barra de pan");
              ui_driver_expect_text(2000, "2,60");
              ui_driver_scan("1234");  // no article has it: nothing is sold
              ui_driver_expect_text(2000, "2,60");
              ui_driver_call(read_scan, nullptr);
              ui_driver_call(close_till, nullptr);
            }),
            "");
  EXPECT_EQ(g_scan, "1234");
}

// A block whose rules refuse the Croissant's code (its SCANWIN$ holds: the field's own window takes
// it) and sell article 0101 for the code 999 (its SCANSET$).
TEST_F(TillScreen, ScannedCodesGoThroughTheBlocksRules) {
  set_block_option("SCANWIN$", ",,,_SCAN$=='8410000000110'");
  set_block_option("SCANSET$", ",,,CHK$(_SCAN$=='999';'0101')");
  ASSERT_EQ(run_till_queued([] {
              ui_driver_scan("8410000000110");
              ui_driver_expect_text(2000, "");
              ui_driver_call(read_scan, nullptr);
              ui_driver_scan("999");
              ui_driver_expect_text(2002, "Barra de pan");
              ui_driver_expect_text(2000, "1,10");
              ui_driver_scan("8410000000011");  // Barra de pan's own code: the block sells by 999 only
              ui_driver_expect_text(2000, "1,10");
              ui_driver_call(close_till, nullptr);
            }),
            "");
  EXPECT_EQ(g_scan, "8410000000110") << "the refused code is still the last one read";
}

// The pop-up while it runs.
struct Popup {
  bool form_on_top = false;
  std::string definition;
  bool own_handler = false;
  std::uint16_t fields = 0;
  char type = 0;
  std::uint16_t keys = 0;
};
Popup g_popup;

void inspect_popup(void*) {
  g_popup = Popup{};
  FormInstance* form = form_get(current_form());
  ScreenRecord* screen = form ? screen_record_get(form->screen) : nullptr;
  if (!form || !screen) return;
  g_popup.form_on_top = form->window == top_window() && form->window != till_window();
  g_popup.definition = text_of(screen->definition);
  g_popup.own_handler = form->action_handler == amount_keypad_action;
  g_popup.fields = screen->field_count;
  g_popup.type = screen->field_count ? static_cast<char>(screen->fields[0].type) : 0;
  for (std::uint16_t id = 3600; id < 3650; ++id)
    if (ui_get_item(form->window, id)) ++g_popup.keys;
}

std::string g_statement_ran;
void read_statement_variable(void*) {
  StackMark mark = work_stack_mark();
  g_statement_ran = text_of(variable_read_value(sv("X$")));
  work_stack_release(mark);
}

TEST_F(TillScreen, ThePricePopupIsAnAcceptForm) {
  ASSERT_EQ(run_till_queued([] {
              ui_driver_click_caption("Pan al peso");
              ui_driver_wait_top("Captura de Precio");
              ui_driver_call(inspect_popup, nullptr);
              for (const char* key : {"3", ".", "5", "0"}) ui_driver_click_caption(key);
              ui_driver_expect_text(2000, "3.5");
              ui_driver_click_caption("Ok");
              ui_driver_expect_text(2000, "3,50");
              ui_driver_call(close_till, nullptr);
            }),
            "");
  EXPECT_TRUE(g_popup.form_on_top);
  EXPECT_EQ(g_popup.definition, kAmountDefinition);
  EXPECT_TRUE(g_popup.own_handler);
  EXPECT_EQ(g_popup.fields, 1);
  EXPECT_EQ(g_popup.type, '2');
  EXPECT_EQ(g_popup.keys, 12) << "its own keypad, ids from 3600";
}

// An amount typed on a keyboard: a number is taken as typed; anything else stops the sale with 126
// before any statement runs (the typed text would otherwise have set X$).
TEST_F(TillScreen, OnlyANumberTypedInThePopupReachesTheStatement) {
  struct Case {
    const char* typed;
    const char* total;  // empty: no line
  } cases[] = {{"4,25", "4,25"}, {"3;X$='ran'", ""}, {"1+1", ""}, {"abc", ""}};
  static const char* g_typed = nullptr;
  static const char* g_total = nullptr;
  for (const Case& c : cases) {
    g_typed = c.typed;
    g_total = c.total;
    g_statement_ran.clear();
    ASSERT_EQ(run_till_queued([] {
                ui_driver_click_caption("Pan al peso");
                ui_driver_wait_top("Captura de Precio");
                ui_driver_key(vk::back, 0);
                ui_driver_type(g_typed);
                ui_driver_click_caption("Ok");
                ui_driver_expect_text(2000, g_total);
                ui_driver_call(read_statement_variable, nullptr);
                ui_driver_call(close_till, nullptr);
              }),
              "")
        << c.typed;
    EXPECT_EQ(g_statement_ran, "") << c.typed;
  }
}

// The ticket lines list shows what the ticket file keeps of each line, the money with two decimals and
// the decimal comma (the file's price and amount are numbers with two decimals), the columns lined up
// and the numbers right-aligned; the stored values keep their own form.
std::vector<std::string> g_rows;
void read_ticket_rows(void*) {
  g_rows.clear();
  WindowHandle list = till_window() ? ui_get_item(till_window(), kTicketListId) : 0;
  const LResult count = list ? ui_send_message(list, lb::get_count, 0, 0) : 0;
  for (LResult i = 0; i < count; ++i) {
    char row[128] = {};
    if (ui_send_message(list, lb::get_text_len, static_cast<WParam>(i), 0) < 120)
      ui_send_message(list, lb::get_text, static_cast<WParam>(i), reinterpret_cast<LParam>(row));
    g_rows.push_back(row);
  }
}

TEST_F(TillScreen, TicketLinesShowMoneyWithTwoDecimalsInAlignedColumns) {
  ASSERT_EQ(run_till_queued([] {
              ui_driver_click_caption("Barra de pan");
              ui_driver_click_caption("3");
              ui_driver_click_caption("Baguette");
              ui_driver_scan("8410000000110");
              ui_driver_expect_text(2000, "6,50");
              ui_driver_call(read_ticket_rows, nullptr);
              ui_driver_call(close_till, nullptr);
            }),
            "");
  EXPECT_EQ(g_rows, (std::vector<std::string>{"0101  Barra de pan  1  1,10  1,10   4",
                                              "0107  Baguette      3  1,30  3,90   4",
                                              "0201  Croissant     1  1,50  1,50  10"}));
}
}  // namespace
