// The built-in catalogue, language index and localised file names.
#include <string>

#include "message_fixture.h"
#include "platform/text/encoding.h"
#include "runtime/startup/builtin_messages.h"
#include "runtime/startup/message_catalogue.h"

namespace {

class CatalogueTest : public MessageTest {};

struct TextCase {
  // The number is passed to message_text as written, so rows with too few digits, letters or
  // nothing at all try malformed numbers too.
  const char* number;
  std::string expected;
};

TEST_F(CatalogueTest, BuiltInTextsInWindows1252) {
  // Expected texts are raw Windows-1252 bytes, where F3 is an accented o. In the "\xBF" rows the
  // literal is split because the next letter, C or D, would otherwise be read as a further hex
  // digit.
  const TextCase cases[] = {
      {"0001", "Error al inicializar la Memoria"},
      {"0005", "Proceso Completado Satisfactoriamente"},
      {"0008", "Precauci\xF3n "},
      {"0009", "Error "},
      {"0011", "Ss,Nn"},
      {"0012", "Mensaje Informativo"},
      {"0014", "Solicitud de Informaci\xF3n"},
      {"0017", "Parametros incorrectos para campo de pantalla%s\r\n (%s)"},
      {"0033", "Recuerde sus Copias de Seguridad"},  // stops at the tab behind it
      {"0039", "\xBF" "Continuar?"},
      {"0040", "\xBF" "Desea ver Incidencias?"},
      {"0069", ""},  // a gap of table 2
      {"0088", "Selecci\xF3n de Fichero"},
      {"0089", "Relativa,Secuencial,Delimitada,Listado"},
      {"0130", "Salir,Imprimir,Grabar"},
      {"0999", ""},
      {"1000", ""},
      {"1022", ""},
      {"0000", ""},  // no number
      {"ABCD", ""},
      {"12", ""},
      {"", ""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(str(message_text(sv(c.number))), c.expected) << c.number;
}

// A space behind the number is enough to switch to the default text. 0012 has a built-in text, yet
// "Otro" wins over it, and "0012 " gives an empty text instead of the built-in one.
TEST_F(CatalogueTest, DefaultTextBehindTheNumber) {
  EXPECT_EQ(str(message_text(sv("0999 Texto por defecto"))), "Texto por defecto");
  EXPECT_EQ(str(message_text(sv("0070 Ayuda"))), "Ayuda");
  EXPECT_EQ(str(message_text(sv("0012 Otro"))), "Otro");
  EXPECT_EQ(str(message_text(sv("0012 "))), "");
  // Without a number the whole text is no message number at all.
  EXPECT_EQ(str(message_text(sv("XXXX Hola"))), "");
}

// An error value has a null pointer and its code in the length; message_text must hand both back
// untouched.
TEST_F(CatalogueTest, ErrorValuePassesThrough) {
  StringValue result = message_text(string_value_error(145));
  EXPECT_EQ(result.pointer, nullptr);
  EXPECT_EQ(result.length, 145);
}

TEST_F(CatalogueTest, TableChoiceByTextComparison) {
  // The pairs sit on the borders between tables: 0039 is the last number of table 1 and 0040 the
  // first of table 2. "004" is a prefix of "0040", so it sorts before it and stays in table 1. A
  // table is chosen even for numbers without a text, such as 0999.
  const std::pair<const char*, std::uint16_t> cases[] = {
      {"0001", 1}, {"0039", 1}, {"0040", 2}, {"0088", 2}, {"0089", 3},
      {"0999", 3}, {"1001", 4}, {"9999", 4}, {"004", 1},  {"", 1},
  };
  for (const auto& [number, table] : cases) EXPECT_EQ(builtin_message_table(sv(number)), table) << number;
}

TEST_F(CatalogueTest, TablesHoldEveryEntryOnceAndNoUtf8) {
  // Table 4 is the application's: the till's messages are checked with the till.
  const std::uint16_t counts[] = {39, 45, 26};
  std::uint16_t total = 0;
  for (std::uint16_t n = 1; n <= 3; ++n) {
    std::string table = str(builtin_message_table_text(n));
    // A source file saved in the wrong encoding would turn each accented letter into two bytes,
    // which this check catches.
    EXPECT_FALSE(text_is_utf8_non_ascii(table.data(), table.size())) << n;
    // Tabs separate the entries, so there is one entry more than there are tabs: 38 tabs make the
    // 39 entries of table 1.
    std::uint16_t entries = 1;
    for (char c : table) entries += c == '\t';
    EXPECT_EQ(entries, counts[n - 1]) << n;
    total += entries;
  }
  EXPECT_EQ(total, 110);
  EXPECT_EQ(str(builtin_message_table_text(4)), "") << "no application registered its messages";
  EXPECT_EQ(str(builtin_message_table_text(5)), "");
}

TEST_F(CatalogueTest, LanguageIndex) {
  // Codes match in upper case only, so "es" gives 0, the same as an unknown or empty code.
  const std::pair<const char*, std::uint16_t> cases[] = {
      {"EN", 1}, {"ES", 2}, {"FR", 3}, {"DE", 4}, {"IT", 5}, {"PT", 0}, {"", 0}, {"es", 0},
  };
  for (const auto& [code, index] : cases) {
    ASSERT_EQ(env_write(env::settings, env::langmodule, sv(code)), 0);
    EXPECT_EQ(language_index(), index) << code;
  }
}

TEST_F(CatalogueTest, LocalisedFileName) {
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
  struct Case {
    const char* name;
    // 1 to 5 name a language and -1 stands for the current one; 0 and 6 lie outside and leave the
    // name alone.
    std::int16_t index;
    const char* expected;
  };
  // The suffix goes before the first dot of the file name, so A.B.C becomes A_es.B.C. Dots in the
  // folder part, as in V1.2, do not count, and a name without a dot gets the suffix at its end.
  const Case cases[] = {
      {"HELP.HLP", 4, "HELP_de.HLP"},
      {"HELP.HLP", 2, "HELP_es.HLP"},
      {"HELP.HLP", -1, "HELP_es.HLP"},
      {"A.B.C", 2, "A_es.B.C"},
      {"HELP.HLP", 0, "HELP.HLP"},
      {"HELP.HLP", 6, "HELP.HLP"},
      {"C:\\APPS\\TP\\TPHELP.HLP", 1, "C:\\APPS\\TP\\TPHELP_en.HLP"},
      {"C:\\V1.2\\HELP", 3, "C:\\V1.2\\HELP_fr"},
      {"HELP", 5, "HELP_it"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(localised_file_name(sv(c.name), c.index)), c.expected) << c.name;
  // PT has language index 0, so even -1 finds no suffix to add.
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("PT")), 0);
  EXPECT_EQ(str(localised_file_name(sv("HELP.HLP"), -1)), "HELP.HLP");
}

// Built-in texts and gaps put nothing on the work stack, so callers have nothing to release. The
// first call also includes the failed search for a language file.
TEST_F(CatalogueTest, LookupsKeepTheWorkStack) {
  StackMark mark = work_stack_mark();
  message_text(sv("0012"));
  message_text(sv("0069"));
  EXPECT_EQ(work_stack_mark(), mark);
}

}  // namespace
