/*
 * Pins down the built-in font from its data up to its drawn pixels. The glyph table is checked
 * first, then the decoded strip artwork is measured against the table's positions and widths, and
 * finally text is drawn on a small canvas and compared with single glyphs, fixed coordinates or
 * the bare canvas. The drawing tests share Canvas and Draw, so a difference from Canvas() means
 * ink.
 */
#include <gtest/gtest.h>

#include <string>

#include "embedded_assets.h"
#include "image/codecs/image_decode.h"
#include "render/builtin_font.h"

namespace tsw {
namespace {

constexpr Pixel kFill{255, 246, 255, 255};
constexpr Pixel kOutline{5, 0, 5, 255};

// The default background equals neither the fill nor the outline colour, so ink can be told from
// canvas by comparing pixels.
Image Canvas(Pixel p = {40, 80, 120, 255}) {
  Image img(60, 19, 32);
  for (Pixel& q : img.pixels) q = p;
  return img;
}

// Returns the finished canvas and, when pen is given, stores the x position where the next glyph
// would start. Colour 0 leaves the artwork's own colours.
Image Draw(std::string_view text, int x, int y, int transparency = 0, RgbColor color = 0, int* pen = nullptr) {
  Image img = Canvas();
  DrawingContext dc(img);
  dc.setMode(DrawMode::Blend);
  const int end = DrawBuiltinText(dc, x, y, text, transparency, RedOf(color), GreenOf(color), BlueOf(color));
  if (pen) *pen = end;
  return img;
}

TEST(GlyphTable, RowsInTheirFixedOrder) {
  const auto& t = GlyphTable();
  struct Row {
    int index;
    char c;
    int stripX;
    int width;
  };
  // Small letters have rows of their own but share the capitals' cells: 'a' and 'A' both start at
  // strip column 0, 'z' and 'Z' at 200.
  const Row rows[] = {{0, ' ', 553, 3},   {1, 'A', 0, 7},    {9, 'I', 64, 5},    {26, 'Z', 200, 7},
                      {27, '0', 208, 6},  {28, '1', 216, 4}, {36, '9', 280, 6},  {37, '!', 288, 3},
                      {51, '\\', 400, 7}, {57, ';', 448, 2}, {60, '"', 472, 4},  {61, ',', 480, 5},
                      {69, '\xFF', 544, 6}, {70, 'a', 0, 7}, {95, 'z', 200, 7}};
  for (const Row& r : rows) {
    // The cast matters for '\xFF', which is negative where char is signed and would not equal 255.
    EXPECT_EQ(t[r.index].Character, static_cast<std::uint8_t>(r.c)) << "row " << r.index;
    EXPECT_EQ(t[r.index].StripX, r.stripX) << "row " << r.index;
    EXPECT_EQ(t[r.index].Width, r.width) << "row " << r.index;
  }
  // Codes without a row fall back to the last one, 'z', which is why they draw as a Z.
  EXPECT_EQ(&LookupGlyph(233), &t[95]);
  EXPECT_EQ(&LookupGlyph('\t'), &t[95]);
}

TEST(GlyphStrip, ArtworkKeepsTheMetrics) {
  const auto strip = DecodePng(assets::glyph_strip_png);
  ASSERT_TRUE(strip);
  ASSERT_EQ(strip->width, 573);
  ASSERT_EQ(strip->height, 13);
  ASSERT_EQ(strip->depth, 32);
  for (const Pixel& p : strip->pixels) {
    ASSERT_TRUE(p.a == 0 || p.a == 255);
    if (p.a == 255) {
      ASSERT_TRUE(p == kFill || p == kOutline || p == (Pixel{255, 255, 255, 255}) || p == (Pixel{0, 0, 0, 255}));
    }
  }
  // Letters and digits: ink exactly in columns 1..Width and rows 3..9 of the cell.
  for (int row = 1; row <= 36; ++row) {
    const GlyphEntry& g = GlyphTable()[static_cast<std::size_t>(row)];
    // The starting extremes lie outside the cell, so a glyph without ink fails the checks below.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 8; ++x)
        if (strip->at(g.StripX + x, y).a == 255) {
          minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    EXPECT_EQ(minX, 1) << g.Character;
    EXPECT_EQ(maxX, g.Width) << g.Character;
    EXPECT_EQ(minY, 3) << g.Character;
    EXPECT_EQ(maxY, 9) << g.Character;
  }
  for (int y = 0; y < 13; ++y)
    for (int x = 553; x < 573; ++x) ASSERT_EQ(strip->at(x, y).a, 0) << "space cell and unused columns are empty";
}

TEST(BuiltinText, CellsAdvanceByWidth) {
  int pen = 0;
  const Image ab = Draw("AB", 10, 0, 0, 0, &pen);
  // 10 plus two widths of 7.
  EXPECT_EQ(pen, 24);
  // Each glyph is its own cell drawn at the pen; compare with single glyphs.
  const Image a = Draw("A", 10, 0);
  const Image b = Draw("B", 17, 0);
  const Image background = Canvas();
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 60; ++x) {
      // The cells overlap at x = 17: A's ink ends there in its column 7, while B's cell starts
      // there with its empty column 0. B's pixel therefore counts only where it changed the
      // background.
      const Pixel& expected = b.at(x, y) != background.at(x, y) ? b.at(x, y) : a.at(x, y);
      ASSERT_EQ(ab.at(x, y), expected) << x << "," << y;
    }
  EXPECT_EQ(Draw("ab", 10, 0), ab);
}

TEST(BuiltinText, CapitalAOutlineAtFiveThree) {
  const Image img = Draw("A", 5, 3);
  int top = 99, left = 99;
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 60; ++x)
      if (img.at(x, y) == kOutline || img.at(x, y) == kFill) top = std::min(top, y), left = std::min(left, x);
  // The cell starts at (5, 3) and its ink at column 1, row 3, which gives (6, 6).
  EXPECT_EQ(top, 6);
  EXPECT_EQ(left, 6);
}

TEST(BuiltinText, PenAndPixelsForSpecialCases) {
  struct Case {
    std::string text;
    int advance;
    std::string sameAs;  // draws exactly like this text ("" = nothing drawn)
  };
  const Case cases[] = {
      {" ", 3, ""},
      {"", 0, ""},
      {"\xE9", 7, "Z"},
      {"\t", 7, "Z"},
      {"\xFF", 6, "\xFF"},
  };
  for (const Case& c : cases) {
    int pen = 0;
    const Image img = Draw(c.text, 4, 2, 0, 0, &pen);
    EXPECT_EQ(pen, 4 + c.advance) << int(static_cast<unsigned char>(c.text.empty() ? 0 : c.text[0]));
    EXPECT_EQ(img, c.sameAs.empty() ? Canvas() : Draw(c.sameAs, 4, 2));
  }
  // Code 255 is a solid block: its ink has no holes inside its bounding box.
  const Image block = Draw("\xFF", 0, 0);
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 8; ++x)
      if (block.at(x, y) != Canvas().at(x, y))
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  // Without this check a glyph that drew nothing would pass, since the loops below would have no
  // pixels to visit.
  ASSERT_LT(minX, maxX);
  for (int y = minY; y <= maxY; ++y)
    for (int x = minX; x <= maxX; ++x) EXPECT_NE(block.at(x, y), Canvas().at(x, y)) << x << "," << y;
}

TEST(BuiltinText, TintColoursTheOutlineAndTransparencyFades) {
  const Image red = Draw("H", 0, 0, 0, MakeRgb(255, 0, 0));
  bool sawOutline = false, sawFill = false;
  for (const Pixel& p : red.pixels) {
    // The expected colours are those of a bitwise OR with the tint: outline (5, 0, 5) with red 255
    // gives (255, 0, 5), while the fill's red is already 255 and stays as it was.
    sawOutline |= p == Pixel{255, 0, 5, 255};
    sawFill |= p == kFill;
    EXPECT_NE(p, kOutline);
  }
  EXPECT_TRUE(sawOutline);
  EXPECT_TRUE(sawFill);
  EXPECT_EQ(Draw("HELLO", 0, 0, 255), Canvas());
}

}  // namespace
}  // namespace tsw
