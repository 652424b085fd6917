// The till window on the shipped shop, driven headless by input scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pos/till_layout.h"
#include "runtime/core/memory_pool.h"
#include "tests/pos/shop_folder.h"
#include "tests/pos/till_in_process.h"
#include "tests/support/runtime_fixture.h"
#include "tests/tools/tool_run.h"

namespace {
// Each till test hands a short input script to the till, runs it on a shop folder, and judges the
// run by its exit code, the text on stderr and the first byte of TPFSTAT.DAT. Screen contents are
// checked by expect steps inside the scripts, so a wrong caption surfaces as a nonzero code. Tests
// that need article buttons import the demo articles before the run. The layout test drives no
// window and checks computed sizes and colours directly.
class TillWindow : public ShopFolderTest {
 protected:
  TillWindow() : ShopFolderTest("tallyra-till", false) {}
  // Runs the till headless on the folder with a script; the exit code, stderr in *err.
  int run_till(const std::string& script, std::string* err) {
    // One test body may call this several times in the same process, so stores left behind by one
    // run would still be there for the next.
    int code = run_till_script(folder_, script, err);
    EXPECT_FALSE(pool_is_initialised()) << "the run released its stores";
    return code;
  }
};

TEST_F(TillWindow, PagesWrapAndTheKeypadEditsTheAmount) {
  ASSERT_NO_FATAL_FAILURE(import_demo_articles(folder_));
  std::string err;
  // Three pages form a ring: pg+ from the third returns to the first, and pg- from the first goes
  // to the third. Control #3650 stays the same button while its caption changes. On the keypad, 1,
  // 2, << and 5 leave 15, and the third << falls on an already empty amount.
  EXPECT_EQ(run_till("expect #3650 \"Barra de pan\"\n"
                     "expect #3657 \"Pan sin gluten\"\n"
                     "screenshot till-demo-page1.png\n"
                     "click \"pg+\"\n"
                     "expect #3650 \"Croissant\"\n"
                     "click \"pg+\"\n"
                     "expect #3650 \"Cafe solo\"\n"
                     "expect #3660 \"Bolsa\"\n"
                     "click \"pg+\"\n"
                     "expect #3650 \"Barra de pan\"\n"
                     "click \"pg-\"\n"
                     "expect #3650 \"Cafe solo\"\n"
                     "click \"1\"\nclick \"2\"\nclick \"<<\"\nclick \"5\"\n"
                     "expect #2001 \"15\"\n"
                     "click \"C\"\nwait \"Mensaje Informativo\"\nscreenshot till-no-data.png\nkey Enter\n"
                     "expect #2001 \"15\"\n"
                     "click \"<<\"\nclick \"<<\"\nclick \"<<\"\n"
                     "expect #2001 \"\"\n",
                     &err),
            0)
      << err;
  EXPECT_EQ(read("TPFSTAT.DAT").substr(0, 1), "0");
}

TEST_F(TillWindow, AFailingStepEndsTheRunWithItsLine) {
  ASSERT_NO_FATAL_FAILURE(import_demo_articles(folder_));
  std::string err;
  EXPECT_EQ(run_till("# a comment\n\nclick \"pg+\"\nexpect #3650 \"Barra de pan\"\nclick \"pg+\"\n", &err), 3);
  EXPECT_NE(err.find("step 2 (line 4): control #3650 shows \"Croissant\""), std::string::npos) << err;
  EXPECT_EQ(run_till("click #9999\n", &err), 3);
  EXPECT_NE(err.find("step 1 (line 1)"), std::string::npos) << err;
  EXPECT_EQ(run_till("jump \"pg+\"\n", &err), 2) << "a malformed script runs nothing";
  EXPECT_NE(err.find("line 1: unknown step"), std::string::npos) << err;
}

TEST_F(TillWindow, AnEmptyArticleFileStillRunsWithoutButtons) {
  std::string err;
  // With no articles a request box opens first, and Enter must answer it before the paging clicks.
  EXPECT_EQ(run_till("wait \"Solicitud de Información\"\nscreenshot till-welcome.png\nkey Enter\nclick \"pg+\"\nclick \"pg-\"\n", &err), 0) << err;
  EXPECT_EQ(read("TPFSTAT.DAT").substr(0, 1), "0");
}

TEST_F(TillWindow, TheArticleMaintenanceHasAHelpPageForItsFields) {
  ASSERT_NO_FATAL_FAILURE(import_demo_articles(folder_));
  std::string err;
  EXPECT_EQ(run_till("click \"adm\"\nwait \"Menu de Administracion\"\nclick \"Mantenimiento de Articulos (Botones)\"\n"
                     "key F1\nwait \"Codigo\"\nscreenshot till-article-help.png\nkey Enter\nclose\n"
                     "expect #3650 \"Barra de pan\"\n",
                     &err),
            0)
      << err;
}

TEST(TillLayout, PercentagesOfTheClientAndTheColourList) {
  // The panel starts at 65% of the width and takes the other 35%, so 650 + 350 reaches the right
  // edge of 1000.
  TillLayout l = till_layout(1000, 700);
  EXPECT_EQ(l.panel_left, 650);
  EXPECT_EQ(l.panel_width, 350);
  EXPECT_EQ(l.function_pad_bottom_margin, 280);
  EXPECT_EQ(l.function_pad_top, 210);
  EXPECT_EQ(l.article_button_side, 150);
  EXPECT_EQ(l.key_width, 80);
  EXPECT_EQ(l.key_height, 42);
  EXPECT_EQ(l.total_font_height, 105);
  EXPECT_EQ(l.detail_font_height, 37);
  EXPECT_EQ(l.numeric_pad_offset, 210);
  ASSERT_EQ(pool_init(), 0);
  // Index 10 yields 0, a valid colour, so an index outside 0 to 10 is reported as -1 instead.
  struct {
    std::int16_t index;
    std::int32_t colour;
  } cases[] = {{-1, -1}, {0, 0xFFFFFF}, {1, 0xFF0000}, {3, 0x0000FF}, {7, 0xA0A0E0}, {10, 0}, {11, -1}, {200, -1}};
  for (auto c : cases) EXPECT_EQ(colour_from_index(c.index), c.colour) << c.index;
  pool_shutdown(true);
}
}  // namespace
