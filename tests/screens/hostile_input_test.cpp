// Hostile input for the forms layer: mutated field definitions are parsed, built into forms, given
// their initial values and collected, and mutated screen-file lines are parsed, without a crash, with
// codes the runtime knows, and with the option stack, the work stack and the form tables left clean.
#include <random>
#include <string>

#include "runtime/core/work_stack.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/field_definition.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/form_table.h"
#include "runtime/screens/screen_build.h"
#include "runtime/screens/screen_file.h"
#include "runtime/start/layer_install.h"
#include "runtime/startup/environment_store.h"
#include "tests/support/mutation.h"
#include "tests/support/runtime_fixture.h"

namespace {

// Feeds randomly altered definitions and screen lines to the forms layer. A definition that still
// builds goes on through loading, collecting and closing, in that order, while a refused one must
// only return a known code. After each round no form may be current and option stack 31 must be
// empty, whichever way the round went. The generators have fixed seeds, so a failing round comes
// back on the next run.
class ScreensHostileTest : public RuntimeFixture {
 protected:
  ScreensHostileTest() {
    with_value_tables_ = true;
    with_variables_ = true;
    clear_hooks_ = true;
    check_stack_ = true;
    check_pool_ = true;
  }
  void BringUp() override { runtime_install_layers(); }
  void TakeDown() override { form_tables_reset(); }
};

const char* const kDefinitions[] = {
    "'Nombre:':'A35':NOM$:NOM$,'Direccion:':'A35':DIR$:DIR$",
    "' ':'212'::0 /SCREENSIZE$='12,8'",
    "{2,4}'Precio:':'N8':P#:12.5/ROW 3/COL=20,'Cant:':'N3':C# /FD$=\"_P#,_C#\":ALARM$=\"'no'_P#>0\":ASSIGN$=\",_P#*2\"",
    "'a':'L1','b':'D8':F$:'20241231','c':'P8':K$ /BOUNDS$=\"_SCRF1$,_SCRF3$\":HIDDEN$=\"_SCRF2$\":UPDFIELDS$=\"_SCRF2$\"",
    "'Nombre';'A20';NOMBRE{}==",
};

TEST_F(ScreensHostileTest, MutatedDefinitionsBuildOrFailCleanly) {
  std::mt19937 rng(20261218);
  // The alphabet is made of the punctuation, mask letters and digits that definitions themselves
  // use, so many altered texts still get past the first checks.
  const MutationRecipe recipe{"'\":,;{}/ =$#%()ANPLD0123456789", 4, 6, 8, "\x01\xFF"};
  std::vector<std::string> seeds(std::begin(kDefinitions), std::end(kDefinitions));
  int built = 0;
  for (int round = 0; round < 600; ++round) {
    std::string definition = mutate_text(rng, seeds[static_cast<std::size_t>(round) % seeds.size()], recipe, seeds);
    StackMark mark = work_stack_mark();
    // Rounds 0, 3, 6 and so on pass the flag 0x40. Since the five seed texts take turns, each of
    // them is tried with and without it.
    ResultCode code = build_form(sv(definition), static_cast<std::uint16_t>(round % 3 == 0 ? 0x40 : 0), 0);
    EXPECT_TRUE(hostile_valid_code(code)) << code;
    if (code == 0) {
      ++built;
      ResultCode loaded = load_initial_values(sv(definition));
      EXPECT_TRUE(hostile_valid_code(loaded)) << loaded;
      StringValue values, condition;
      ResultCode collected = collect_form_values(sv(definition), 0, &values, &condition);
      EXPECT_TRUE(hostile_valid_code(collected)) << collected;
      // Closes the form only if one is still current, because the check below expects none after a
      // successful round too.
      if (current_form() != kNoForm) close_form(-1);
    }
    EXPECT_EQ(current_form(), kNoForm);
    // A block left here would supply options to the following rounds and change their results.
    EXPECT_EQ(env_count(31), 0) << definition;
    work_stack_release(mark);
  }
  // Guards the test itself: if nearly all texts were refused, the load and collect steps would
  // hardly run and the loop would still pass.
  EXPECT_GT(built, 100) << "most mutations still make a form";
}

TEST_F(ScreensHostileTest, MutatedScreenLinesParseOrAreRefused) {
  std::mt19937 rng(4711);
  const MutationRecipe recipe{"0123456789 ANV1", 3, 4, 4};
  for (int round = 0; round < 2000; ++round) {
    std::string line = mutate_text(rng, "10320010210A", recipe);
    // A fresh zeroed record each round keeps values of an earlier line from passing as results of
    // this one.
    FieldRecord f{};
    ResultCode code = parse_screen_field_line(sv(line), &f);
    EXPECT_TRUE(code == 0 || code == 177) << line;
    if (code == 0) {
      // The width is read from two digits, the 10 before the type letter in the starting line, so
      // 99 is the largest value.
      EXPECT_LE(f.display_width, 99);
    }
  }
}

}  // namespace
