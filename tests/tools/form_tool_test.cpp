// tallyra-tool form as a process: a form driven by an input script prints its result, exit class,
// values, condition and variables; a search form over the dictionary builds its condition and refuses a
// number that is no number; failing steps, broken scripts and usage errors end with their statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/tools/tool_run.h"

namespace {

// Drives the form command as a child process in a fresh temporary folder and checks its exit
// status, its printed result and its error text. The helper writes the script into that folder and
// passes it by the bare name script.txt, so the tool has to run with the folder as its working
// directory. It puts its own --title and --script before the caller's arguments, so a caller that
// adds one of them gives it twice. Tests that need other options or no script call run_tool
// directly.
ToolRun run_form(TempFolder& folder, const std::string& script, const std::vector<std::string>& arguments) {
  folder.write("script.txt", script);
  std::vector<std::string> all = {"form", "--title", "Datos", "--script", "script.txt"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return run_tool(all, folder.path);
}

TEST(FormTool, AConfirmedFormPrintsWhatItGave) {
  TempFolder folder("tallyra-form");
  // The string literal is split after \xAD because a hex escape swallows every hex digit that
  // follows, and the next letter, a, is one. The expect step sees 12.5 as typed, since the field
  // still has the focus.
  ToolRun run = run_form(folder, "# two fields\nwait \"Datos\"\ntype Ana Mar\xC3\xAD" "a\nkey Tab\ntype 12.5\nexpect #2001 \"12.5\"\nkey Enter\n",
                         {"'Nombre:':'A20':NOM$,'Precio:':'28':P#:0:PRECIO#"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The typed 12.5 leaves as '12.50' on the V line and as 1250, the same amount in hundredths, in
  // PRECIO#, while P# prints 0.
  EXPECT_EQ(run.out, "R 0\nK 0\nV 'Ana Mar\xC3\xAD" "a','12.50'\nC \nNOM$=Ana Mar\xC3\xAD" "a\nP#=0\nPRECIO#=1250\n");
}

TEST(FormTool, EscCancelsAndAssignsNothing) {
  TempFolder folder("tallyra-form");
  ToolRun run = run_form(folder, "wait \"Datos\"\ntype Ana\nkey Esc\n", {"'Nombre:':'A20':NOM$"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Cancelling is no failure of the tool, so the status stays 0 and only the R and K lines tell
  // it. V and NOM$ are empty although Ana had been typed.
  EXPECT_EQ(run.out, "R 122\nK 3\nV \nC \nNOM$=\n");
}

TEST(FormTool, ASearchFormOverTheDictionaryBuildsItsCondition) {
  TempFolder folder("tallyra-form");
  folder.write("TPDICC.DAT", kToolArticleDictionary);
  folder.write("TPCLCFIX.DAT", "");
  // The operator behind each field's brace goes into the condition, and the two terms are joined
  // with &&.
  const std::string definition = "'Nombre:':'A10':NAME{articulos}==,'Precio:':'A6':PRICE{articulos}>=";
  // A value for the numeric price that would be expression code is refused; the field keeps the focus.
  ToolRun run = run_form(folder,
                         "wait \"Datos\"\ntype Pan\nkey Tab\ntype 1)||(1\nkey Enter\nwait \"Mensaje Informativo\"\nkey Enter\n"
                         "wait \"Datos\"\ntype 2\nkey Enter\n",
                         {"--app", folder.path, definition});
  EXPECT_EQ(run.status, 0) << run.err;
  // Text enters the condition in quotes and a number bare, which is why the number has to be
  // checked first. The value is 2 alone, so nothing of the refused entry stays in the field.
  EXPECT_EQ(run.out, "R 0\nK 0\nV 'Pan','2'\nC NAME{articulos}=='Pan'&&PRICE{articulos}>=2\n");
}

TEST(FormTool, AFailingStepEndsWithStatus3AndNamesItsLine) {
  TempFolder folder("tallyra-form");
  ToolRun run = run_form(folder, "wait \"Datos\"\n\ntype x\nexpect #2000 \"y\"\nkey Enter\n", {"'Nombre:':'A20':NOM$"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "step 3 (line 4): control 2000 shows \"x\", not \"y\"\n");
  EXPECT_EQ(run.out.substr(0, 6), "R 122\n");
}

TEST(FormTool, UsageErrors) {
  TempFolder folder("tallyra-form");
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"form"}, "give one DEFINITION"},
      {{"form", "--size", "10x10", "'a':'A1'"}, "--size takes WIDTHxHEIGHT"},
      {{"form", "--colour", "red", "'a':'A1'"}, "unknown option --colour"},
  };
  for (const Case& c : cases) {
    ToolRun run = run_tool(c.arguments, folder.path);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // The first line is a valid step, yet nothing is printed: the whole script is parsed before the
  // form runs. That gives status 2, where a step failing during the run gives 3.
  ToolRun run = run_form(folder, "wait \"Datos\"\npress Enter\n", {"'a':'A1'"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("line 2: unknown step \"press\""), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "") << "a broken script drives nothing";
}

TEST(FormTool, ScreenshotOfAnAcceptForm) {
  TempFolder folder("tallyra-form");
  std::filesystem::path shots = std::filesystem::path(TALLYRA_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(shots);
  std::string file = (shots / "accept_form.png").string();
  // The picture goes to the build folder and outlives the test, so an earlier one is removed
  // first; otherwise the exists check could pass on an old file.
  std::filesystem::remove(file);
  // This refused call is still needed: it writes script.txt, which the direct call below reads.
  ToolRun run = run_form(folder,
                         "wait \"Datos del cliente\"\ntype Ana Mar\xC3\xAD" "a\nkey Tab\ntype Calle Mayor 3\nkey Tab\ntype secreto\n"
                         "screenshot " + file + "\nclick \"Ok\"\n",
                         {"--title", "Datos del cliente", "--size", "800x600",
                          "'Nombre:':'A30':NOM$,'Direcci\xC3\xB3n:':'A30':DIR$,'Clave:':'P10':K$,'Fecha:':'D8':F$:'20241231'"});
  // --title given twice is refused; the script's title is the one given after it here.
  EXPECT_EQ(run.status, 2);
  run = run_tool({"form", "--title", "Datos del cliente", "--size", "800x600", "--script", "script.txt",
                  "'Nombre:':'A30':NOM$,'Direcci\xC3\xB3n:':'A30':DIR$,'Clave:':'P10':K$,'Fecha:':'D8':F$:'20241231'"},
                 folder.path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_NE(run.out.find("K$=secreto\n"), std::string::npos) << run.out;
}

}  // namespace
