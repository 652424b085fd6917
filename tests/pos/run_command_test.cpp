// The run command on a machine without a display: it prepares the shop's working folder from
// shop/, plays the demo sale headless and names the folder with its screenshots and ticket. On a
// folder prepared before, it brings the shipped application files up to date first
// (scripts/prepare_shop.sh) and keeps what the shop wrote or edited.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/pos/stale_screen.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {
void spill(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

struct Ran {
  int status;
  std::string out;
};

// Runs a shell command from the source folder; its exit status and its output and errors together.
Ran run_shell(const std::string& command) {
  std::string line = "cd '" TALLYRA_SOURCE_DIR "' && " + command + " 2>&1";
  Ran ran{-1, ""};
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return ran;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) ran.out += buffer;
  int status = pclose(pipe);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

std::string prepare_shop(const std::string& shop) {
  return "scripts/prepare_shop.sh '" TALLYRA_BINARY_DIR "' '" + shop + "'";
}

std::string sha256(const std::string& path) {
  Ran ran = run_shell("sha256sum < '" + path + "'");
  return ran.out.substr(0, 64);
}

// The record of the shipped files as copied: name to checksum.
std::map<std::string, std::string> read_manifest(const std::string& shop) {
  std::map<std::string, std::string> entries;
  std::istringstream in(slurp(shop + "/.tallyra-shipped"));
  for (std::string line; std::getline(in, line);) {
    std::string::size_type at = line.find('=');
    if (at != std::string::npos) entries[line.substr(0, at)] = line.substr(at + 1);
  }
  return entries;
}

void write_manifest(const std::string& shop, const std::map<std::string, std::string>& entries) {
  std::string text;
  for (const auto& [name, sum] : entries) text += name + "=" + sum + "\n";
  spill(shop + "/.tallyra-shipped", text);
}

std::string stale_screen() { return screen_without_block_one_fields(slurp(TALLYRA_SOURCE_DIR "/shop/TPMAIN.PAN")); }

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

// A folder prepared before today's screen file, with the shop's own configuration, a template the
// shop edited whose shipped copy changed since, and one it edited whose shipped copy did not: the
// run puts the new screen and template in place (the edited template kept as its .local copy),
// leaves the rest of the shop's files alone, and the till sells on it.
TEST(RunCommand, AnOlderFolderIsBroughtUpToDateAndKeepsTheShopsFiles) {
  TempFolder temp("tallyra-run");
  ASSERT_FALSE(temp.path.empty());
  std::string shop = temp.path + "/shop";
  Ran first = run_shell(prepare_shop(shop));
  ASSERT_EQ(first.status, 0) << first.out;
  ASSERT_EQ(first.out, "Shop prepared in " + shop + "\n");
  std::map<std::string, std::string> manifest = read_manifest(shop);
  EXPECT_EQ(manifest["TPMAIN.PAN"], sha256(shop + "/TPMAIN.PAN"));
  EXPECT_EQ(manifest.count("TPCLCUSR.DAT"), 0u) << "the configuration form writes it";

  // What the folder held: the screen and ticket template shipped then, the shop's edits.
  std::string screen = stale_screen();
  spill(shop + "/TPMAIN.PAN", screen);
  manifest["TPMAIN.PAN"] = sha256(shop + "/TPMAIN.PAN");
  std::string ticket = slurp(shop + "/TPTICKET.PDC");
  std::string older_ticket = ticket.substr(0, ticket.rfind('\n', ticket.size() - 2) + 1);
  spill(shop + "/TPTICKET.PDC", older_ticket);
  manifest["TPTICKET.PDC"] = sha256(shop + "/TPTICKET.PDC");
  std::string edited_ticket = older_ticket + "00001Gracias por su visita\r\n";
  spill(shop + "/TPTICKET.PDC", edited_ticket);
  std::string history = slurp(shop + "/TPHISTOR.PDC") + "00001Historial de la tienda\r\n";
  spill(shop + "/TPHISTOR.PDC", history);
  write_manifest(shop, manifest);
  std::string configuration = "NOM$='Horno San Blas'\r\nDIR$='Calle Real 3'\r\nCIF$='B11111111'\r\n"
                              "VEN$='Ana,Luis'\r\nPSW$=''\r\nWPR$=''\r\n";
  spill(shop + "/TPCLCUSR.DAT", configuration);
  std::string articles = slurp(shop + "/articulos.FD");
  ASSERT_NE(articles.find("Cafe con leche"), std::string::npos);

  Ran run = run_shell("env -u DISPLAY -u WAYLAND_DISPLAY TALLYRA_BUILD='" TALLYRA_BINARY_DIR "' TALLYRA_SHOP='" + shop +
                      "' TMPDIR='" + temp.path + "' ./run");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find("Shop prepared"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("TPTICKET.PDC: the shop's edited copy is kept as TPTICKET.PDC.local; the shipped one is in "
                         "place\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Shop updated in " + shop + ": 2 files refreshed from shop/\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("TPMAIN.PAN:"), std::string::npos) << "the shop never edited it: " << run.out;
  EXPECT_EQ(run.out.find("TPHISTOR.PDC"), std::string::npos) << run.out;

  EXPECT_EQ(slurp(shop + "/TPMAIN.PAN"), slurp(TALLYRA_SOURCE_DIR "/shop/TPMAIN.PAN"));
  EXPECT_FALSE(std::filesystem::exists(shop + "/TPMAIN.PAN.local"));
  EXPECT_EQ(slurp(shop + "/TPTICKET.PDC"), ticket);
  EXPECT_EQ(slurp(shop + "/TPTICKET.PDC.local"), edited_ticket);
  EXPECT_EQ(slurp(shop + "/TPHISTOR.PDC"), history) << "its shipped copy did not change";
  EXPECT_EQ(slurp(shop + "/TPCLCUSR.DAT"), configuration);
  manifest = read_manifest(shop);
  EXPECT_EQ(manifest["TPMAIN.PAN"], sha256(TALLYRA_SOURCE_DIR "/shop/TPMAIN.PAN"));
  EXPECT_EQ(manifest["TPTICKET.PDC"], sha256(TALLYRA_SOURCE_DIR "/shop/TPTICKET.PDC"));

  // The till sold on the shop's articles and printed the shop's own name.
  std::string::size_type at = run.out.find("screenshots and ticket in ");
  ASSERT_NE(at, std::string::npos) << run.out;
  std::string folder = run.out.substr(at + 26);
  folder.erase(folder.find_last_not_of("\r\n") + 1);
  std::string printed = slurp(folder + "/ticket.txt");
  EXPECT_NE(printed.find("Horno San Blas"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Cafe con leche        2    1,50     3,00\r\n"), std::string::npos) << printed;
  std::string sold = slurp(shop + "/articulos.FD");
  EXPECT_EQ(sold.size(), articles.size());
  for (const char* article : {"Barra de pan", "Cafe con leche", "Bolsa"}) EXPECT_NE(sold.find(article), std::string::npos) << article;

  // A second run has nothing to bring up to date.
  Ran again = run_shell(prepare_shop(shop));
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "");
}

// Folders prepared before the record of shipped files existed: a file that differs from its shipped
// copy cannot be told from one the shop edited, so it is kept as .local (a second time as .local.1)
// before the shipped one is put in place. A changed dictionary is not put over the data files.
TEST(RunCommand, WithoutARecordEveryDifferingFileIsKeptAndTheDictionaryWaits) {
  TempFolder temp("tallyra-run");
  ASSERT_FALSE(temp.path.empty());
  std::string shop = temp.path + "/shop";
  ASSERT_EQ(run_shell(prepare_shop(shop)).status, 0);
  std::string dictionary = slurp(shop + "/TPDICC.DAT");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove(shop + "/.tallyra-shipped");
    spill(shop + "/TPMAIN.PAN", stale_screen());
    std::string dictionary_then = dictionary + "* an older dictionary line\r\n";
    spill(shop + "/TPDICC.DAT", dictionary_then);
    Ran ran = run_shell(prepare_shop(shop));
    ASSERT_EQ(ran.status, 0) << ran.out;
    std::string kept = round == 0 ? "TPMAIN.PAN.local" : "TPMAIN.PAN.local.1";
    EXPECT_NE(ran.out.find("TPMAIN.PAN: the shop's edited copy is kept as " + kept + "; the shipped one is in place\n"),
              std::string::npos)
        << ran.out;
    EXPECT_NE(ran.out.find("TPDICC.DAT: the shipped dictionary changed; it waits in TPDICC.DAT.new"), std::string::npos)
        << ran.out;
    EXPECT_NE(ran.out.find("Shop updated in " + shop + ": 1 file refreshed from shop/\n"), std::string::npos) << ran.out;
    EXPECT_EQ(slurp(shop + "/" + kept), stale_screen());
    EXPECT_EQ(slurp(shop + "/TPMAIN.PAN"), slurp(TALLYRA_SOURCE_DIR "/shop/TPMAIN.PAN"));
    EXPECT_EQ(slurp(shop + "/TPDICC.DAT"), dictionary_then) << "the data files were written with it";
    EXPECT_EQ(slurp(shop + "/TPDICC.DAT.new"), dictionary);
    EXPECT_EQ(read_manifest(shop).count("TPDICC.DAT"), 0u);
  }
  // The shop puts the new dictionary in place: it is recorded and the waiting copy goes.
  std::filesystem::copy_file(shop + "/TPDICC.DAT.new", shop + "/TPDICC.DAT",
                             std::filesystem::copy_options::overwrite_existing);
  Ran adopted = run_shell(prepare_shop(shop));
  EXPECT_EQ(adopted.status, 0);
  EXPECT_EQ(adopted.out, "");
  EXPECT_FALSE(std::filesystem::exists(shop + "/TPDICC.DAT.new"));
  EXPECT_EQ(read_manifest(shop)["TPDICC.DAT"], sha256(shop + "/TPDICC.DAT"));
}
}  // namespace
