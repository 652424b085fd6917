// A till whose main window cannot be built (a shop folder that kept a screen file from before the
// display fields were screen fields): the headless till says so on standard error in the shop's
// language, naming the block, its program file and the screen file, and ends with 177; the shop's
// files are left as they were.
#include <gtest/gtest.h>

#include <string>

#include "tests/pos/shop_folder.h"
#include "tests/pos/stale_screen.h"
#include "tests/pos/till_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {
struct Case {
  bool english;
  const char* block;   // message 1022
  const char* screen;  // message 1023
};

TEST(TillStartReport, AScreenWithoutTheDisplayFieldsIsNamedOnStandardError) {
  const Case cases[] = {
      {false, "Alerta de Mensaje Fatal: No se puede abrir la ventana del TPV: el bloque TPMAIN1 (TPMAIN.PPN) no sirve.",
       "La pantalla TPMAIN.PAN no tiene los tres campos de visualizaci\xC3\xB3n (total, importe tecleado y "
       "descripci\xC3\xB3n)."},
      {true, "Fatal Message Alert: The till's window cannot be opened: block TPMAIN1 (TPMAIN.PPN) is not usable.",
       "The screen TPMAIN.PAN lacks the three display fields (total, amount keyed, description)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english ? "EN" : "ES");
    TempFolder temp("tallyra-start-report");
    ASSERT_FALSE(temp.path.empty());
    ASSERT_NO_FATAL_FAILURE(copy_shipped_shop(temp.path));
    ASSERT_NO_FATAL_FAILURE(import_demo_articles(temp.path));
    if (c.english) temp.write("QZ_LANG_EN.MSJ", slurp(temp.os("lang/QZ_LANG_EN.MSJ")));
    std::string screen = screen_without_block_one_fields(slurp(temp.os("TPMAIN.PAN")));
    ASSERT_NE(screen, slurp(temp.os("TPMAIN.PAN")));
    temp.write("TPMAIN.PAN", screen);
    temp.write("nothing.script", "# the till is not expected to get this far\n");

    TillProcess till;
    ASSERT_TRUE(till.start(temp.path, temp.os("nothing.script"), "till"));
    EXPECT_EQ(till.wait(), 177) << till.err;
    EXPECT_EQ(till.err.rfind("tallyra: ", 0), 0u) << till.err;
    EXPECT_NE(till.err.find(c.block), std::string::npos) << till.err;
    EXPECT_NE(till.err.find(c.screen), std::string::npos) << till.err;
    EXPECT_NE(till.err.find("Error ScreenStructErr: TPMAIN.PAN"), std::string::npos) << till.err;
    EXPECT_EQ(till.err.find('\r'), std::string::npos) << "one line on standard error";
    EXPECT_EQ(slurp(temp.os("TPMAIN.PAN")), screen);
    EXPECT_NE(slurp(temp.os("articulos.FD")).find("Cafe con leche"), std::string::npos);
  }
}
}  // namespace
