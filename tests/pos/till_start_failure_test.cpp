// A till whose start-up fails before its window exists (a required configuration file missing, a
// dictionary key or field line that cannot be read): the headless till, whose error box nobody can answer, ends
// with the code and leaves the box's title and text on standard error in the shop's language, in
// UTF-8, one line each; the shop's files are left as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "tests/pos/shop_folder.h"
#include "tests/pos/till_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {
struct Case {
  const char* what;
  bool english;
  int code;
  const char* title;
  const char* text;
  const char* line;    // the dictionary line broken, or nullptr when TPCLCFIX.DAT is removed
  const char* broken;  // what it becomes
};

TEST(TillStartFailure, TheHeadlessTillNamesTheProblemOnStandardError) {
  const Case cases[] = {
      {"no TPCLCFIX.DAT", false, 164, "tallyra: Alerta de Mensaje Fatal\n",
       "tallyra: Error Fichero no encontrado(Streams): TPCLCFIX.DAT\n", nullptr, nullptr},
      {"no TPCLCFIX.DAT", true, 164, "tallyra: Fatal Message Alert\n",
       "tallyra: Error Fichero no encontrado(Streams): TPCLCFIX.DAT\n", nullptr, nullptr},
      // Line 10 is the first key of "articulos"; a key cannot start at position 0.
      {"a broken key line", false, 163, "tallyra: Alerta de Mensaje Fatal\n",
       "tallyra: Error de Datos(DataFile): TPDICC.DAT:10\n", "31 KEY <0001006>", "31 KEY <0000006>"},
      // Line 3 is the field REFERENCIA of "articulos".
      {"a field width that is no number", false, 163, "tallyra: Alerta de Mensaje Fatal\n",
       "tallyra: Error de Datos(DataFile): TPDICC.DAT:3\n", "01       030 AREFERENCIA", "01       0x0 AREFERENCIA"},
      {"an unknown field type", true, 163, "tallyra: Fatal Message Alert\n",
       "tallyra: Error de Datos(DataFile): TPDICC.DAT:3\n", "01       030 AREFERENCIA", "01       030 QREFERENCIA"},
  };
  TempFolder scripts("tallyra-start-failure-script");
  ASSERT_FALSE(scripts.path.empty());
  scripts.write("sale.script", "click \"Barra de pan\"\nclick \"cta\"\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.english ? " EN" : " ES"));
    TempFolder shop("tallyra-start-failure");
    ASSERT_FALSE(shop.path.empty());
    ASSERT_NO_FATAL_FAILURE(copy_shipped_shop(shop.path));
    if (c.english) shop.write("QZ_LANG_EN.MSJ", shop.read("lang/QZ_LANG_EN.MSJ"));
    if (!c.line) {
      ASSERT_TRUE(std::filesystem::remove(shop.os("TPCLCFIX.DAT")));
    } else {
      std::string dictionary = shop.read("TPDICC.DAT");
      std::string::size_type at = dictionary.find(c.line);
      ASSERT_NE(at, std::string::npos);
      dictionary.replace(at, std::strlen(c.line), c.broken);
      shop.write("TPDICC.DAT", dictionary);
    }
    const std::map<std::string, std::string> before = files_under(shop.path, "till.stderr");

    TillProcess till;
    ASSERT_TRUE(till.start(shop.path, scripts.os("sale.script"), "till"));
    EXPECT_EQ(till.wait(), c.code) << till.err;
    EXPECT_EQ(till.err, std::string(c.title) + c.text);
    EXPECT_TRUE(files_under(shop.path, "till.stderr") == before) << "the failed start changed the shop's files";
  }
}
}  // namespace
