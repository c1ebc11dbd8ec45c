#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/drawing.h"
#include "render/styled_text.h"
#include "text/font.h"
#include "text/font_face.h"
#include "text/text_runs.h"

namespace tsw {
namespace {

std::unique_ptr<Font> Sans(int points = 12, int style = 0) { return Font::Load({"DejaVu Sans", points, style, 96}); }

std::string FamilyOf(const Font::PlacedGlyph& g) { return g.face->face->family_name; }

// The glyph a face gives a character alone, unshaped.
unsigned GlyphOf(const Font::PlacedGlyph& g, char32_t c) { return FT_Get_Char_Index(g.face->face, c); }

std::vector<std::size_t> Clusters(const std::vector<Font::PlacedGlyph>& glyphs) {
  std::vector<std::size_t> out;
  for (const auto& g : glyphs) out.push_back(g.cluster);
  return out;
}

struct ShapingCase {
  const char* name;
  std::u32string text;
  std::vector<std::size_t> clusters;  // visual order, left to right
  std::vector<const char*> families;  // of each glyph
};

TEST(TextShaping, OrdersClustersAndChoosesAFontForEach) {
  const ShapingCase cases[] = {
      // Right to left; lam-alef is one glyph.
      {"Arabic", U"سلام", {3, 1, 0}, {"DejaVu Sans", "DejaVu Sans", "DejaVu Sans"}},
      // Digits keep their order inside right-to-left text.
      {"Hebrew with digits", U"שלום 123", {5, 6, 7, 4, 3, 2, 1, 0}, {}},
      {"Latin then Hebrew", U"Al שב", {0, 1, 2, 4, 3}, {}},
      {"Combining mark", U"e\u0301x", {0, 2}, {"DejaVu Sans", "DejaVu Sans"}},
      {"Devanagari conjunct", U"नमस्ते", {}, {"Lohit Devanagari"}},
      {"Thai", U"สวัสดี", {}, {"Garuda"}},
      {"Han and kana", U"日本語かな", {0, 1, 2, 3, 4}, {"Noto Sans CJK JP"}},
      {"Hangul", U"한국", {0, 1}, {"Noto Sans CJK KR"}},
      {"Skin tone", U"👍🏽", {0}, {"Noto Color Emoji"}},
      {"ZWJ family", U"👨\u200D👩\u200D👧", {0}, {"Noto Color Emoji"}},
      {"Flag", U"🇯🇵", {0}, {"Noto Color Emoji"}},
      {"Latin with emoji", U"Hi 😀", {0, 1, 2, 3}, {"DejaVu Sans", "DejaVu Sans", "DejaVu Sans", "Noto Color Emoji"}},
  };
  const auto font = Sans();
  ASSERT_TRUE(font);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto glyphs = font->layout(c.text, false);
    ASSERT_FALSE(glyphs.empty());
    if (!c.clusters.empty()) {
      EXPECT_EQ(Clusters(glyphs), c.clusters);
    }
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const char* family = c.families.empty() ? nullptr : c.families[std::min(i, c.families.size() - 1)];
      if (family != nullptr) {
        EXPECT_EQ(FamilyOf(glyphs[i]), family) << "glyph " << i;
      }
      EXPECT_NE(glyphs[i].index, 0u) << "glyph " << i << " is missing";
    }
    // Glyphs never run backwards, nor overlap where one cluster follows another.
    for (std::size_t i = 1; i < glyphs.size(); ++i) EXPECT_GE(glyphs[i].x, glyphs[i - 1].x) << "glyph " << i;
  }
}

TEST(TextShaping, JoinsArabicLettersAndMirrorsBrackets) {
  const auto font = Sans();
  ASSERT_TRUE(font);
  // Each letter of a word takes its joined form, not the one it has alone.
  const auto word = font->layout(U"مرحبا", false);
  ASSERT_EQ(word.size(), 5u);
  const auto alone = [&](char32_t c) { return GlyphOf(word[0], c); };
  EXPECT_NE(word.back().index, alone(U'م')) << "the first letter (drawn rightmost) joins the next";
  const auto beh = std::find_if(word.begin(), word.end(), [](const auto& g) { return g.cluster == 3; });
  ASSERT_NE(beh, word.end());
  EXPECT_NE(beh->index, alone(U'ب')) << "a middle letter joins on both sides";
  // Lam followed by alef becomes one ligature.
  EXPECT_EQ(font->layout(U"لا", false).size(), 1u);
  // A bracket in right-to-left text is drawn mirrored: the closing one, on
  // the left, looks like an opening one.
  const auto bracketed = font->layout(U"(שלום)", false);
  ASSERT_EQ(bracketed.size(), 6u);
  EXPECT_EQ(bracketed.front().cluster, 5u);
  EXPECT_EQ(bracketed.front().index, GlyphOf(bracketed.front(), U'('));
  EXPECT_EQ(bracketed.back().index, GlyphOf(bracketed.back(), U')'));
}

// A canvas filled with `background`, drawn on with `font` selected, blending.
template <typename Draw>
Image DrawnOn(Pixel background, const Font& font, Draw draw, int width = 40, int height = 30) {
  Image img(width, height, 32);
  std::fill(img.pixels.begin(), img.pixels.end(), background);
  DrawingContext dc(img);
  dc.setMode(DrawMode::Blend);
  SetFont(dc, &font);
  draw(dc);
  return img;
}

Image Drawn(const Font& font, std::u32string_view text, bool crisp = false) {
  return DrawnOn(
      Pixel{0, 0, 0, 0}, font, [&](DrawingContext& dc) { DrawText(dc, 3, 2, text, 0xFF204080u, crisp); }, 160, 30);
}

bool SamePixels(const Image& a, const Image& b) {
  return std::equal(a.pixels.begin(), a.pixels.end(), b.pixels.begin(), b.pixels.end(),
                    [](const Pixel& p, const Pixel& q) { return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a; });
}

// Shaping sets plain Latin, Greek and Cyrillic exactly as drawing glyph after
// glyph does: a word joiner (invisible) in front sends the line through the
// shaper, and every pixel stays.
TEST(TextShaping, PlainAlphabetsKeepEveryPixelWhenShaped) {
  const char32_t* lines[] = {U"Sunset Riders ™ 2026", U"AVAWAY fi fl office Tj", U"Łódź Ærøskøbing €5",
                             U"Ελληνικά λέξη", U"Привет, мир!", U"[x] {y} (z) «q» — ok"};
  for (const int style : {0, kFontStyleBold | kFontStyleItalic}) {
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "Liberation Sans"}) {
      const auto font = Font::Load({family, 11, style, 96});
      ASSERT_TRUE(font) << family;
      for (const char32_t* line : lines)
        for (const bool crisp : {false, true}) {
          SCOPED_TRACE(std::string(family) + (crisp ? " crisp" : " smooth"));
          const std::u32string shaped = std::u32string(U"\u2060") + line;
          ASSERT_FALSE(NeedsShaping(line));
          ASSERT_TRUE(NeedsShaping(shaped));
          EXPECT_TRUE(SamePixels(Drawn(*font, line, crisp), Drawn(*font, shaped, crisp)));
          EXPECT_EQ(font->advance(line, crisp), font->advance(shaped, crisp));
        }
    }
  }
}

TEST(TextShaping, CombiningMarksLookLikePrecomposedLetters) {
  const auto font = Sans(11);
  ASSERT_TRUE(font);
  const std::pair<const char32_t*, const char32_t*> pairs[] = {
      {U"Cafe\u0301", U"Café"}, {U"A\u030Angstro\u0308m", U"Ångström"}, {U"n\u0303o", U"ño"}};
  for (const auto& [decomposed, precomposed] : pairs)
    for (const bool crisp : {false, true})
      EXPECT_TRUE(SamePixels(Drawn(*font, decomposed, crisp), Drawn(*font, precomposed, crisp)));
}

// Colour emoji keep their colours, scaled to the text's size, at the layer's
// opacity; an outline follows their shape.
TEST(TextShaping, ColourEmojiKeepTheirColours) {
  const auto font = Sans(12);
  ASSERT_TRUE(font);
  const CoverageMask mask = font->rasterize(U"😀", 8, 2, 40, 30);
  ASSERT_FALSE(mask.colors.empty());
  const int height = mask.bottom - mask.top, width = mask.right - mask.left;
  EXPECT_GE(height, font->pixelHeight() - 2);
  EXPECT_LE(height, font->pixelHeight() + 4);
  EXPECT_LE(width, font->pixelHeight() + 6);
  int yellow = 0;
  for (std::size_t i = 0; i < mask.values.size(); ++i)
    if (mask.values[i] == 255 && mask.colors[i].a == 255 && mask.colors[i].r > 200 && mask.colors[i].g > 150 &&
        mask.colors[i].b < 120)
      ++yellow;
  EXPECT_GT(yellow, 10);

  // Drawn half transparent, the face's yellow is still yellow, at half alpha.
  const Image img = DrawnOn(Pixel{0, 0, 0, 0}, *font, [](DrawingContext& dc) { DrawText(dc, 2, 2, U"😀", 0x80FFFFFFu); });
  int halfYellow = 0;
  for (const Pixel& p : img.pixels)
    if (p.a >= 120 && p.a <= 136 && p.r > 200 && p.g > 150 && p.b < 120) ++halfYellow;
  EXPECT_GT(halfYellow, 10);

  // A black outline rings the emoji: outside its ink, inside the ring.
  TextStyle style;
  style.OutlineWidth = 1;
  const Image outlined = DrawnOn(Pixel{255, 255, 255, 255}, *font, [&](DrawingContext& dc) {
    DrawStyledText(dc, 8, 2, U"😀", 0xFF000000u, style);
  });
  const int mid = (mask.top + mask.bottom) / 2;
  int inkLeft = 0;
  while (inkLeft < mask.width && mask.row(mid)[inkLeft] < 128) ++inkLeft;
  ASSERT_GT(inkLeft, 3);
  EXPECT_LT(outlined.pixels[static_cast<std::size_t>(mid) * 40 + inkLeft - 1].r, 128);
  EXPECT_EQ(outlined.pixels[static_cast<std::size_t>(mid) * 40 + inkLeft - 3].r, 255);
}

TEST(TextShaping, ClustersKeepMarksJoinersAndFlagsWhole) {
  const std::pair<std::u32string, std::vector<std::size_t>> cases[] = {
      {U"ab", {0, 1}},
      {U"e\u0301\u0302x", {0, 3}},
      {U"👨\u200D👩\u200D👧!", {0, 5}},
      {U"🇯🇵🇫🇷", {0, 2}},
      {U"👍🏽a", {0, 2}},
      {U"\u1100\u1161\u11A8가", {0, 3}},
      {U"\r\n\u0301", {0, 2}},
  };
  for (const auto& [text, starts] : cases) EXPECT_EQ(ClusterStarts(text), starts);
}

// Hostile lines finish and draw within the window.
TEST(TextShaping, HostileLinesStayBounded) {
  const auto font = Sans(11);
  ASSERT_TRUE(font);
  std::u32string marks = U"a";
  marks.append(10000, U'\u0301');
  std::u32string mixed;
  for (int i = 0; i < 5000; ++i) mixed += (i % 2) ? U'ש' : U'a';
  std::u32string longLine(64 * 1024, U'ب');
  for (const std::u32string* text : {&marks, &mixed, &longLine}) {
    const CoverageMask mask = font->rasterize(*text, 0, 0, 350, 19);
    EXPECT_EQ(mask.values.size(), 350u * 19u);
  }
}

}  // namespace
}  // namespace tsw
