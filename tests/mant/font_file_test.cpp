/*
 * Turns font descriptions of the form height;width;weight;face into screen fonts and checks what
 * ends up on the screen font stack. A test writes QZFONT.PPN, calls load_font_file and reads the
 * result through Current or get_cell_size, while Descriptions feeds the parser directly. The font
 * stack outlives a single test, so the fixture empties it on both sides. Loading must also leave
 * the option stack as empty as it found it.
 */
#include "runtime/mant/font_file.h"

#include "runtime/mant/option_stack.h"
#include "runtime/win/text_grid.h"
#include "tests/mant/mant_fixture.h"

namespace {

class FontFileTest : public MantTest {
 protected:
  void SetUp() override {
    MantTest::SetUp();
    reset_screen_fonts();
  }
  void TearDown() override {
    reset_screen_fonts();
    MantTest::TearDown();
  }
  static FontSpec Current() {
    FontSpec font{};
    EXPECT_TRUE(current_screen_font(&font));
    return font;
  }
};

TEST_F(FontFileTest, FirstLineGivesTheScreenFont) {
  write("QZFONT.PPN", "18;9;BOLD;Courier New\r\n");
  EXPECT_EQ(load_font_file(), 0);
  ASSERT_EQ(screen_font_depth(), 1);
  FontSpec font = Current();
  EXPECT_EQ(font.height, 18);
  EXPECT_EQ(font.width, 9);
  EXPECT_EQ(font.weight, 700);
  EXPECT_STREQ(font.face, "Courier New");
  EXPECT_EQ(option_stack_depth(), 0);
}

TEST_F(FontFileTest, MissingFilePushesNothing) {
  EXPECT_EQ(load_font_file(), 0xFFFF);
  EXPECT_EQ(screen_font_depth(), 0);
  EXPECT_EQ(option_stack_depth(), 0);
}

// The stages build on one font stack: no font, then 18 by 9, then, after a reset, a font of height
// 0. In the last stage the file's width of 9 is ignored too, because both sizes come from the
// system font.
TEST_F(FontFileTest, CellSizeFollowsTheFileOrTheSystemFont) {
  const CellSize system = default_font_cell();
  EXPECT_EQ(load_font_file(), 0xFFFF);
  EXPECT_EQ(get_cell_size().width, system.width) << "without the file";
  EXPECT_EQ(get_cell_size().height, system.height) << "without the file";
  write("QZFONT.PPN", "18;9;BOLD;Courier New\n");
  ASSERT_EQ(load_font_file(), 0);
  EXPECT_EQ(get_cell_size().width, 9);
  EXPECT_EQ(get_cell_size().height, 18);
  // An empty height pushes a font of height 0, which the cell size passes over.
  reset_screen_fonts();
  write("QZFONT.PPN", ";9;;Lucida Console\n");
  ASSERT_EQ(load_font_file(), 0);
  ASSERT_EQ(screen_font_depth(), 1);
  EXPECT_EQ(Current().height, 0);
  EXPECT_EQ(get_cell_size().width, system.width);
  EXPECT_EQ(get_cell_size().height, system.height);
}

// BOLD counts anywhere in the weight item, so EXTRABOLD gives 700, and any other weight gives 400.
// The face is trimmed. A face of 31 characters is kept whole, while one of 32 gives an empty face,
// not a shortened one.
TEST_F(FontFileTest, Descriptions) {
  const struct {
    const char* text;
    std::int16_t height, width;
    std::uint16_t weight;
    const char* face;
  } cases[] = {
      {"18;9;BOLD;Courier New", 18, 9, 700, "Courier New"},
      {";9;;Lucida Console", 0, 9, 400, "Lucida Console"},  // an empty height gives 0
      {"20;10;bold;  Arial  ", 20, 10, 400, "Arial"},        // only upper-case BOLD is bold
      {"16;8;EXTRABOLD;X", 16, 8, 700, "X"},
      {"16;8", 16, 8, 400, ""},
      {"16;8;;0123456789012345678901234567890", 16, 8, 400, "0123456789012345678901234567890"},  // 31
      {"16;8;;01234567890123456789012345678901", 16, 8, 400, ""},                                // 32
  };
  for (const auto& c : cases) {
    FontSpec font = parse_font_description(sv(c.text));
    EXPECT_EQ(font.height, c.height) << c.text;
    EXPECT_EQ(font.width, c.width) << c.text;
    EXPECT_EQ(font.weight, c.weight) << c.text;
    EXPECT_STREQ(font.face, c.face) << c.text;
  }
}

TEST_F(FontFileTest, OnlyTheFirstItemOfTheJoinedLinesCounts) {
  write("QZFONT.PPN", "14;7;;Liberation Mono\n30;15;BOLD;Other\n");
  EXPECT_EQ(load_font_file(), 0);
  ASSERT_EQ(screen_font_depth(), 1);
  FontSpec font = Current();
  EXPECT_EQ(font.height, 14);
  EXPECT_EQ(font.weight, 400);
  EXPECT_STREQ(font.face, "Liberation Mono");
}

// The file exists only under docs, so the load succeeds through the docpath setting.
TEST_F(FontFileTest, FoundInTheDocumentFolders) {
  write("docs/QZFONT.PPN", "12;6;BOLD;Mono\n");
  ASSERT_EQ(env_write(env::settings, env::docpath, sv(folder_ + "/docs")), 0);
  EXPECT_EQ(load_font_file(), 0);
  EXPECT_STREQ(Current().face, "Mono");
}

// With every slot taken the new font is dropped, yet the load still returns 0. A caller cannot
// tell from the code alone that a font was pushed.
TEST_F(FontFileTest, AFullFontStackKeepsItsFonts) {
  for (int i = 0; i < kScreenFontSlots; ++i) ASSERT_EQ(push_screen_font(10, 5, 400, sv("Base")), 0);
  write("QZFONT.PPN", "18;9;BOLD;Courier New\n");
  EXPECT_EQ(load_font_file(), 0);
  EXPECT_EQ(screen_font_depth(), kScreenFontSlots);
  EXPECT_STREQ(Current().face, "Base");
  EXPECT_EQ(option_stack_depth(), 0);
}

}  // namespace
