#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>
#include <vector>

#include "base/text_encoding.h"
#include "text/font.h"
#include "render/animation_export.h"
#include "render/drawing.h"
#include "render/styled_text.h"

namespace tsw {
namespace {

constexpr int kW = 120, kH = 34;
const Pixel kBlack{0, 0, 0, 255};

Image Draw(const Font& font, int x, int y, std::u32string_view text, RgbColor color, const TextStyle& style) {
  Image img(kW, kH, 32);
  for (Pixel& p : img.pixels) p = kBlack;
  DrawingContext dc(img);
  dc.setMode(DrawMode::Blend);
  SetFont(dc, &font);
  DrawStyledText(dc, x, y, text, color, style);
  return img;
}

// White at coverage v over black, as the text blend gives it.
std::uint8_t WhiteOverBlack(int v) { return static_cast<std::uint8_t>(255.0f * (static_cast<float>(3 * v) / 765.0f)); }

int At(const CoverageMask& m, int x, int y) { return x < 0 || y < 0 || x >= m.width || y >= m.height ? 0 : m.row(y)[x]; }

// The ring worked out the long way: the largest coverage within the disc.
int Dilated(const CoverageMask& m, int x, int y, int width) {
  int best = 0;
  for (int dy = -width; dy <= width; ++dy)
    for (int dx = -width; dx <= width; ++dx)
      if (dx * dx + dy * dy <= width * width + width) best = std::max(best, At(m, x - dx, y - dy));
  return best;
}

TEST(TextStyle, TheOutlineIsTheCoverageDilatedByItsWidth) {
  struct Case {
    const char* family;
    std::u32string text;
    int width;
    bool crisp;
  };
  const Case cases[] = {{"DejaVu Sans", U"o", 1, false},   {"DejaVu Sans", U"Hg", 2, false},
                        {"DejaVu Sans", U"W.", 3, false},  {"DejaVu Sans Mono", U"ix", 1, true},
                        {"DejaVu Serif", U"Ąß", 2, true}, {"Unifont", U"AZ", 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " width " + std::to_string(c.width));
    const auto font = Font::Load({c.family, 12, 0, 96});
    ASSERT_TRUE(font);
    const CoverageMask glyphs = font->rasterize(c.text, 10, 4, kW, kH, c.crisp);
    TextStyle style;
    style.OutlineWidth = c.width;
    style.OutlineColor = MakeRgb(255, 255, 255);
    style.Crisp = c.crisp ? 1 : 0;
    // The fill is black on black, so only the outline shows where no glyph is.
    const Image img = Draw(*font, 10, 4, c.text, MakeRgb(0, 0, 0, 255), style);
    int ringPixels = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int ring = Dilated(glyphs, x, y, c.width);
        if (At(glyphs, x, y) != 0) continue;  // under the fill
        ringPixels += ring > 0;
        const std::uint8_t v = WhiteOverBlack(ring);
        ASSERT_EQ(img.at(x, y), (Pixel{v, v, v, 255})) << x << "," << y;
      }
    EXPECT_GT(ringPixels, 0);
    // The function the renderer uses agrees value for value.
    const CoverageMask ring = DilateCoverage(glyphs, c.width);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ASSERT_EQ(At(ring, x, y), Dilated(glyphs, x, y, c.width)) << x << "," << y;
  }
}

TEST(TextStyle, TheShadowSitsAtItsOffsetUnderTheText) {
  const auto font = Font::Load({"DejaVu Sans", 10, 0, 96});
  ASSERT_TRUE(font);
  const CoverageMask glyphs = font->rasterize(U"Shadow", 20, 8, kW, kH);
  const std::pair<int, int> offsets[] = {{1, 1}, {-2, 3}, {5, -5}, {-5, 5}, {0, 2}};
  for (const auto& [sx, sy] : offsets) {
    SCOPED_TRACE(std::to_string(sx) + "," + std::to_string(sy));
    TextStyle style;
    style.Shadow = 1;
    style.ShadowX = sx;
    style.ShadowY = sy;
    style.ShadowColor = MakeRgb(255, 255, 255);
    style.ShadowTransparency = 0;
    const Image img = Draw(*font, 20, 8, U"Shadow", MakeRgb(0, 0, 0, 255), style);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if (At(glyphs, x, y) != 0) continue;
        const std::uint8_t v = WhiteOverBlack(At(glyphs, x - sx, y - sy));
        ASSERT_EQ(img.at(x, y), (Pixel{v, v, v, 255})) << x << "," << y;
      }
  }
  // Its transparency and the layer's both thin it; fully transparent shows nothing.
  TextStyle faint;
  faint.Shadow = 1;
  faint.ShadowX = 3;
  faint.ShadowY = 0;
  faint.ShadowColor = MakeRgb(255, 255, 255);
  faint.ShadowTransparency = 255;
  EXPECT_EQ(Draw(*font, 20, 8, U"Shadow", MakeRgb(0, 0, 0, 255), faint), Draw(*font, 20, 8, U"Shadow", MakeRgb(0, 0, 0, 255), {}));
}

TEST(TextStyle, CrispGlyphsAreFullyCoveredOrEmpty) {
  for (const char* family : {"DejaVu Sans", "DejaVu Serif", "Unifont"}) {
    const auto font = Font::Load({family, 9, kFontStyleItalic, 96});
    ASSERT_TRUE(font) << family;
    const CoverageMask crisp = font->rasterize(U"Crisp ÅgŁ 日本", 2, 2, kW, kH, true);
    const CoverageMask smooth = font->rasterize(U"Crisp ÅgŁ 日本", 2, 2, kW, kH, false);
    EXPECT_TRUE(std::all_of(crisp.values.begin(), crisp.values.end(), [](std::uint8_t v) { return v == 0 || v == 255; }))
        << family;
    EXPECT_GT(std::count(crisp.values.begin(), crisp.values.end(), 255), 20) << family;
    if (std::string(family) != "Unifont") {
      EXPECT_TRUE(std::any_of(smooth.values.begin(), smooth.values.end(), [](std::uint8_t v) { return v > 0 && v < 255; }));
    }
  }
}

// Unifont's outlines are its 16-pixel bitmaps traced square by square; drawn
// crisp at 16 pixels they must give the bitmaps of the font's own bitmap
// edition, pixel for pixel.
TEST(TextStyle, APixelFontAtItsDesignSizeGivesItsBitmaps) {
  const auto font = Font::Load({"Unifont", 12, 0, 96});  // 12 pt at 96 dpi: 16 pixels
  ASSERT_TRUE(font);
  ASSERT_EQ(font->pixelHeight(), 16);
  ASSERT_NE(font->file().find("unifont.otf"), std::string::npos) << font->file();
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face pcf = nullptr;
  ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/X11/misc/unifont.pcf.gz", 0, &pcf), 0);
  for (char32_t c : std::u32string(U"AgŁ@日ñ#")) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    const CoverageMask drawn = font->rasterize(std::u32string(1, c), 8, 4, 40, 30, true);
    ASSERT_EQ(FT_Load_Char(pcf, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
    const FT_Bitmap& bm = pcf->glyph->bitmap;
    const int left = 8 + pcf->glyph->bitmap_left, top = 4 + font->ascent() - pcf->glyph->bitmap_top;
    int inked = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const int bx = x - left, by = y - top;
        const bool set = bx >= 0 && by >= 0 && bx < static_cast<int>(bm.width) && by < static_cast<int>(bm.rows) &&
                         (bm.buffer[by * bm.pitch + (bx >> 3)] & (0x80 >> (bx & 7)));
        inked += set;
        ASSERT_EQ(drawn.row(y)[x], set ? 255 : 0) << x << "," << y;
      }
    EXPECT_GT(inked, 0);
  }
  FT_Done_Face(pcf);
  FT_Done_FreeType(lib);
}

TEST(TextStyle, CharactersTheFontLacksComeFromItsFallback) {
  const auto font = Font::Load({"DejaVu Sans", 10, 0, 96});
  ASSERT_TRUE(font);
  const auto ink = [&](std::u32string_view text) { return font->rasterize(text, 0, 0, kW, kH).values; };
  // DejaVu Sans has no kanji: they come from another font, not as its
  // missing-glyph box, which a character no font has still gives.
  const auto kanji = ink(U"日本");
  const auto nowhere = ink(U"\U0010FFFD\U0010FFFD");
  EXPECT_GT(std::count_if(kanji.begin(), kanji.end(), [](std::uint8_t v) { return v > 0; }), 30);
  EXPECT_NE(kanji, nowhere);
  EXPECT_NE(ink(U"日"), ink(U"本"));
  // What the font has is its own: the Windows-1252 range draws as before.
  EXPECT_NE(ink(U"Łódź"), ink(U"?ód?"));
}

// An animated GIF keeps an outline's colour exact, as it keeps the text's.
TEST(TextStyle, AnOutlineKeepsItsOwnGifColour) {
  Project p;
  TextLayer system, builtin;
  system.UseCustomFont = 1;
  system.TextColor = 0x102030;
  system.Style.OutlineWidth = 1;
  system.Style.OutlineColor = 0x405060;
  builtin = system;
  builtin.UseInternalFont = 1;
  builtin.TextColor = 0x708090;
  builtin.Style.OutlineColor = 0xA0B0C0;  // the built-in font draws no outline
  p.TextLayers = {system, builtin};
  p.AddBorders = 0;
  EXPECT_EQ(ExactColors(p), (std::vector<RgbColor>{0x102030, 0x405060, 0x708090}));
}

}  // namespace
}  // namespace tsw
