#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "text/font.h"
#include "render/drawing.h"

namespace tsw {
namespace {

Image Canvas(Pixel p) {
  Image img(120, 30, 32);
  for (Pixel& q : img.pixels) q = p;
  return img;
}

Image DrawWith(const Font& font, int x, int y, std::u32string_view text, RgbColor color, Pixel background) {
  Image img = Canvas(background);
  DrawingContext dc(img);
  dc.setMode(DrawMode::Blend);
  SetFont(dc, &font);
  DrawText(dc, x, y, text, color);
  return img;
}

TEST(SystemFont, PixelHeightFromPointsAndResolution) {
  const int cases[][3] = {{8, 96, 11}, {9, 96, 12}, {10, 96, 13}, {12, 96, 16}, {8, 72, 8}, {8, 120, 13}, {6, 96, 8}};
  for (const auto& c : cases) EXPECT_EQ(FontPixelHeight(c[0], c[1]), c[2]) << c[0] << "pt at " << c[1];
}

TEST(SystemFont, StylesPickMatchingFaces) {
  const auto regular = Font::Load({"DejaVu Sans", 10, 0, 96});
  const auto bold = Font::Load({"DejaVu Sans", 10, kFontStyleBold, 96});
  const auto boldItalic = Font::Load({"DejaVu Sans", 10, kFontStyleBold | kFontStyleItalic, 96});
  ASSERT_TRUE(regular && bold && boldItalic);
  EXPECT_NE(regular->file().find("DejaVuSans"), std::string::npos);
  EXPECT_NE(bold->file().find("Bold"), std::string::npos);
  EXPECT_NE(boldItalic->file().find("Oblique"), std::string::npos);
  EXPECT_EQ(regular->pixelHeight(), 13);
  // A face the system lacks is substituted rather than refused.
  EXPECT_TRUE(Font::Load({"No Such Face Anywhere", 9, 0, 96}));
}

// Font choosers tag a family that several foundries ship: "Family [foundry]".
// The tag only prefers that foundry; the family is what counts.
TEST(SystemFont, AFoundryTagStillFindsTheFamily) {
  const auto serif = Font::Load({"DejaVu Serif", 10, 0, 96});
  const auto mono = Font::Load({"DejaVu Sans Mono", 10, kFontStyleBold, 96});
  ASSERT_TRUE(serif && mono);
  ASSERT_NE(serif->file(), mono->file());
  const std::pair<const char*, const Font*> cases[] = {
      {"DejaVu Serif [PfEd]", serif.get()}, {"DejaVu Serif [No Such Foundry]", serif.get()},
      {"dejavu serif [pfed]", serif.get()}, {"DejaVu Sans Mono [PfEd]", mono.get()}};
  for (const auto& [family, expected] : cases) {
    const auto font = Font::Load({family, 10, expected->request().style, 96});
    ASSERT_TRUE(font) << family;
    EXPECT_EQ(font->file(), expected->file()) << family;
  }
}

TEST(SystemFont, TextSitsInItsCellAndMovesWithIt) {
  const auto font = Font::Load({"DejaVu Sans", 10, 0, 96});
  ASSERT_TRUE(font);
  const Pixel black{0, 0, 0, 255};
  const Image a = DrawWith(*font, 10, 2, U"Hg", MakeRgb(255, 255, 255, 255), black);
  // The ink lies inside the cell: right of x, below y, and within ascent + descent.
  int minX = 999, minY = 999, maxY = -1, brightest = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.at(x, y).r > 0) {
        minX = std::min(minX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        brightest = std::max<int>(brightest, a.at(x, y).r);
      }
  EXPECT_GE(minX, 10);
  EXPECT_GT(minY, 2);
  EXPECT_LT(maxY, 2 + 16);
  EXPECT_EQ(brightest, 255);  // full coverage at alpha 255 gives the colour itself
  // Same text one cell further right and down: the same pixels, shifted.
  const Image b = DrawWith(*font, 17, 5, U"Hg", MakeRgb(255, 255, 255, 255), black);
  for (int y = 0; y + 3 < a.height; ++y)
    for (int x = 0; x + 7 < a.width; ++x) ASSERT_EQ(a.at(x, y), b.at(x + 7, y + 3)) << x << "," << y;
  // Cut off at the left edge: what remains is the same.
  const Image cut = DrawWith(*font, -4, 2, U"Hg", MakeRgb(255, 255, 255, 255), black);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x + 14 < a.width; ++x) ASSERT_EQ(cut.at(x, y), a.at(x + 14, y));
}

TEST(SystemFont, AlphaScalesCoverageAndZeroDrawsNothing) {
  const auto font = Font::Load({"DejaVu Sans", 12, 0, 96});
  ASSERT_TRUE(font);
  const Pixel black{0, 0, 0, 255};
  const CoverageMask mask = font->rasterize(U"Wave", 3, 1, 120, 30);
  ASSERT_EQ(mask.width, 120);
  ASSERT_GT(*std::max_element(mask.values.begin(), mask.values.end()), 0);
  for (int alpha : {255, 128, 7}) {
    const Image img = DrawWith(*font, 3, 1, U"Wave", MakeRgb(255, 255, 255, alpha), black);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const int v = mask.row(y)[x];
        // White over black at s gives s; s = alpha * (3v / 765), truncated.
        const int s = static_cast<int>(static_cast<float>(alpha) * (static_cast<float>(3 * v) / 765.0f));
        ASSERT_EQ(img.at(x, y), (Pixel{std::uint8_t(s), std::uint8_t(s), std::uint8_t(s), 255})) << x << "," << y;
      }
  }
  EXPECT_EQ(DrawWith(*font, 3, 1, U"Wave", MakeRgb(255, 255, 255, 0), black), Canvas(black));
  EXPECT_EQ(DrawWith(*font, 3, 1, U"", MakeRgb(255, 255, 255, 255), black), Canvas(black));
}

}  // namespace
}  // namespace tsw
