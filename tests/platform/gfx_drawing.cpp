// Drawing through gfx: filled rectangles, text inside its box, font
// resolution through our fontconfig file, bitmaps from PNG and BMP, PNG output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/ui_fixture.h"

namespace {

// True when any pixel of the rectangle differs from colour.
bool any_pixel_not(GfxDc dc, GfxRect r, GfxColour colour) {
  for (std::int32_t y = r.top; y < r.bottom; ++y)
    for (std::int32_t x = r.left; x < r.right; ++x)
      if (gfx_get_pixel(dc, x, y) != colour) return true;
  return false;
}

}  // namespace

TEST_F(GfxTest, FilledRectangleHasItsColour) {
  GfxDc dc = gfx_create_memory_dc(100, 80);
  ASSERT_NE(dc, 0);
  const GfxColour red = gfx_rgb(255, 0, 0);
  gfx_fill_rect(dc, gfx_rect(10, 20, 30, 40), red);
  EXPECT_EQ(gfx_get_pixel(dc, 10, 20), red);
  EXPECT_EQ(gfx_get_pixel(dc, 29, 39), red);
  EXPECT_EQ(gfx_get_pixel(dc, 30, 40), gfx_rgb(255, 255, 255));
  EXPECT_EQ(gfx_get_pixel(dc, 9, 20), gfx_rgb(255, 255, 255));
  EXPECT_EQ(gfx_get_pixel(dc, 100, 0), 0xFFFFFFFFu);
  gfx_delete_dc(dc);
}

TEST_F(GfxTest, BrushesRoundRectAndClip) {
  GfxDc dc = gfx_create_memory_dc(100, 100);
  GfxBrush blue = gfx_create_brush(gfx_rgb(0, 0, 255));
  gfx_select_brush(dc, blue);
  gfx_set_pen(dc, gfx_rgb(0, 0, 0), 1);
  gfx_round_rect(dc, gfx_rect(10, 10, 90, 90), 20, 20);
  EXPECT_EQ(gfx_get_pixel(dc, 50, 50), gfx_rgb(0, 0, 255));
  EXPECT_EQ(gfx_get_pixel(dc, 10, 10), gfx_rgb(255, 255, 255));  // the rounded corner stays
  EXPECT_EQ(gfx_get_pixel(dc, 50, 10), gfx_rgb(0, 0, 0));        // the outline
  gfx_save(dc);
  gfx_clip_rect(dc, gfx_rect(0, 0, 50, 100));
  gfx_fill_rect(dc, gfx_rect(0, 0, 100, 100), gfx_rgb(0, 255, 0));
  gfx_restore(dc);
  EXPECT_EQ(gfx_get_pixel(dc, 49, 50), gfx_rgb(0, 255, 0));
  EXPECT_EQ(gfx_get_pixel(dc, 50, 50), gfx_rgb(0, 0, 255));
  GfxDc sub = gfx_create_sub_dc(dc, 60, 60, gfx_rect(60, 60, 70, 70));
  gfx_fill_rect(sub, gfx_rect(0, 0, 40, 40), gfx_rgb(255, 0, 255));
  EXPECT_EQ(gfx_get_pixel(dc, 65, 65), gfx_rgb(255, 0, 255));
  EXPECT_EQ(gfx_get_pixel(dc, 75, 75), gfx_rgb(0, 0, 255));
  EXPECT_EQ(gfx_get_pixel(sub, 0, 0), gfx_rgb(255, 0, 255));
  gfx_delete_dc(sub);
  gfx_delete_brush(blue);
  gfx_delete_dc(dc);
}

TEST_F(GfxTest, CourierNewAndLucidaConsoleResolveToLiberationMono) {
  char family[64];
  for (const char* face : {"Courier New", "Lucida Console", "courier new"}) {
    gfx_resolve_face(face, 400, family, sizeof family);
    EXPECT_STREQ(family, "Liberation Mono") << face;
  }
  GfxFont font = gfx_create_font(gfx_font_spec(20, 10, 400, "Courier New"));
  ASSERT_NE(font, 0);
  gfx_font_family(font, family, sizeof family);
  EXPECT_STREQ(family, "Liberation Mono");
  GfxTextMetrics m = gfx_font_metrics(font);
  EXPECT_EQ(m.height, 20);
  EXPECT_EQ(m.average_width, 10);
  EXPECT_EQ(m.ascent + m.descent, 20);
  // A monospaced face: every character takes the asked width.
  GfxSize extent = gfx_font_text_extent(font, "iWiW", 4);
  EXPECT_NEAR(extent.width, 40, 1);
  gfx_delete_font(font);
}

TEST_F(GfxTest, TextIsDrawnInsideItsBox) {
  GfxDc dc = gfx_create_memory_dc(200, 60);
  GfxFont font = gfx_create_font(gfx_font_spec(24, 0, 700, "Courier New"));
  gfx_select_font(dc, font);
  gfx_set_back_mode(dc, bk::transparent);
  gfx_set_text_colour(dc, gfx_rgb(0, 0, 0));
  GfxRect box = gfx_rect(50, 10, 150, 50);
  gfx_draw_text(dc, "\xC1gua", 4, &box, dt::center | dt::vcenter | dt::single_line);  // "Água" in Windows-1252
  EXPECT_TRUE(any_pixel_not(dc, box, gfx_rgb(255, 255, 255)));
  EXPECT_FALSE(any_pixel_not(dc, gfx_rect(0, 0, 50, 60), gfx_rgb(255, 255, 255)));
  EXPECT_FALSE(any_pixel_not(dc, gfx_rect(150, 0, 200, 60), gfx_rgb(255, 255, 255)));
  GfxRect measure = gfx_rect(0, 0, 0, 0);
  gfx_draw_text(dc, "ab\r\ncd", 6, &measure, dt::calc_rect);
  EXPECT_EQ(measure.bottom, 48);
  GfxSize one = gfx_text_extent(dc, "ab", 2);
  EXPECT_NEAR(measure.right, one.width, 1);
  gfx_select_font(dc, 0);
  gfx_delete_font(font);
  gfx_delete_dc(dc);
}

TEST_F(GfxTest, FocusRectInvertsDottedPixels) {
  GfxDc dc = gfx_create_memory_dc(20, 20);
  gfx_focus_rect(dc, gfx_rect(2, 2, 18, 18));
  EXPECT_EQ(gfx_get_pixel(dc, 2, 2), gfx_rgb(0, 0, 0));
  EXPECT_EQ(gfx_get_pixel(dc, 3, 2), gfx_rgb(255, 255, 255));
  EXPECT_EQ(gfx_get_pixel(dc, 10, 10), gfx_rgb(255, 255, 255));
  gfx_delete_dc(dc);
}

TEST_F(GfxTest, BitmapsFromPngAndBmp) {
  // A 2 x 2 24-bit BMP, bottom-up: bottom row blue, green; top row red, white.
  std::vector<unsigned char> bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0,
                                    0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0};
  const unsigned char rows[] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  bmp.insert(bmp.end(), rows, rows + sizeof rows);
  std::string bmp_path = os("tile.bmp");
  std::ofstream(bmp_path, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  GfxBitmap bitmap = gfx_load_bitmap(bmp_path.c_str());
  ASSERT_NE(bitmap, 0);
  EXPECT_EQ(gfx_bitmap_size(bitmap).width, 2);
  GfxDc dc = gfx_create_memory_dc(2, 2);
  gfx_draw_bitmap(dc, bitmap, gfx_rect(0, 0, 2, 2));
  EXPECT_EQ(gfx_get_pixel(dc, 0, 0), gfx_rgb(255, 0, 0));
  EXPECT_EQ(gfx_get_pixel(dc, 1, 0), gfx_rgb(255, 255, 255));
  EXPECT_EQ(gfx_get_pixel(dc, 0, 1), gfx_rgb(0, 0, 255));
  EXPECT_EQ(gfx_get_pixel(dc, 1, 1), gfx_rgb(0, 255, 0));
  // Written as PNG and read back.
  std::string png_path = os("tile.png");
  ASSERT_TRUE(gfx_write_png(dc, png_path.c_str()));
  GfxBitmap png = gfx_load_bitmap(png_path.c_str());
  ASSERT_NE(png, 0);
  GfxDc big = gfx_create_memory_dc(20, 20);
  gfx_draw_bitmap(big, png, gfx_rect(0, 0, 20, 20));
  EXPECT_EQ(gfx_get_pixel(big, 2, 2), gfx_rgb(255, 0, 0));
  EXPECT_EQ(gfx_get_pixel(big, 17, 17), gfx_rgb(0, 255, 0));
  gfx_delete_dc(big);
  gfx_delete_bitmap(png);
  gfx_delete_bitmap(bitmap);
  gfx_delete_dc(dc);
}

TEST_F(GfxTest, DamagedBitmapFilesAreRefused) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  std::vector<unsigned char> header = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0, 1, 0, 0, 0, 1,
                                       0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0};
  std::vector<unsigned char> odd_bits = header;
  odd_bits[28] = 7;
  Case cases[] = {{"empty.bmp", {}}, {"short.bmp", {'B', 'M', 1, 2}}, {"truncated.bmp", header},
                  {"bits.bmp", odd_bits}, {"text.png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}}};
  for (const Case& c : cases) {
    std::string path = os(c.name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    EXPECT_EQ(gfx_load_bitmap(path.c_str()), 0) << c.name;
  }
  EXPECT_EQ(gfx_load_bitmap(os("missing.bmp").c_str()), 0);
}

TEST_F(GfxTest, PixelsContextWritesPng) {
  std::vector<std::uint32_t> pixels(40 * 30, 0);
  GfxDc dc = gfx_create_pixels_dc(pixels.data(), 40, 30, 160);
  ASSERT_NE(dc, 0);
  gfx_fill_rect(dc, gfx_rect(0, 0, 40, 30), gfx_rgb(0x12, 0x34, 0x56));
  gfx_delete_dc(dc);
  EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0x123456u);  // the top byte is unused
  std::string path = os("shot.png");
  ASSERT_TRUE(gfx_write_pixels_png(pixels.data(), 40, 30, 160, path.c_str()));
  std::ifstream in(path, std::ios::binary);
  char signature[4] = {};
  in.read(signature, 4);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  EXPECT_EQ(gfx_create_pixels_dc(pixels.data(), 40, 30, 100), 0);
}

// Filled rectangles are written straight into an image's pixels; cairo filling the same rectangle as a
// path must leave the very same bytes, through sub-contexts, clips, saved states and edges cut off.
TEST_F(GfxTest, FilledRectanglesLeaveTheBytesOfCairosOwnFill) {
  struct Case {
    std::int32_t x, y;  // the sub-context's origin (its clip: 70 x 50 from there)
    GfxRect clip;       // clipped further inside a saved state (empty: not)
    GfxRect fill;
  };
  const Case cases[] = {
      {0, 0, {0, 0, 0, 0}, {-5, -5, 200, 200}},     // the whole image and beyond
      {13, 7, {0, 0, 0, 0}, {3, 4, 9, 10}},         // a small one inside
      {13, 7, {5, 5, 30, 20}, {0, 0, 70, 50}},      // clipped within the clip
      {100, 60, {0, 0, 0, 0}, {-10, -10, 10, 10}},  // across the sub-context's corner
      {40, 40, {20, 0, 10, 50}, {0, 0, 70, 50}},    // a clip given right to left
      {40, 40, {20, 0, 20, 50}, {0, 0, 70, 50}},    // an empty clip: nothing
  };
  std::vector<std::uint32_t> direct(160 * 120, 0), cairo(160 * 120, 0);
  GfxDc a = gfx_create_pixels_dc(direct.data(), 160, 120, 640);
  GfxDc b = gfx_create_pixels_dc(cairo.data(), 160, 120, 640);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  std::int32_t n = 0;
  for (const Case& c : cases) {
    for (std::int32_t level : {0, 1, 127, 128, 254, 255}) {
      GfxColour colour = gfx_rgb(static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(255 - level),
                                 static_cast<std::uint8_t>((level * 7 + n) & 0xFF));
      GfxBrush brush = gfx_create_brush(colour);
      GfxDc sub_a = gfx_create_sub_dc(a, c.x, c.y, gfx_rect(c.x, c.y, c.x + 70, c.y + 50));
      GfxDc sub_b = gfx_create_sub_dc(b, c.x, c.y, gfx_rect(c.x, c.y, c.x + 70, c.y + 50));
      gfx_set_pen(sub_b, gfx_rgb(0, 0, 0), 0);  // a path filled by cairo, no outline
      gfx_save(sub_a);
      gfx_save(sub_b);
      if (!(c.clip.left == 0 && c.clip.right == 0)) {
        gfx_clip_rect(sub_a, c.clip);
        gfx_clip_rect(sub_b, c.clip);
      }
      gfx_fill_rect(sub_a, c.fill, colour);
      gfx_select_brush(sub_b, brush);
      gfx_rectangle(sub_b, c.fill);
      gfx_restore(sub_a);
      gfx_restore(sub_b);
      // After the restore the clip of the sub-context holds again.
      gfx_fill_rect(sub_a, gfx_rect(60, 40, 90, 70), colour ^ 0x00FF00u);
      GfxBrush other = gfx_create_brush(colour ^ 0x00FF00u);
      gfx_select_brush(sub_b, other);
      gfx_rectangle(sub_b, gfx_rect(60, 40, 90, 70));
      gfx_delete_dc(sub_a);
      gfx_delete_dc(sub_b);
      gfx_delete_brush(other);
      gfx_delete_brush(brush);
      ASSERT_EQ(direct, cairo) << "case " << n << ", level " << level;
    }
    ++n;
  }
  EXPECT_NE(direct[0], 0u);  // something was drawn
  gfx_delete_dc(a);
  gfx_delete_dc(b);
}

// Rectangles filled in one call leave the bytes of one call per rectangle, in order, within the clip.
TEST_F(GfxTest, RectanglesFilledTogetherAsOneByOne) {
  struct Case {
    std::int32_t x, y;  // the sub-context's origin (its clip: 70 x 50 from there)
    std::vector<GfxRect> rects;
  };
  const Case cases[] = {
      {0, 0, {{0, 0, 6, 6}, {64, 0, 70, 6}, {0, 44, 6, 50}, {64, 44, 70, 50}}},  // a face's corners
      {13, 7, {{-5, -5, 20, 20}, {10, 10, 30, 30}, {60, 40, 90, 70}}},          // overlapping, across the clip
      {40, 40, {{20, 0, 10, 50}, {5, 5, 5, 9}, {200, 200, 210, 210}}},          // right to left, empty, outside
      {100, 60, {{-10, -10, 10, 10}}},                                          // one, across the corner
  };
  std::vector<std::uint32_t> together(160 * 120, 0), apart(160 * 120, 0);
  GfxDc a = gfx_create_pixels_dc(together.data(), 160, 120, 640);
  GfxDc b = gfx_create_pixels_dc(apart.data(), 160, 120, 640);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  GfxBrush brush = gfx_create_brush(gfx_rgb(0x12, 0x80, 0xFE));
  std::int32_t n = 0;
  for (const Case& c : cases) {
    GfxDc sub_a = gfx_create_sub_dc(a, c.x, c.y, gfx_rect(c.x, c.y, c.x + 70, c.y + 50));
    GfxDc sub_b = gfx_create_sub_dc(b, c.x, c.y, gfx_rect(c.x, c.y, c.x + 70, c.y + 50));
    gfx_fill_rects_brush(sub_a, c.rects.data(), static_cast<std::int32_t>(c.rects.size()), brush);
    for (const GfxRect& rect : c.rects) gfx_fill_rect_brush(sub_b, rect, brush);
    gfx_delete_dc(sub_a);
    gfx_delete_dc(sub_b);
    ASSERT_EQ(together, apart) << "case " << n++;
  }
  EXPECT_NE(together[0], 0u);  // something was drawn
  gfx_fill_rects_brush(a, cases[0].rects.data(), 4, 0);  // no brush: nothing
  EXPECT_EQ(together, apart);
  gfx_delete_brush(brush);
  gfx_delete_dc(a);
  gfx_delete_dc(b);
}

TEST_F(GfxTest, PdfContextWritesPagesOfText) {
  std::string path = os("doc.pdf");
  GfxDc pdf = gfx_create_pdf_dc(path.c_str(), 595, 842);
  ASSERT_NE(pdf, 0);
  EXPECT_EQ(gfx_dc_size(pdf).width, 595);
  GfxFont font = gfx_create_font(gfx_font_spec(12, 0, 400, "Courier New"));
  gfx_select_font(pdf, font);
  gfx_text_out(pdf, 72, 72, "Ticket 1", 8);
  EXPECT_TRUE(gfx_pdf_next_page(pdf));
  gfx_text_out(pdf, 72, 72, "Ticket 2", 8);
  EXPECT_EQ(gfx_get_pixel(pdf, 0, 0), 0xFFFFFFFFu);
  gfx_delete_dc(pdf);
  gfx_delete_font(font);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_NE(bytes.find("/Count 2"), std::string::npos);
  EXPECT_NE(bytes.find("LiberationMono"), std::string::npos);
  EXPECT_EQ(gfx_create_pdf_dc(os("missing/doc.pdf").c_str(), 595, 842), 0);
  GfxDc image = gfx_create_memory_dc(4, 4);
  EXPECT_FALSE(gfx_pdf_next_page(image));
  gfx_delete_dc(image);
}

// A context moved by whole pixels draws round corners and text straight in the image's pixels; the
// picture must be the very one an unmoved context draws at the moved places, and what is drawn after
// must still land in the moved space.
TEST_F(GfxTest, MovedContextDrawsRoundCornersAndTextAsAnUnmovedOne) {
  struct Case {
    std::int32_t x, y;  // the sub-context's origin
    std::uint8_t back_mode;
    const char* text;
    std::int32_t width = 130, height = 70;  // the sub-context's clip from its origin
  };
  const std::string long_text(120, 'W');  // past the caption buffer on the stack
  const Case cases[] = {
      {0, 0, bk::transparent, "Agua"},
      {17, 9, bk::transparent, "Caf\xE9 con leche \x80"},
      {3, 41, bk::opaque, "Aceite de oliva"},
      {60, 30, bk::transparent, long_text.c_str()},
      {30, 20, bk::opaque, "Aceite de oliva", 60, 18},  // a clip cutting the round corners and the text
  };
  GfxFont font = gfx_create_font(gfx_font_spec(14, 7, 400, "Courier New"));
  ASSERT_NE(font, 0);
  GfxBrush brush = gfx_create_brush(gfx_rgb(0xE0, 0xFF, 0xE0));
  for (const Case& c : cases) {
    std::vector<std::uint32_t> moved(200 * 120, 0), plain(200 * 120, 0);
    GfxDc a = gfx_create_pixels_dc(moved.data(), 200, 120, 800);
    GfxDc b = gfx_create_pixels_dc(plain.data(), 200, 120, 800);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    GfxDc sub = gfx_create_sub_dc(a, c.x, c.y, gfx_rect(c.x, c.y, c.x + c.width, c.y + c.height));
    gfx_clip_rect(b, gfx_rect(c.x, c.y, c.x + c.width, c.y + c.height));
    auto draw = [&](GfxDc dc, std::int32_t dx, std::int32_t dy) {
      gfx_select_brush(dc, brush);
      gfx_set_pen(dc, gfx_rgb(0, 0, 0), 1);
      gfx_round_rect(dc, gfx_rect(dx + 2, dy + 3, dx + 120, dy + 40), 5, 5);
      gfx_select_font(dc, font);
      gfx_set_back_mode(dc, c.back_mode);
      gfx_set_back_colour(dc, gfx_rgb(0xFF, 0xE0, 0xE0));
      gfx_set_text_colour(dc, gfx_rgb(0x20, 0x20, 0x80));
      gfx_text_out(dc, dx + 5, dy + 12, c.text, static_cast<std::int32_t>(std::strlen(c.text)));
      // Drawn after: a round rectangle by cairo's own path and a line, in the same space.
      gfx_round_rect(dc, gfx_rect(dx + 10, dy + 45, dx + 60, dy + 65), 8, 4);
      gfx_line(dc, dx + 70, dy + 50, dx + 110, dy + 66);
    };
    draw(sub, 0, 0);
    draw(b, c.x, c.y);
    gfx_delete_dc(sub);
    gfx_delete_dc(a);
    gfx_delete_dc(b);
    ASSERT_EQ(moved, plain) << c.x << "," << c.y;
    // The text left its ink where it starts: pixels of neither the face nor the text's background.
    bool ink = false;
    for (std::int32_t y = c.y + 12; y < c.y + std::min(26, c.height); ++y)
      for (std::int32_t x = c.x + 5; x < c.x + std::min(40, c.width); ++x) {
        std::uint32_t p = moved[static_cast<std::size_t>(y * 200 + x)] & 0xFFFFFFu;
        if (p != 0xE0FFE0u && p != 0xFFE0E0u) ink = true;
      }
    EXPECT_TRUE(ink) << c.x << "," << c.y;
  }
  gfx_delete_brush(brush);
  gfx_delete_font(font);
}
