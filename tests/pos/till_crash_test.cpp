// The till killed (SIGKILL) after closing tickets: the next start shows 0115 and the recovery
// options; after the reorganisation every closed ticket is there and the numbering goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "pos/pos_entry.h"
#include "runtime/core/memory_pool.h"
#include "tests/pos/shop_folder.h"
#include "tests/support/runtime_fixture.h"
#include "tests/tools/tool_run.h"

namespace {
class TillCrash : public ShopFolderTest {
 protected:
  TillCrash() : ShopFolderTest("tallyra-killed", true) {}
  int Till(const std::string& script) {
    write("steps.script", script);
    std::string program = folder_ + "/tallyra";
    const char* argv[] = {program.c_str(), "--headless", "--script", "steps.script", "--screenshots",
                          TALLYRA_BINARY_DIR "/screenshots"};
    std::system("mkdir -p '" TALLYRA_BINARY_DIR "/screenshots'");
    return pos_main(6, argv);
  }
  // The ticket numbers of the headers in the register log.
  std::set<int> Registered() {
    std::set<int> numbers;
    std::string log = read("tpregistry.log");
    for (std::string::size_type at = log.find("Ticket"); at != std::string::npos; at = log.find("Ticket", at + 6))
      numbers.insert(std::atoi(log.c_str() + at + 6));
    return numbers;
  }
};

TEST_F(TillCrash, ClosedTicketsSurviveAKillAndTheNumberingGoesOn) {
  std::string sales;
  for (int i = 0; i < 40; ++i) sales += "click \"Barra de pan\"\nclick \"Hogaza\"\nclick \"cta\"\n";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(Till(sales + "wait \"never\"\n"));
  // Killed once a few tickets are closed, at whatever moment the next one is being written.
  for (int wait = 0; wait < 2000 && Registered().size() < 4; ++wait) usleep(5000);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the till ended by itself with " << WEXITSTATUS(status);
  std::set<int> closed = Registered();
  ASSERT_GE(closed.size(), 4u);
  EXPECT_EQ(read("TPFSTAT.DAT").substr(0, 1), "1") << "the killed run left its mark";

  // The next start: 0115, the recovery options with the reorganisation, then one more sale.
  testing::internal::CaptureStderr();
  int code = Till("wait \"Solicitud de Información\"\nscreenshot till-interrupted.png\nkey Enter\n"
                 "wait \"Reorg. Options\"\nscreenshot till-recovery.png\nclick #3100\n"
                 "screenshot till-recovered.png\nkey Enter\n"
                 "click \"Barra de pan\"\nclick \"cta\"\n");
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(code, 0) << err;
  EXPECT_FALSE(pool_is_initialised());
  EXPECT_EQ(read("TPFSTAT.DAT").substr(0, 1), "0");
  ToolRun exported = run_tool({"export", "--app", folder_, "tickets"}, folder_);
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::string tickets;
  for (char c : exported.out)
    if (c != '\r') tickets += c;
  int last = *closed.rbegin();
  for (int n : closed) {
    std::string number = std::to_string(n);
    EXPECT_NE(tickets.find("\n" + number + ",,"), std::string::npos) << "header of ticket " << n << tickets;
    EXPECT_NE(tickets.find("\n" + number + ",1,"), std::string::npos) << "line 1 of ticket " << n;
    EXPECT_NE(tickets.find("\n" + number + ",2,"), std::string::npos) << "line 2 of ticket " << n;
  }
  // The new ticket follows the last one in the file (the one being written may have been kept too).
  std::set<int> after = Registered();
  ASSERT_FALSE(after.empty());
  int newest = *after.rbegin();
  EXPECT_GT(newest, last);
  EXPECT_NE(tickets.find("\n" + std::to_string(newest) + ",1,"), std::string::npos) << tickets;
  EXPECT_EQ(tickets.find("\n" + std::to_string(newest + 1) + ","), std::string::npos) << tickets;
}
}  // namespace
