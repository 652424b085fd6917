/*
 * Checks the built-ins that reach outside the expression: environment entries, command-line
 * values, fields, program calls and disk files. Names and programs are answered by test_resolver
 * and test_exec once a test has put them in the hook table; before that, EXEC$ fails with 148. The
 * file test works on one file step by step, so its lines depend on the bytes written by those
 * before them.
 */
#include <filesystem>
#include <fstream>

#include "runtime/core/hook_table.h"
#include "runtime/expr/builtin_args.h"
#include "runtime/startup/command_line.h"
#include "tests/expr/format_fixture.h"

namespace {

class BuiltinEnv : public FormatTest {
 protected:
  BuiltinEnv() {
    folder_tag_ = "tallyra-builtin";
    clear_hooks_ = true;
  }
};

// Answers two names and reports 163 for others, which FN$FLDS turns into 147. The text tells which
// mode arrived: it is 1 when FN$FLDS gets no second argument.
StringValue test_resolver(StringValue name, std::uint16_t mode) {
  if (sv_view(name) == "_FIELD$") return mode == 1 ? sv("from screen") : sv("other mode");
  if (sv_view(name) == "_QTY") return sv("7");
  return string_value_error(163);
}

// The answer goes back by way of entry 30; EXEC$ takes it off again, so env_count(30) is 0
// afterwards.
ResultCode test_exec(StringValue name, StringValue parameters) {
  std::string answer = std::string(sv_view(name)) + "(" + std::string(sv_view(parameters)) + ")";
  return env_push(30, sv(answer));
}

TEST_F(BuiltinEnv, EnvironmentAccess) {
  EXPECT_EQ(eval("_$(9;3;'kept')"), "T kept");
  EXPECT_EQ(eval("_$(9;3)"), "T kept");
  EXPECT_EQ(eval("_$(31;0;'a');_$(31;0;'b');_$(31)"), "T b");
  // Entry 31 is a stack holding a below b: -1 drops b and uncovers a. Entry 9 refuses -1 with 147.
  EXPECT_EQ(eval("_$(31;-1)"), "T a");
  EXPECT_EQ(eval("_$(31;-3)"), "I127 ");  // the stack ran empty
  EXPECT_EQ(eval("_$(9;-1)"), "E 147");
  EXPECT_EQ(eval("_$(40)"), "E 147");
  EXPECT_EQ(eval("FN#SLEN(_$(9;4;12.5))"), "N 800");  // numbers are stored in their 8 bytes
}

TEST_F(BuiltinEnv, Envron) {
  ASSERT_EQ(command_line_set(kCommandLineText, sv("tallyra.exe /USER:ana /MODE=x"), nullptr), 0);
  EXPECT_EQ(eval("ENVRON$('USER')"), "T ana");
  EXPECT_EQ(eval("ENVRON$('NONE')"), "T ");
  env_write(0, 5, sv("C:\\DOCS"));
  EXPECT_EQ(eval("ENVRON$('';.docpath)"), "T C:\\DOCS");
}

TEST_F(BuiltinEnv, Fields) {
  EXPECT_EQ(eval("A$='abc';FN$FLDS(A$)"), "T abc");
  EXPECT_EQ(eval("FN$FLDS(NOVAR$)"), "E 147");
  hook_set_as<VariableResolver>(test_resolver, 0);
  EXPECT_EQ(eval("FN$FLDS(_FIELD$)"), "T from screen");
  EXPECT_EQ(eval("FN$FLDS(_FIELD$;5)"), "T other mode");
  EXPECT_EQ(eval("FN$FLDS(_QTY)"), "N 700");
  EXPECT_EQ(eval("FN$FLDS(_NONE$)"), "E 147");
  // The subscript is an expression: 1+1 picks element 2, set to 4 just before.
  EXPECT_EQ(eval("M#(3);M#(2)=4;FN$FLDS(M#(1+1))"), "N 400");
  EXPECT_EQ(eval("FN$FLDS({ARTICULOS.NAME})"), "E 168");
}

TEST_F(BuiltinEnv, Exec) {
  EXPECT_EQ(eval("EXEC$('PROGRAM')"), "E 148");
  hook_set_as<ExecHandler>(test_exec, 1);
  EXPECT_EQ(eval("EXEC$('PROGRAM';'p1')"), "T PROGRAM(p1)");
  EXPECT_EQ(env_count(30), 0);
  std::string settings = folder_ + "/SET.DAT";
  // The unnamed stream closes at the end of this statement, so the contents are written out before
  // EXEC$ runs them.
  std::ofstream(settings) << "S$='loaded';K%=3\r\n";
  EXPECT_EQ(eval("EXEC$('" + settings + "')"), "T ");
  EXPECT_EQ(eval("S$"), "T loaded");
}

TEST_F(BuiltinEnv, Files) {
  std::string file = folder_ + "/DATA.TXT";
  EXPECT_EQ(eval("WRITE('" + file + "';0;'0123456789')"), "N 1000");
  // Positions count from 0, so 4 starts at the digit 4.
  EXPECT_EQ(eval("READ$('" + file + "';4)"), "T 456789");
  EXPECT_EQ(eval("READ$('" + file + "';2;3)"), "T 234");
  EXPECT_EQ(eval("FN#FLEN('" + file + "')"), "N 1000");
  // With -3 the ten old bytes are gone and only the three new ones remain.
  EXPECT_EQ(eval("WRITE('" + file + "';-3;'new')"), "N 300");
  EXPECT_EQ(eval("READ$('" + file + "')"), "T new");
  EXPECT_EQ(eval("FN#FLEN('" + folder_ + "/missing')"), "N 0");
  EXPECT_EQ(eval("C%=FILESEL('" + file + "';1);READ$(C%;1;2)"), "T ew");
  EXPECT_EQ(eval("READ$(C%;3;0)"), "T \x1A");
  EXPECT_EQ(eval("WRITE(C%;3;'!')"), "N 100");
  EXPECT_EQ(eval("FILESEL(C%)>0"), "N 100");
  EXPECT_EQ(eval("READ$('" + file + "')"), "T new!");
  EXPECT_EQ(eval("WRITE(39;0;'x')"), "N 15100");  // the write's code, never an error
  std::string saved = folder_ + "/SAVED.DAT";
  // With -2 the named variables are written as assignments, the same form that EXEC$ loads from
  // SET.DAT above.
  EXPECT_EQ(eval("Q%=5;R$='r';WRITE('" + saved + "';-2;'Q%,R$')"), "N 0");
  EXPECT_EQ(eval("READ$('" + saved + "')"), "T Q%=5;R$='r'");
}

TEST_F(BuiltinEnv, DataFilesAnswer168) {
  const char* calls[] = {"FN#FLEN('')",         "FN#FLEN('3')",    "FN#FLEN(2)",           "FILEFIND('K';1)",
                         "FILEREL(1;'R';'x')",  "FILELOCATE('NXT')",    "FILELOCATE('TOP';2)",  "FILESEL('ARTICULOS')",
                         "KEY$()",              "KEY$(1;2;1;4)",   "IER()",                "IER(2)"};
  for (const char* call : calls) EXPECT_EQ(eval(call), "E 168") << call;
  // Arguments are still checked first.
  EXPECT_EQ(eval("FILELOCATE('JUMP')"), "E 147");
  EXPECT_EQ(eval("FILEFIND(5)"), "E 128");
  EXPECT_EQ(eval("FILEREL(1)"), "E 147");
  EXPECT_EQ(eval("KEY$(1;'x')"), "E 128");
}

}  // namespace
