/*
 * Checks how a command text such as "MantMain ARTICULOS" is split into a module kind and its
 * arguments, and how that kind is then run. Parsing expands placeholders first, and a text without
 * a known kind name can be completed with a default kind. ExpEval evaluates its argument without
 * an installed runner, while MantMain and AcceptRun go to the function registered with
 * set_module_runner.
 */
#include "runtime/mant/module_texts.h"

#include "runtime/expr/expression_evaluate.h"
#include "tests/mant/mant_fixture.h"

namespace {

class ModuleTest : public MantTest {
 protected:
  // Runners are cleared one kind at a time, so a runner installed by one test cannot answer a
  // command in the next.
  void TearDown() override {
    for (std::uint16_t kind = 1; kind <= module_kind_number::count; ++kind) set_module_runner(kind, nullptr);
    MantTest::TearDown();
  }
  // Gives kind/code/arguments as one string. It is built before the work stack is released,
  // because the parsed arguments may still point into it.
  static std::string Parsed(const std::string& text) {
    StackMark mark = work_stack_mark();
    ModuleText parsed = module_kind(sv(text));
    std::string shown = std::to_string(parsed.kind) + "/" + std::to_string(parsed.code) + "/" + str(parsed.arguments);
    work_stack_release(mark);
    return shown;
  }
};

TEST_F(ModuleTest, KindsAndArguments) {
  const struct {
    const char* text;
    const char* parsed;
  } cases[] = {
      {"MantMain ARTICULOS", "5/0/ARTICULOS"},
      {"Menu", "1/0/"},
      {"ExpEval,1+2", "19/0/1+2"},
      {"ExpEval X=1,Y=2", "19/0/X=1,Y=2"},  // a blank in the text: the blank separates
      {"AcceptRun TPCONF,1", "3/0/TPCONF,1"},
      {"Report x", "11/0/x"},
      {"mantmain x", "0/163/"},              // kind names compare exactly
      {"Unknown", "0/163/"},
      {"", "0/163/"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parsed(c.text), c.parsed) << c.text;
}

TEST_F(ModuleTest, PlaceholdersAreExpandedFirst) {
  ASSERT_EQ(expression_execute(sv("K$=\"MantMain\"")), 0);
  EXPECT_EQ(Parsed("[K$] ARTIC"), "5/0/ARTIC");
}

// The default kind is put in front only when the text names no kind itself; a default of 0 adds
// nothing.
TEST_F(ModuleTest, AsModuleCompletesWithTheDefaultKind) {
  EXPECT_EQ(shown([] { return as_module(sv("ARTICULOS"), module_kind_number::mant_main); }), "MantMain ARTICULOS");
  EXPECT_EQ(shown([] { return as_module(sv("ExpEval 1"), module_kind_number::mant_main); }), "ExpEval 1");
  EXPECT_EQ(shown([] { return as_module(sv("X"), 0); }), "X");
}

TEST_F(ModuleTest, ExpEvalEvaluatesItsFirstItem) {
  EXPECT_EQ(run_module_command(sv("ExpEval X%=1+2"), 0), 0);
  EXPECT_EQ(expression_integer(sv("X%")), 3);
  // Completion with the default kind gives ExpEval too.
  EXPECT_EQ(run_module_command(sv("Y%=4"), module_kind_number::exp_eval), 0);
  EXPECT_EQ(expression_integer(sv("Y%")), 4);
  // Only the first comma item runs.
  EXPECT_EQ(run_module_command(sv("ExpEval Z%=5,Z%=6"), 0), 0);
  EXPECT_EQ(expression_integer(sv("Z%")), 5);
}

TEST_F(ModuleTest, OtherKindsAreSyntaxErrors) {
  EXPECT_EQ(run_module_command(sv("Report x"), 0), rc::syntax_error);
  EXPECT_EQ(last_error() & 0xFFFF, rc::syntax_error);
  record_error(2, 0, 0, 0);
  set_module_runner(module_kind_number::mant_main, nullptr);
  EXPECT_EQ(run_module_command(sv("MantMain x"), 0), rc::syntax_error);  // without its runner
  EXPECT_EQ(run_module_command(sv("Nothing x"), 0), rc::data_error);
}

std::uint16_t g_kind = 0;
std::string g_arguments;
// Copies the arguments, which need not outlive the call, and returns 7 so the tests can see that
// the runner's own result reaches the caller.
ResultCode remember(std::uint16_t kind, StringValue arguments) {
  g_kind = kind;
  g_arguments = std::string(arguments.pointer, arguments.length);
  return 7;
}

TEST_F(ModuleTest, InstalledRunnersOpenForms) {
  // Kinds 0 and 20 lie just outside the accepted range.
  EXPECT_EQ(set_module_runner(0, remember), rc::data_error);
  EXPECT_EQ(set_module_runner(20, remember), rc::data_error);
  ASSERT_EQ(set_module_runner(module_kind_number::mant_main, remember), 0);
  ASSERT_EQ(set_module_runner(module_kind_number::accept_run, remember), 0);
  EXPECT_EQ(run_module_command(sv("ARTIC,1"), module_kind_number::mant_main), 7);
  EXPECT_EQ(g_kind, module_kind_number::mant_main);
  EXPECT_EQ(g_arguments, "ARTIC,1");
  EXPECT_EQ(run_module_command(sv("AcceptRun TPCONF,2"), 0), 7);
  EXPECT_EQ(g_kind, module_kind_number::accept_run);
  EXPECT_EQ(g_arguments, "TPCONF,2");
}

}  // namespace
