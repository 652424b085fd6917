// Two tills started on one shop folder, as processes, selling at the same time. The till keeps
// its data files and their indexes in memory, so the second one is refused at start with the
// locked file named; every ticket of the till that sells is stored once with its own number.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/pos/till_process.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/tool_run.h"

namespace {

class TwoTills : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(shop_.path.empty());
    std::string copy = std::string("cp -R '") + TALLYRA_SOURCE_DIR + "/shop/.' '" + shop_.path + "/' && chmod -R u+w '" +
                       shop_.path + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    ToolRun run = run_tool({"import", "--app", shop_.path, "articulos", shop_.os("demo_articles.csv")}, shop_.path);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // A script that sells n tickets of one coffee each.
  std::string Script(const std::string& name, int n) {
    std::string text = "click \"pg-\"\n";
    for (int i = 0; i < n; ++i) text += "click \"Cafe con leche\"\nclick \"cta\"\n";
    shop_.write(name, text);
    return shop_.os(name);
  }
  // The ticket numbers stored (one header row per ticket), in file order.
  std::vector<int> TicketNumbers() {
    ToolRun run = run_tool({"export", "--app", shop_.path, "tickets"}, shop_.path);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<int> numbers;
    std::istringstream rows(run.out);
    std::string row;
    std::getline(rows, row);  // the field names
    while (std::getline(rows, row)) {
      std::string number = row.substr(0, row.find(','));
      std::string line = row.substr(number.size() + 1, row.find(',', number.size() + 1) - number.size() - 1);
      if (line.empty()) numbers.push_back(std::stoi(number));
    }
    return numbers;
  }
  // Every number 1..n once, and n tickets in the register log.
  void ExpectTickets(int n) {
    std::vector<int> numbers = TicketNumbers();
    std::set<int> unique(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(n)) << "each ticket stored once";
    EXPECT_EQ(unique.size(), numbers.size()) << "no number twice";
    if (!unique.empty()) {
      EXPECT_EQ(*unique.begin(), 1);
      EXPECT_EQ(*unique.rbegin(), n);
    }
    std::string log = shop_.read("tpregistry.log");
    std::size_t headers = 0;
    for (std::size_t at = log.find("Ticket"); at != std::string::npos; at = log.find("Ticket", at + 1)) ++headers;
    EXPECT_EQ(headers, static_cast<std::size_t>(n));
  }
  TempFolder shop_{"tallyra-two-tills"};
};

TEST_F(TwoTills, TheSecondTillIsRefusedWhileTheFirstSellsAndNothingIsOverwritten) {
  const int kSales = 600;
  TillProcess first, second;
  ASSERT_TRUE(first.start(shop_.path, Script("first.script", kSales), "first"));
  for (int i = 0; i < 2000 && !shop_.exists("TPTILL.lock") && first.running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(shop_.exists("TPTILL.lock")) << "the first till holds its folder";
  ASSERT_TRUE(second.start(shop_.path, Script("second.script", 3), "second"));
  EXPECT_EQ(second.wait(), 175) << second.err;
  // The writing tools are refused too while the till holds the folder.
  shop_.write("more.csv", "CODIGO,REFERENCIA,PRECIO\n0999,Late article,1\n");
  const ToolRun imported = run_tool({"import", "--app", shop_.path, "articulos", shop_.os("more.csv")}, shop_.path);
  const ToolRun reorganised = run_tool({"reorg", "--app", shop_.path, "tickets"}, shop_.path);
  ASSERT_TRUE(first.running()) << "the second till ended while the first one sold";
  for (const ToolRun* run : {&imported, &reorganised}) {
    EXPECT_EQ(run->status, 1) << run->out << run->err;
    EXPECT_NE(run->err.find("TPTILL.lock"), std::string::npos) << run->err;
    EXPECT_NE(run->err.find("a till is running"), std::string::npos) << run->err;
  }
  // The message of the system, naming the locked file.
  EXPECT_NE(second.err.find("Permiso denegado"), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("TPTILL.lock"), std::string::npos) << second.err;
  EXPECT_EQ(first.wait(), 0) << first.err;
  EXPECT_FALSE(shop_.exists("TPTILL.lock")) << "the lock goes with the till";
  EXPECT_EQ(shop_.read("TPFSTAT.DAT").substr(0, 1), "0") << "the first till's run ended cleanly";
  ExpectTickets(kSales);
  EXPECT_EQ(run_tool({"export", "--app", shop_.path, "articulos"}, shop_.path).out.find("Late article"), std::string::npos);
  // The folder is free again: a till starts and goes on numbering.
  TillProcess third;
  ASSERT_TRUE(third.start(shop_.path, Script("third.script", 2), "third"));
  EXPECT_EQ(third.wait(), 0) << third.err;
  ExpectTickets(kSales + 2);
}

TEST_F(TwoTills, StartedTogetherOneSellsAndTheOtherIsRefusedOrBothSellInTurn) {
  const int kSales = 30;
  TillProcess tills[2];
  const std::string scripts[2] = {Script("a.script", kSales), Script("b.script", kSales)};
  ASSERT_TRUE(tills[0].start(shop_.path, scripts[0], "a"));
  ASSERT_TRUE(tills[1].start(shop_.path, scripts[1], "b"));
  int sold = 0;
  for (TillProcess& till : tills) {
    const int status = till.wait();
    ASSERT_TRUE(status == 0 || status == 175) << status << ": " << till.err;
    if (status == 0) ++sold;
    else EXPECT_NE(till.err.find("TPTILL.lock"), std::string::npos) << till.err;
  }
  EXPECT_GE(sold, 1);
  ExpectTickets(kSales * sold);
}

}  // namespace
