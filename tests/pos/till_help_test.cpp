// The till's "/?" and "--help": the options it reads, on standard output, exit status 0, with
// no shop needed; other options still go to the runtime.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pos/pos_help.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs the built till with one argument in an empty folder; its standard output and exit status.
struct TillRun {
  int status;
  std::string out;
};
TillRun run_till(const std::string& argument) {
  TempFolder empty("tallyra-help");
  const std::string command = "cd '" + empty.path + "' && '" TALLYRA_BINARY_DIR "/pos/tallyra' '" + argument +
                              "' --headless 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(TillHelp, QuestionMarkAndHelpShowTheTillsOptions) {
  for (const char* argument : {"/?", "-?", "--help", "-HELP", "/help", "--Help:yes"}) {
    const TillRun run = run_till(argument);
    EXPECT_EQ(run.status, 0) << argument;
    EXPECT_EQ(run.out, kPosHelp) << argument;
  }
  for (const char* option : {"--headless", "--script FILE", "APNAME", "DPATH", "TRACE"})
    EXPECT_NE(std::string(kPosHelp).find(option), std::string::npos) << option;
}

TEST(TillHelp, OtherOptionsAreNoHelp) {
  const char* const others[] = {"tallyra", "/APNAME:TP", "--helper", "/HELPDESK=1", "?", "help", "-x?"};
  for (int i = 1; i < 7; ++i) {
    const char* const argv[] = {others[0], others[i]};
    EXPECT_FALSE(pos_help_asked(2, argv)) << others[i];
  }
  const TillRun run = run_till("/APNAME:TP");
  EXPECT_NE(run.status, 0) << "an empty folder is no shop";
  EXPECT_EQ(run.out.find("Usage: tallyra"), std::string::npos);
}

}  // namespace
