/*
 * Checks the rules that tie a maintenance screen's mode to its buttons. The place of the current
 * field gives the mode, and the mode in turn gives the status text and, through a mask for each
 * button, whether that button is enabled. Flags choose the button set, whose buttons map to action
 * numbers and whose captions depend on the width. Actions can also be looked up by name.
 */
#include "runtime/mant/maintenance_modes.h"

#include "runtime/startup/environment_store.h"
#include "tests/mant/mant_fixture.h"

namespace {

using MaintenanceModes = MantTest;

// A place holds the current field, the document type field, the first and last field of the line
// range, and whether the field is a key. A 0 for the type field or the range means there is none,
// so only the key flag decides between search and editing.
TEST_F(MaintenanceModes, ModeFollowsTheFieldPlace) {
  const struct {
    FieldPlace place;
    std::uint8_t mode;
  } cases[] = {
      {{0, 3, 5, 8, false}, mant_mode::saved},
      {{1, 3, 5, 8, true}, mant_mode::header},
      {{3, 3, 5, 8, false}, mant_mode::document_type},
      {{4, 3, 5, 8, true}, mant_mode::search},    // before the line range, a key field
      {{4, 3, 5, 8, false}, mant_mode::editing},  // before the line range, another field
      {{5, 3, 5, 8, false}, mant_mode::lines},
      {{8, 3, 5, 8, true}, mant_mode::lines},
      {{9, 3, 5, 8, false}, mant_mode::summary},
      {{1, 0, 0, 0, true}, mant_mode::search},  // no type field, no line range
      {{7, 0, 0, 0, false}, mant_mode::editing},
  };
  for (const auto& c : cases) EXPECT_EQ(screen_mode(c.place), c.mode) << "field " << c.place.field;
}

TEST_F(MaintenanceModes, ModeTextsAndModifiedModes) {
  EXPECT_EQ(shown([] { return mode_text(mant_mode::search); }), "Busqueda [AvPag/RePag]");
  EXPECT_EQ(shown([] { return mode_text(mant_mode::saved); }), "Datos grabados");
  // Every modified mode shows "Modificación" (Windows-1252 text).
  EXPECT_EQ(shown([] { return mode_text(mant_mode::editing + mant_mode::modified); }), "Modificaci\xF3n");
  EXPECT_EQ(shown([] { return mode_text(mant_mode::modified); }), "Modificaci\xF3n");
}

// Buttons count from 1, and a number past the last gives action 0. In the first set a width of 30
// replaces the words with symbols, while the other set keeps its words. The butlabels setting
// overrides both, so it is written last.
TEST_F(MaintenanceModes, ButtonSetsAndCaptions) {
  const ButtonSet& first = button_set(mant_flag::navigation_set);
  EXPECT_EQ(button_action(first, 1), 1u);   // NEW
  EXPECT_EQ(button_action(first, 4), 5u);   // NXT
  EXPECT_EQ(button_action(first, 8), 10u);  // DEL
  EXPECT_EQ(button_action(first, 9), 0u);
  EXPECT_EQ(button_action(button_set(mant_flag::document_set), 8), 17u);  // PRN
  EXPECT_EQ(button_action(button_set(0), 2), 12u);                         // NLS
  EXPECT_EQ(shown([&] { return button_captions(first, 80); }), "Nuevo,Inic.,Ant.,Sig.,Ult.,Buscar,Grabar,Borrar");
  EXPECT_EQ(shown([&] { return button_captions(first, 30); }), "/ / /,<<,<,>,>>,?,[x],X");
  EXPECT_EQ(shown([] { return button_captions(button_set(0), 30); }),
            "Cancelar,PgAnt.,PgSig.,Grabar,Insertar,Anular,Importar,Modo");
  ASSERT_EQ(env_write(env::settings, env::butlabels, sv("a,b,c,d,e,f,g,h")), 0);
  EXPECT_EQ(shown([&] { return button_captions(first, 30); }), "a,b,c,d,e,f,g,h");
}

TEST_F(MaintenanceModes, MasksDisableButtonsByMode) {
  const ButtonSet& first = button_set(mant_flag::navigation_set);
  // Masks count from 0 and buttons from 1: masks[5] belongs to button 6, Buscar, and masks[6] to
  // button 7, Grabar.
  const std::uint16_t find = first.masks[5], save = first.masks[6];
  EXPECT_FALSE(button_enabled(find, mant_mode::search));
  EXPECT_TRUE(button_enabled(find, mant_mode::editing));
  for (std::uint8_t mode = 0; mode <= 14; ++mode) {
    // Mode 11, for example, is 3 modified (11 % 8), so saving is enabled in both.
    const int base = mode % 8;  // a modified mode: the mode it was modified in
    EXPECT_EQ(button_enabled(save, mode), base == 0 || base == 1 || base == 3) << "mode " << int(mode);
  }
  EXPECT_TRUE(button_enabled(first.masks[0], mant_mode::search));  // mask 0: never touched
}

// Case does not matter and some actions have several names: nxt and NEXT both give 5. Unknown and
// empty names give 0.
TEST_F(MaintenanceModes, ActionNamesAndAliases) {
  const struct {
    const char* name;
    std::uint16_t number;
  } cases[] = {{"NEW", 1}, {"nxt", 5}, {"NEXT", 5}, {"previous", 3}, {"BOTTOM", 6}, {"TSL", 18}, {"LAST", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(maintenance_action_number(sv(c.name)), c.number) << c.name;
}

}  // namespace
