// Selling on the shipped shop: lines by touch and bar code, the price pop-up, walking and deleting
// lines, cashing, cancelling the last ticket; the data files are read back with tallyra-tool export.
#include <gtest/gtest.h>

#include <string>

#include "pos/till_prompt.h"
#include "pos/till_ticket.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/work_stack.h"
#include "tests/pos/shop_folder.h"
#include "tests/pos/till_in_process.h"
#include "tests/support/runtime_fixture.h"
#include "tests/tools/tool_run.h"

namespace {
// Fixture for selling on a shop folder entered as the current folder. Runs within a test share
// that folder, so a ticket cashed by one script is on file for the next.
class TillTicket : public ShopFolderTest {
 protected:
  TillTicket() : ShopFolderTest("tallyra-ticket", true) {}
  int run_till(const std::string& script, std::string* err) { return run_till_script(folder_, script, err); }
  // Drops carriage returns so that tests can anchor on plain line feeds: "\n1," matches a row that
  // begins with ticket 1, and ",4.6\n" one that ends in 4.6.
  std::string exported(const char* file) {
    ToolRun run = run_tool({"export", "--app", folder_, file}, folder_);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string rows;
    for (char c : run.out)
      if (c != '\r') rows += c;
    return rows;
  }
  // The article's exported row without its line end, or "" when the code is absent. The leading
  // line feed and trailing comma pin the code to a whole first column, so a bar code or longer
  // code containing it does not match; a row on the very first line would not be found either.
  std::string article(const std::string& code) {
    std::string all = exported("articulos");
    std::string::size_type at = all.find("\n" + code + ",");
    if (at == std::string::npos) return "";
    return all.substr(at + 1, all.find('\n', at + 1) - at - 1);
  }
};

TEST_F(TillTicket, TouchKeypadPopupCashAndCancel) {
  std::string err;
  // The totals run 1,10 + 3 x 1,30 = 5,00, then + 3,50 = 8,50, and deleting the Baguette line
  // leaves 4,60. The extra " >>" and the second " <<" step past the last and first lines and must
  // stay there. "C" comes after "cta", when the ticket is empty, so it offers to cancel the ticket
  // just cashed.
  ASSERT_EQ(run_till("click \"Barra de pan\"\n"
                     "click \"3\"\nclick \"Baguette\"\n"
                     "expect #2000 \"5,00\"\n"
                     "expect #2002 \"Baguette\"\n"
                     "click \"Pan al peso\"\n"
                     "wait \"Captura de Precio\"\n"
                     "click \"3\"\nclick \".\"\nclick \"5\"\nclick \"0\"\n"
                     "expect #2000 \"3.5\"\n"
                     "screenshot till-price-popup.png\n"
                     "click \"Ok\"\n"
                     "expect #2000 \"8,50\"\n"
                     "click \" <<\"\nexpect #2002 \"Baguette\"\n"
                     "click \"nul\"\nexpect #2000 \"4,60\"\nexpect #2002 \"Pan al peso\"\n"
                     "click \" >>\"\nexpect #2002 \"Pan al peso\"\n"
                     "click \" <<\"\nclick \" <<\"\nexpect #2002 \"Barra de pan\"\n"
                     "click \"cta\"\n"
                     "expect #2000 \"\"\n"
                     "scan 8410000000110\n"
                     "expect #2002 \"Croissant\"\n"
                     "click \"cta\"\n"
                     "click \"C\"\n"
                     "wait \"Solicitud de Información\"\n"
                     "click \"Sí\"\n",
                     &err),
            0)
      << err;
  std::string tickets = exported("tickets");
  // The header row has an empty second column; the ticket's lines are numbered there from 1.
  EXPECT_NE(tickets.find("\n1,,"), std::string::npos) << tickets;
  EXPECT_NE(tickets.find("\n1,1,"), std::string::npos) << tickets;
  EXPECT_NE(tickets.find(",0101,Barra de pan,1,1.1,1.1,4,"), std::string::npos) << tickets;
  EXPECT_NE(tickets.find(",0106,Pan al peso,1,3.5,3.5,4,"), std::string::npos) << tickets;
  EXPECT_EQ(tickets.find("Baguette"), std::string::npos) << "the deleted line was not stored: " << tickets;
  EXPECT_EQ(tickets.find("\n2,"), std::string::npos) << "ticket 2 was cancelled: " << tickets;
  EXPECT_NE(tickets.find(",4.6\n"), std::string::npos) << "the header holds the total: " << tickets;
  // The update relations counted the sold units and took them from the stock; the cancelled
  // ticket gave its croissant back.
  EXPECT_EQ(article("0101"), "0101,Barra de pan,1.10,4,8410000000011,1,1.1,199");
  // Deleted before cashing, the Baguette leaves no trace: sold units and amount stay blank and the
  // stock is untouched.
  EXPECT_EQ(article("0107"), "0107,Baguette,1.30,4,8410000000066,,,120");
  EXPECT_EQ(article("0201"), "0201,Croissant,1.50,10,8410000000110,,,100");
  // The price typed in the pop-up goes to the sold amount, while the article's own price stays 0.
  // Stock may go below zero.
  EXPECT_EQ(article("0106"), "0106,Pan al peso,0,4,,1,3.5,-1");
}

TEST_F(TillTicket, ACancelledOrEmptyPopupAddsNoLine) {
  std::string err;
  // Two ways out without an amount: Esc, and Ok after "C" has cleared the field. The closing "cta"
  // then finds an empty ticket and must store nothing.
  ASSERT_EQ(run_till("click \"Pan al peso\"\nwait \"Captura de Precio\"\nkey Esc\n"
                     "click \"Pan al peso\"\nwait \"Captura de Precio\"\nclick \"C\"\nclick \"Ok\"\n"
                     "expect #2000 \"\"\nclick \"cta\"\n",
                     &err),
            0)
      << err;
  EXPECT_EQ(exported("tickets").find("\n1,"), std::string::npos);
}

TEST_F(TillTicket, PrnOnAnEmptyTicketReprintsTheLastAndOpensTheDrawer) {
  std::string err;
  // Nothing sold yet: prn and cta on an empty ticket print nothing; cta opens the drawer only.
  ASSERT_EQ(run_till("click \"prn\"\n", &err), 0) << err;
  EXPECT_EQ(read("ticket.txt"), "") << "no last ticket: nothing printed, the drawer stays closed";
  // The first "prn" asks who served and closes the ticket; the second meets an empty ticket and so
  // reprints.
  ASSERT_EQ(run_till("click \"Hogaza\"\nclick \"prn\"\nwait \"Atendido por\"\nkey Down\nkey Enter\nclick \"prn\"\n",
                     &err),
            0)
      << err;
  std::string printed = read("ticket.txt");
  // The length is given because the code contains a zero byte, at which a plain literal would be
  // cut to two bytes.
  const std::string drawer("\x1b\x70\x00\x19\xfa", 5);
  std::string::size_type first = printed.find("Ticket:      1 ");
  ASSERT_NE(first, std::string::npos) << printed;
  std::string::size_type again = printed.find("Ticket:      1 ", first + 1);
  EXPECT_NE(again, std::string::npos) << "the last ticket printed again: " << printed;
  // The search finds the first occurrence, so equality with the end also proves that the first
  // printing did not open the drawer.
  EXPECT_EQ(printed.find(drawer), printed.size() - drawer.size()) << "and the drawer opened after it";
  EXPECT_EQ(exported("tickets").find("\n2,"), std::string::npos) << "a reprint stores nothing";
  // Without a drawer code "cta" on an empty ticket does nothing at all.
  write("TPCLCFIX.DAT", "OPDRW$='';PAPCT$=''\r\n");
  // The file already holds two printings, so its size is compared instead of expecting it empty.
  std::size_t before = read("ticket.txt").size();
  ASSERT_EQ(run_till("click \"cta\"\n", &err), 0) << err;
  EXPECT_EQ(read("ticket.txt").size(), before);
}

TEST(TillAmounts, OnlyANumberReachesTheStatement) {
  // There is no fixture here, so the test starts and shuts down the pool itself.
  ASSERT_EQ(pool_init(), 0);
  // Accepted text is normalised: blanks and quotes around it go, and so does a trailing zero, but
  // ".5" gains no leading zero. Expressions and second statements are refused.
  struct {
    const char* typed;
    const char* text;  // null: refused with 126
  } cases[] = {{"3.50", "3.5"}, {" 12 ", "12"}, {"'7.25'", "7.25"}, {"-2", "-2"}, {".5", ".5"},
               {"", nullptr},   {"1+1", nullptr}, {"3;X$=1", nullptr}, {"1.2.3", nullptr}, {"abc", nullptr},
               {"-", nullptr},  {"5-", nullptr}};
  for (auto c : cases) {
    StackMark mark = work_stack_mark();
    StringValue amount = amount_text(sv(c.typed));
    if (c.text) EXPECT_EQ(std::string(sv_view(amount)), c.text) << c.typed;
    else EXPECT_EQ(string_value_code(amount), rc::bad_data) << c.typed;
    // Released only after the checks have read the amount, and once per case so that results do
    // not pile up on the work stack.
    work_stack_release(mark);
  }
  pool_shutdown(true);
}

TEST(TillAmounts, DecimalKeypadWeights) {
  struct Step {
    const char* key;
    std::int64_t value;  // hundredths
  };
  // Before the point a digit shifts the value (1, then 12) and the point multiplies it by 100. The
  // next two digits add tens and units: 300, 350, 350. A third decimal shifts again, 350 x 10 + 7
  // = 3507.
  const std::vector<std::vector<Step>> runs = {
      {{"1", 1}, {"2", 12}, {".", 1200}, {"5", 1250}},
      {{".", 0}, {"5", 50}, {"5", 55}},
      {{"3", 3}, {".", 300}, {"5", 350}, {"0", 350}, {"7", 3507}},
  };
  for (const auto& run : runs) {
    std::int64_t value = 0;
    // The weight carries the decimal position from key to key, so it starts afresh with each run.
    std::uint16_t weight = 0;
    for (const Step& s : run) {
      bool empty = false;
      value = decimal_key_value(value, &weight, s.key, &empty);
      EXPECT_EQ(value, s.value) << s.key;
    }
  }
  // Starts in the middle of the decimals to show that "C" also resets the weight; otherwise the
  // next digit would count as a decimal.
  std::uint16_t weight = 10;
  bool empty = false;
  EXPECT_EQ(decimal_key_value(1234, &weight, "C", &empty), 0);
  EXPECT_TRUE(empty);
  EXPECT_EQ(weight, 0);
}
}  // namespace
