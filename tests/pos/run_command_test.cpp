// The run command on a machine without a display: it prepares the shop's working folder from
// shop/, plays the demo sale headless and names the folder with its screenshots and ticket.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace {
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RunCommand, WithoutADisplayThePlayedDemoLeavesScreenshotsAndTheTicket) {
  TempFolder temp("tallyra-run");
  ASSERT_FALSE(temp.path.empty());
  std::string shop = temp.path + "/shop";
  std::string command = "cd '" TALLYRA_SOURCE_DIR "' && env -u DISPLAY -u WAYLAND_DISPLAY TALLYRA_BUILD='" TALLYRA_BINARY_DIR
                        "' TALLYRA_SHOP='" + shop + "' TMPDIR='" + temp.path + "' ./run 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  ASSERT_EQ(pclose(pipe), 0) << out;
  EXPECT_NE(out.find("Shop prepared in " + shop), std::string::npos) << out;
  std::string::size_type at = out.find("screenshots and ticket in ");
  ASSERT_NE(at, std::string::npos) << out;
  std::string folder = out.substr(at + 26);
  folder.erase(folder.find_last_not_of("\r\n") + 1);
  for (const char* shot : {"01-till.png", "03-ticket.png", "04-seller.png", "05-printed.png"})
    EXPECT_EQ(slurp(folder + "/" + shot).substr(1, 3), "PNG") << shot;
  std::string ticket = slurp(folder + "/ticket.txt");
  EXPECT_NE(ticket.find("Cafe con leche        2    1,50     3,00\r\n"), std::string::npos) << ticket;
  EXPECT_NE(ticket.find("TOTAL EUR                            4,50\r\n"), std::string::npos) << ticket;
  EXPECT_EQ(slurp(shop + "/TPFSTAT.DAT").substr(0, 1), "0");
  // The repository's shop is never written.
  EXPECT_EQ(slurp(TALLYRA_SOURCE_DIR "/shop/ticket.txt"), "");
  EXPECT_EQ(slurp(TALLYRA_SOURCE_DIR "/shop/articulos.FD"), "");
}
}  // namespace
