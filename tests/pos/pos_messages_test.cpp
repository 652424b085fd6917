// The till's own messages: table 4 of the catalogue, registered with the till's hooks.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/encoding.h"
#include "pos/pos_hooks.h"
#include "runtime/startup/builtin_messages.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/language_file.h"
#include "runtime/startup/message_catalogue.h"
#include "tests/support/runtime_fixture.h"

namespace {

// Checks the till's own message texts, both one by one through the catalogue and as a whole table.
// Each test begins with the hooks installed, the language file state reset and docpath set to the
// temporary folder, so a language file written there is the one a lookup finds. The hooks and the
// language state outlive a test, so tear-down clears both.
class PosMessages : public RuntimeFixture {
 protected:
  PosMessages() {
    folder_tag_ = "tallyra-posmsg";
    check_pool_ = true;
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    pos_install_hooks();
    language_file_reset();
    ASSERT_EQ(env_write(env::settings, env::docpath, sv(folder_)), 0);
  }
  void TearDown() override {
    language_file_reset();
    runtime_set_application_hooks(nullptr);
    RuntimeFixture::TearDown();
  }
};

TEST_F(PosMessages, TextsInWindows1252) {
  // Expected texts are raw bytes: \xFA is "ú" and \xBA is "º", one byte each where UTF-8 would
  // need two.
  const std::pair<const char*, std::string> cases[] = {
      {"1000", ""},
      {"1008", "Atendido por"},
      {"1012", "Anular \xFAltimo Ticket (n\xBA %s)?"},
      {"1021", "No se han encontrado Carpetas de Terminales."},
      {"1022", "No se puede abrir la ventana del TPV: el bloque %s no sirve."},
      {"1024", "Otro terminal est\xE1 cerrando la caja. El ticket sigue en pantalla: pulse Reintentar cuando "
               "termine el cierre."},
      {"1026", "No se ha anulado el ticket: otro terminal est\xE1 cerrando la caja o el \xFAltimo ticket ha cambiado. "
               "Pulse C de nuevo cuando termine el cierre."},
      {"1027", ""},
  };
  for (const auto& [number, expected] : cases) EXPECT_EQ(str(message_text(sv(number))), expected) << number;
}

TEST_F(PosMessages, TableHoldsEveryEntryOnceAndNoUtf8) {
  EXPECT_EQ(builtin_message_table(sv("1001")), 4);
  std::string table = str(builtin_message_table_text(4));
  EXPECT_FALSE(text_is_utf8_non_ascii(table.data(), table.size()));
  // Tabs stand between entries, so the count starts at one: 22 tabs make 23 entries.
  std::uint16_t entries = 1;
  for (char c : table) entries += c == '\t';
  EXPECT_EQ(entries, 23);
}

TEST_F(PosMessages, LanguageFileOutsideItsNumbersKeepsTheTillsTexts) {
  write("QZ_LANG_ES.MSJ", "0010 Diez\r\n0012 Info\r\n");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
  // The file holds 0010, so its text wins; it has no 1008, so that lookup below still gets the
  // till's built-in text.
  EXPECT_EQ(str(message_text(sv("0010"))), "Diez");
  EXPECT_EQ(language_file_state(), language_state::loaded);
  EXPECT_EQ(str(message_text(sv("1008"))), "Atendido por");
}

}  // namespace
