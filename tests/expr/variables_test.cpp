// Variables, system variables, arrays and saved settings files.
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/expr/variables_file.h"
#include "runtime/startup/error_detail.h"
#include "tests/expr/expr_fixture.h"
#include "tests/support/small_disk.h"

namespace {

// The last character decides: $ is text, # number, % or no suffix integer, and ( an array. A#$ is
// therefore text. An @ rules storage out, even in @$(, which ends like the array name A$(.
TEST_F(ExprTest, KindFollowsFromTheName) {
  struct KindCase {
    const char* name;
    std::uint16_t kind;
  };
  const KindCase cases[] = {
      {"A$", var_kind::text},   {"A#", var_kind::number}, {"N%", var_kind::integer}, {"N", var_kind::integer},
      {"A$(", var_kind::array}, {"X@", var_kind::not_storable}, {"@$(", var_kind::not_storable},
      {"A#$", var_kind::text},
  };
  for (const KindCase& c : cases) EXPECT_EQ(variable_kind(sv(c.name)), c.kind) << c.name;
}

// State words are reached by position in the name list, so the order of the names matters:
// _AUXSTAT is 0, _RELRES 1, _CURFIL 2, and _USER03, at 43, is the last of the 44.
TEST_F(ExprTest, SystemVariablesAtTheirIndexes) {
  EXPECT_EQ(state_word_get(sysvar::precis), 2);
  EXPECT_EQ(state_word_get(sysvar::last_key), 4);
  EXPECT_EQ(state_word_get(sysvar::dev_hig), 24);
  EXPECT_EQ(state_word_get(sysvar::dev_wid), 80);
  EXPECT_EQ(state_word_get(sysvar::up_stat), 1);
  EXPECT_EQ(state_word_get(sysvar::lb), 128);
  EXPECT_EQ(state_word_get(sysvar::trace), 1);
  EXPECT_EQ(state_word_get(sysvar::byear), 2000);
  EXPECT_EQ(state_word_get(sysvar::bkyear), 80);
  EXPECT_EQ(state_word_get(sysvar::user03), 0);
  EXPECT_EQ(variable_lookup(sv("_USER03")).index, 43);
  EXPECT_EQ(variable_lookup(sv("_CURFIL")).index, 2);
  EXPECT_EQ(variable_lookup(sv("_LTEXT$")).index, 2);
  EXPECT_EQ(variable_count(var_list::integers), 44);
  EXPECT_EQ(variable_count(var_list::texts), 3);
  // The name lists live in the environment store.
  const std::string integers = str(env_read(var_list::env_group, var_list::integers));
  EXPECT_EQ(integers.rfind("_AUXSTAT,_RELRES,", 0), 0u);
  EXPECT_EQ(str(env_read(var_list::env_group, var_list::texts)), "_ACUM$,_ACUMX$,_LTEXT$");
  // Expression results are counted in hundredths, so 7 shows as 700, while the state word holds
  // the plain 7.
  EXPECT_EQ(eval("_USER01=7;_USER01"), "N 700");
  EXPECT_EQ(state_word_get(sysvar::user01), 7);
}

// Numbers on the stack are hundredths: 1250 is 12.50 and is stored as 13, read back as 1300; 1249
// is 12.49 and becomes 12. The expression result keeps the unrounded value, so it can differ from
// what the variable holds.
TEST_F(ExprTest, IntegerAssignmentRounds) {
  const StackMark mark = work_stack_mark();
  number_push(1250);
  ASSERT_EQ(variable_assign(sv("N"), work_stack_top()), 0);
  EXPECT_EQ(number_from_top(), 1250);  // the assigned value is the result
  work_stack_release(mark);
  EXPECT_EQ(state_word_get(variable_lookup(sv("N")).index), 13);
  ASSERT_EQ(variable_read(sv("N")), 0);
  EXPECT_EQ(number_from_top(), 1300);
  work_stack_release(mark);
  number_push(1249);
  ASSERT_EQ(variable_assign(sv("N"), work_stack_top()), 0);
  work_stack_release(mark);
  // The value is the eight raw bytes of the number, not its digits, and it is also the top stack
  // entry, as the next check relies on.
  EXPECT_EQ(str(variable_read_value(sv("N"))).size(), 8u);
  EXPECT_EQ(number_from_top(), 1200);
  work_stack_release(mark);
  ASSERT_EQ(variable_assign_integer(sv("K%"), -3), 0);
  work_stack_release(mark);
  EXPECT_EQ(eval("K%"), "N -300");
}

TEST_F(ExprTest, NamesAreCaseSensitive) {
  EXPECT_EQ(eval("A$='upper';a$='lower';A$+a$"), "T upperlower");
}

// Reading an unknown name gives 0 and adds nothing; 0xFFFF is the index of a name not found. The
// first assignment appends the name, so its index equals the count before it.
TEST_F(ExprTest, ReadingDoesNotCreate) {
  const std::uint16_t before = variable_count(var_list::numbers);
  EXPECT_EQ(eval("X#"), "N 0");
  EXPECT_EQ(variable_lookup(sv("X#")).index, 0xFFFF);
  EXPECT_EQ(variable_count(var_list::numbers), before);
  EXPECT_EQ(eval("X#=1"), "N 100");
  EXPECT_EQ(variable_lookup(sv("X#")).index, before);
  EXPECT_EQ(number_variable_get(before), 100);
}

// Assigning to a constant such as .tab$ yields the assigned value as the result but leaves the
// constant as it was. A dot alone does not make a constant: .other$ is stored like an ordinary
// variable.
TEST_F(ExprTest, ConstantTextsAreNeverStored) {
  EXPECT_EQ(eval(".tab$"), "T \t");
  EXPECT_EQ(eval(".null$"), "T ");
  EXPECT_EQ(eval(".tab$='x'"), "T x");
  EXPECT_NE(variable_lookup(sv(".tab$")).index, 0xFFFF);
  EXPECT_EQ(eval(".tab$"), "T \t");
  EXPECT_EQ(eval(".other$='y';.other$"), "T y");
}

TEST_F(ExprTest, NotStorableNames) {
  const StackMark mark = work_stack_mark();
  number_push(100);
  EXPECT_EQ(variable_assign(sv("A@"), work_stack_top()), 147);
  EXPECT_EQ(error_code(), 147);
  EXPECT_EQ(error_origin(), 4);
  work_stack_release(mark);
  EXPECT_EQ(variable_read(sv("A@")), 147);
  // A failing read must push nothing, otherwise callers that release only after success would
  // leave an entry behind.
  EXPECT_EQ(work_stack_mark(), mark);
}

// The text si counts as 1, hence 100 hundredths, and 12.345 rounds to 12.35, hence 1235. Each
// success pushes one entry; the release at the end drops them together.
TEST_F(ExprTest, TextToKind) {
  const StackMark mark = work_stack_mark();
  ASSERT_EQ(text_to_kind(var_kind::integer, sv("si")), 0);
  EXPECT_EQ(number_from_top(), 100);
  ASSERT_EQ(text_to_kind(var_kind::number, sv("12.345")), 0);
  EXPECT_EQ(number_from_top(), 1235);
  ASSERT_EQ(text_to_kind(var_kind::text, sv("ab")), 0);
  EXPECT_EQ(str(work_stack_top()), "ab");
  EXPECT_EQ(text_to_kind(var_kind::array, sv("1")), 147);
  work_stack_release(mark);
}

TEST_F(ExprTest, TextFromTheStoreItself) {
  EXPECT_EQ(eval("Z$='';A$='abc'"), "T abc");
  const StackMark mark = work_stack_mark();
  // Z$ lies before A$ in the store: growing it moves A$'s bytes.
  ASSERT_EQ(variable_assign(sv("Z$"), text_variable_get(variable_lookup(sv("A$")).index)), 0);
  EXPECT_EQ(str(work_stack_top()), "abc");
  work_stack_release(mark);
  EXPECT_EQ(eval("Z$+A$"), "T abcabc");
}

// Name lookups must not outlive the store they describe. After the restart OLD$ is unknown and
// NEW$ takes index 0, which an index remembered from the old store would spoil. Arrays, tables and
// the store are given up before the pool.
TEST_F(ExprTest, NewPoolForgetsTheOldNames) {
  EXPECT_EQ(eval("OLD$='x';KEEP#=1"), "N 100");
  arrays_free_all();
  value_tables_free_all();
  env_free();
  pool_shutdown(true);
  // A new pool and store without the system variables: names start afresh.
  ASSERT_EQ(pool_init(), 0);
  ASSERT_EQ(env_init(), 0);
  ASSERT_EQ(value_tables_init(), 0);
  // The mark is taken again, because one from before the restart says nothing about the present
  // stack.
  mark_ = work_stack_mark();
  EXPECT_EQ(variable_count(var_list::texts), 0);
  EXPECT_EQ(variable_lookup(sv("OLD$")).index, 0xFFFF);
  EXPECT_EQ(eval("NEW$='y'"), "T y");
  EXPECT_EQ(variable_lookup(sv("NEW$")).index, 0);
  EXPECT_EQ(str(env_read(var_list::env_group, var_list::texts)), "NEW$");
}

// The flag call returns whether the bits are set afterwards. Clearing 0x80 from 0x81 leaves 1, and
// testing that with mask 3 succeeds, so one matching bit is enough. An index far outside the list
// reads as 0.
TEST_F(ExprTest, StateWordBits) {
  EXPECT_FALSE(state_word_test(sysvar::aux_stat, 0x80));
  EXPECT_TRUE(state_word_flag(sysvar::aux_stat, 0x81, true));
  EXPECT_EQ(state_word_get(sysvar::aux_stat), 0x81);
  EXPECT_FALSE(state_word_flag(sysvar::aux_stat, 0x80, false));
  EXPECT_EQ(state_word_get(sysvar::aux_stat), 1);
  EXPECT_TRUE(state_word_test(sysvar::aux_stat, 3));
  EXPECT_EQ(state_word_get(900), 0);
}

// Reading past the end gives an empty text, but writing may only replace an entry or append
// directly behind the last one. Index 10 would leave a hole and is refused with 163.
TEST_F(ExprTest, TextVariablesByIndex) {
  EXPECT_EQ(str(text_variable_get(500)), "");
  EXPECT_EQ(text_variable_set(10, sv("gap")), 163);  // only one entry behind the last
  const std::uint16_t next = env_count(var_list::text_values_group);
  EXPECT_EQ(text_variable_set(next, sv("v")), 0);
  EXPECT_EQ(str(text_variable_get(next)), "v");
}

// The resolver is asked before the ordinary variables, and its answer 163 hands the name back to
// them. Mode 5 is an assignment, with the new value on top of the work stack; the other modes here
// return the text 42, which the addition takes as a number: 42 + 1 gives 4300 hundredths.
TEST_F(ExprTest, Resolver) {
  hook_set_as<VariableResolver>(
      [](StringValue name, std::uint16_t mode) -> StringValue {
        if (std::string(sv_view(name)) != "_FIELD") return string_value_error(163);
        if (mode == 5) return string_value_code(work_stack_top()) == 0 ? sv("") : string_value_error(128);
        return sv("42");
      },
      hook::variable_resolver);
  EXPECT_EQ(eval("_FIELD+1"), "N 4300");
  EXPECT_EQ(eval("_FIELD=5"), "N 500");
  EXPECT_EQ(variable_lookup(sv("_FIELD")).index, 0xFFFF);  // the resolver took it
  EXPECT_EQ(eval("_USER02=3;_USER02"), "N 300");          // 163: ordinary variables
}

// The number 3 selects the variable _V3$. Until it exists the call returns 181; afterwards its
// text B12 is split into the letter B and the number 12.
TEST_F(ExprTest, DisplayVariables) {
  char letter = 0;
  std::int32_t number = 0;
  EXPECT_EQ(read_display_variable(3, &letter, &number), 181);
  EXPECT_EQ(eval("_V3$='B12'"), "T B12");
  ASSERT_EQ(read_display_variable(3, &letter, &number), 0);
  EXPECT_EQ(letter, 'B');
  EXPECT_EQ(number, 12);
}

// So many names make the lists grow repeatedly, and an index given out earlier has to stay valid
// through it. Every 97th name is sampled afterwards. V3# was created but not assigned, so it adds
// 0 to the final sum.
TEST_F(ExprTest, ManyVariablesKeepTheirIndexes) {
  const std::uint16_t base = variable_count(var_list::numbers);
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "V" + std::to_string(i) + "#";
    ASSERT_EQ(variable_create(sv(name), var_kind::number), base + i);
  }
  for (int i = 0; i < 1500; i += 97) {
    EXPECT_EQ(variable_lookup(sv("V" + std::to_string(i) + "#")).index, base + i);
  }
  EXPECT_EQ(eval("V1499#=2;V1499#+V3#"), "N 200");
  EXPECT_EQ(variable_create(sv("V7#"), var_kind::number), base + 7);  // existing name: same index
}

// Bounds are the highest index of each dimension, counted from 0, so {2, 3} gives 3 * 4 = 12
// elements. The last index runs fastest: element (1;2) is at 1 * 4 + 2 = 6. Index 3 exceeds the
// bound 2, so the position is 0xFFFFFFFF and the code 168.
TEST_F(ExprTest, ArrayPositions) {
  const std::int32_t bounds[2] = {2, 3};
  ASSERT_EQ(array_create(sv("M#("), bounds, 2, 0), 0);
  const ArrayDescriptor* array = array_find(sv("M#("));
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->element_count, 12u);
  EXPECT_EQ(array->element_kind, var_kind::number);
  ResultCode code = 1;
  const std::int32_t element[2] = {1, 2};
  EXPECT_EQ(array_element(sv("M#("), element, 2, &code), 6u);
  EXPECT_EQ(code, 0);
  const std::int32_t outside[2] = {3, 0};
  EXPECT_EQ(array_element(sv("M#("), outside, 2, &code), 0xFFFFFFFFu);
  EXPECT_EQ(code, 168);
  EXPECT_EQ(error_code(), 168);

  const std::int32_t one = 1, five[5] = {1, 1, 1, 1, 1}, zero = 0;
  EXPECT_EQ(array_create(sv("B@("), &one, 1, 0), 147);
  EXPECT_EQ(array_create(sv("B("), five, 5, 0), 149);
  EXPECT_EQ(array_create(sv("B("), &zero, 1, 0), 147);  // a single element
  // Bounds whose data would take gigabytes (found by fuzzing: «$C(6599,3999)») are refused with 145.
  const std::int32_t huge[2] = {6599, 3999};
  EXPECT_EQ(array_create(sv("H#("), huge, 2, 0), 145);

  const StackMark mark = work_stack_mark();
  number_push(250);
  // Three elements are filled from position 2 on: 2, 3 and 4. The sum reads positions 1, 2, 4 and
  // 5, of which 2 and 4 hold 2.50 each, giving 500.
  EXPECT_EQ(array_fill(sv("M#("), work_stack_top(), 2, 3), 0);
  work_stack_release(mark);
  EXPECT_EQ(eval("M#(0;1)+M#(0;2)+M#(1;0)+M#(1;1)"), "N 500");
}

// The last argument of array_create is the capacity of a text element. Longer texts are cut
// without an error, an element not yet set reads as empty, and a number is refused with 128
// instead of being converted.
TEST_F(ExprTest, TextArrayElementsKeepTheirLength) {
  const std::int32_t bound = 3;
  ASSERT_EQ(array_create(sv("T$("), &bound, 1, 4), 0);
  EXPECT_EQ(eval("T$(1)='abcdef';T$(1)"), "T abcd");  // cut to the element's capacity
  EXPECT_EQ(eval("T$(2)"), "T ");
  EXPECT_EQ(eval("T$(2)=5"), "E 128");
}

// The text is converted to the kind that the name calls for, and the name may be an array element
// with its index. X@ fails with 128 here, whereas variable_assign answers such a name with 147.
TEST_F(ExprTest, StoreEnteredText) {
  const StackMark mark = work_stack_mark();
  EXPECT_EQ(variable_store_text(sv("P#"), sv("12.5"), false), 0);
  work_stack_release(mark);
  EXPECT_EQ(eval("P#"), "N 1250");
  EXPECT_EQ(variable_store_text(sv("S$"), sv("12.5"), true), 0);
  work_stack_release(mark);
  EXPECT_EQ(eval("S$"), "T 12.5");
  EXPECT_EQ(eval("A%(3)"), "N 0");
  EXPECT_EQ(variable_store_text(sv("A%(2)"), sv("7"), false), 0);
  work_stack_release(mark);
  EXPECT_EQ(eval("A%(2)"), "N 700");
  EXPECT_EQ(variable_store_text(sv("X@"), sv("7"), false), 128);
}

// Saved settings files.
class SettingsFileTest : public ExprTest {
 protected:
  SettingsFileTest() { folder_tag_ = "tallyra-expr"; }
};

// A text is put in single quotes, or in double quotes when it holds a single one. With both kinds
// inside, no quoting is left and the result is error 163. An empty value for an integer is written
// as 0, so that the line stays a complete statement.
TEST_F(SettingsFileTest, AssignmentText) {
  const StackMark mark = work_stack_mark();
  EXPECT_EQ(str(assignment_text(sv("NOM$"), sv("Bar Pepe"))), "NOM$='Bar Pepe'");
  EXPECT_EQ(str(assignment_text(sv("NOM$"), sv("it's"))), "NOM$=\"it's\"");
  EXPECT_EQ(str(assignment_text(sv("NOM$"), sv("a'b\"c"))), "<error 163>");
  EXPECT_EQ(str(assignment_text(sv("N%"), sv(""))), "N%=0");
  EXPECT_EQ(str(assignment_text(sv("T#"), sv("12.5"))), "T#=12.5");
  work_stack_release(mark);
}

// Lines run in order and the blank one is skipped. T# depends on the N% set before it: 3 * 1.5 is
// 4.5, or 450 hundredths.
TEST_F(SettingsFileTest, LoadRunsTheLines) {
  write("CFG.DAT", "NOM$='Caf\xC3\xA9 Sol'\r\nN%=3\r\n\r\nT#=N%*1.5\r\n");
  EXPECT_EQ(variables_load(sv(os("CFG.DAT")), true), 0);
  EXPECT_EQ(eval("NOM$"), "T Caf\xE9 Sol");  // UTF-8 lines are read as Windows-1252
  EXPECT_EQ(eval("T#"), "N 450");
}

// The second argument says whether the file is required. If so, a missing file and one with only
// empty lines both give 164; if not, both count as success.
TEST_F(SettingsFileTest, LoadMissingOrEmpty) {
  EXPECT_EQ(variables_load(sv(os("NONE.DAT")), false), 0);
  EXPECT_EQ(variables_load(sv(os("NONE.DAT")), true), 164);
  EXPECT_NE(str(error_detail_text()).find("NONE.DAT"), std::string::npos);
  write("EMPTY.DAT", "\r\n");
  EXPECT_EQ(variables_load(sv(os("EMPTY.DAT")), true), 164);
  EXPECT_EQ(variables_load(sv(os("EMPTY.DAT")), false), 0);
}

TEST_F(SettingsFileTest, FailingStatementNamesFileAndText) {
  write("BAD.DAT", "A=1\nB$='x'+1\nC=2\n");
  EXPECT_EQ(variables_load(sv(os("BAD.DAT")), true), 128);
  const std::string detail = str(error_detail_text());
  EXPECT_NE(detail.find("B$='x'+1"), std::string::npos) << detail;
  EXPECT_NE(detail.find("BAD.DAT"), std::string::npos) << detail;
}

// The folder list is separated by commas, and a folder that does not exist is passed over in
// favour of the next.
TEST_F(SettingsFileTest, LoadFindsBareNamesInTheDocumentFolder) {
  write("DOC.DAT", "D%=4");
  env_write(env::settings, env::docpath, sv("/nonexistent," + folder_));
  EXPECT_EQ(variables_load(sv("DOC.DAT"), true), 0);
  EXPECT_EQ(eval("D%"), "N 400");
}

// Bare names save their current value, and X% saves the result of its expression: FN#PARM counts 3
// items, times 7, times 2, gives 42. The commas inside the quotes do not split the list. Listed
// items come first in the order given, then the old entries not listed, here DIR$.
TEST_F(SettingsFileTest, SaveMergesWithTheOldFile) {
  write("SET.DAT", "NOM$='Old';DIR$='Calle 1';N%=1");
  EXPECT_EQ(eval("NOM$='New';N%=7;T#=2.5"), "N 250");
  EXPECT_EQ(variables_save(sv(os("SET.DAT")), sv("NOM$,T#;X%=FN#PARM('1,2,3')*N%*2,N%")), 0);
  EXPECT_EQ(read("SET.DAT"), "NOM$='New';T#=2.5;X%=42;N%=7;DIR$='Calle 1'");
  EXPECT_EQ(eval("X%"), "N 4200");  // the saved file was loaded
  EXPECT_EQ(eval("DIR$"), "T Calle 1");
  // Nothing but the file itself is left in the folder.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

// N% could be written, but NOM$ holds both kinds of quotes and has no valid assignment text. The
// failure on the second item must not leave a file with only the first, nor an extra file in the
// folder.
TEST_F(SettingsFileTest, FailedSaveLeavesTheOldFileUntouched) {
  const std::string old = "NOM$='Old';N%=1";
  write("SET.DAT", old);
  EXPECT_EQ(eval("NOM$='both '+\"'\"+'\"'"), "T both '\"");
  EXPECT_EQ(variables_save(sv(os("SET.DAT")), sv("N%,NOM$")), 163);
  EXPECT_EQ(read("SET.DAT"), old);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
  // A folder that cannot take the new file: the code is returned, the old file stays.
  EXPECT_EQ(variables_save(sv(os("missing/SET.DAT")), sv("N%")), 131);
  EXPECT_EQ(read("SET.DAT"), old);
}

TEST_F(SettingsFileTest, ASaveOnAFullDiskKeepsTheOldFileAndNamesTheCause) {
  SmallDisk disk("64k");
  if (!disk.mounted) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string path = disk.os("SET.DAT");
  std::ofstream(path) << "A$='old'";
  {
    // The inner block closes the filler before the save starts. The loop offers 64 * 4096 bytes,
    // four times the size of the disk, so it ends at the first write that fails.
    std::ofstream filler(disk.os("filler"), std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) {
    }
  }
  EXPECT_EQ(eval("A$='new'"), "T new");
  // Clearing the detail first makes sure that the text checked below comes from this save.
  error_detail_clear();
  EXPECT_EQ(variables_save(sv(path), sv("A$")), 131);
  const std::string detail(sv_view(error_detail_text()));
  EXPECT_NE(detail.find("SET.DAT: no space left"), std::string::npos) << detail;
  error_detail_clear();
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "A$='old'");
}

// With no old file there is nothing to merge, so the result holds just the listed variable and the
// save succeeds.
TEST_F(SettingsFileTest, SaveCreatesAMissingFile) {
  EXPECT_EQ(eval("A$='x'"), "T x");
  EXPECT_EQ(variables_save(sv(os("NEW.DAT")), sv("A$")), 0);
  EXPECT_EQ(read("NEW.DAT"), "A$='x'");
}

}  // namespace
