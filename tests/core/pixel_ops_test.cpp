/*
 * Checks the pixel arithmetic and clipping of the drawing code against results worked out by hand.
 * The tests paint on images of a few pixels and compare exact values, so a change in rounding
 * shows up. Drawing goes through a DrawingContext: in its initial plain mode colour is overwritten
 * and the target's alpha stays, while blending has to be chosen with setMode before the call.
 * Keyed copies and mirrors need no context.
 */
#include <gtest/gtest.h>

#include "image/image.h"
#include "render/blend.h"
#include "render/drawing.h"

namespace tsw {
namespace {

// At 24 bits the alpha of p is ignored and 255 stored, so such an image is filled as opaque
// whatever the caller passes.
Image Solid(int w, int h, int depth, Pixel p) {
  Image img(w, h, depth);
  for (Pixel& q : img.pixels) q = depth == 24 ? Pixel{p.r, p.g, p.b, 255} : p;
  return img;
}

struct BlendCase {
  Pixel target;
  Pixel source;  // colour and source alpha in .a
  Pixel expected;
};

TEST(BlendRule, WorkedExamplesAndEdges) {
  // With source alpha s over target alpha a, the divisor is D = s * 255 + (255 - s) * a. A colour
  // is (cs * s * 255 + cd * a * (255 - s)) / D and the alpha is D / 255, both rounded down. Second
  // row: D = 100 * 255 + 155 * 100 = 41000, giving 6502500 / 41000 = 158 and 41000 / 255 = 160.
  const BlendCase cases[] = {
      {{100, 100, 100, 255}, {200, 200, 200, 128}, {150, 150, 150, 255}},  // opaque target
      {{0, 0, 0, 100}, {255, 255, 255, 100}, {158, 158, 158, 160}},        // translucent target
      {{12, 34, 56, 78}, {255, 0, 0, 0}, {12, 34, 56, 78}},                // source alpha 0: untouched
      {{12, 34, 56, 0}, {90, 80, 70, 60}, {90, 80, 70, 60}},               // transparent target: copy
      {{10, 20, 30, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}},       // opaque source replaces
  };
  for (const BlendCase& c : cases) {
    Pixel d = c.target;
    BlendPixel(d, c.source.r, c.source.g, c.source.b, c.source.a);
    EXPECT_EQ(d, c.expected) << "source alpha " << int(c.source.a) << " over alpha " << int(c.target.a);
  }
}

TEST(BlendRule, OpaqueTargetMatchesGeneralFormulaEverywhere) {
  // The shortcut for opaque targets must equal the general rule for every input.
  for (unsigned s = 1; s < 256; s += 7)
    for (unsigned cs = 0; cs < 256; cs += 5)
      for (unsigned cd = 0; cd < 256; cd += 3) {
        // The strides sample the ranges: cs and cd reach both 0 and 255, s runs 1, 8, 15 up to
        // 253. ASSERT stops at the first mismatch, which avoids thousands of repeated failures.
        Pixel d{static_cast<std::uint8_t>(cd), 0, 0, 255};
        BlendPixel(d, static_cast<std::uint8_t>(cs), 0, 0, s);
        const unsigned D = s * 255 + (255 - s) * 255;
        ASSERT_EQ(d.r, (cs * s * 255 + cd * 255 * (255 - s)) / D);
        ASSERT_EQ(d.a, 255);
      }
}

TEST(DrawingPrimitives, PlainModeKeepsTargetAlphaAndClips) {
  Image target = Solid(4, 3, 32, {0, 0, 0, 7});
  DrawingContext dc(target);
  // The box spans x -2 to 1 and y 1 to 10, of which x 0 to 1 and y 1 to 2 lie on the target. The
  // fill colour's own alpha of 200 is not stored.
  FillBox(dc, -2, 1, 4, 10, MakeRgb(1, 2, 3, 200));
  EXPECT_EQ(target.at(0, 0), (Pixel{0, 0, 0, 7}));
  EXPECT_EQ(target.at(1, 2), (Pixel{1, 2, 3, 7}));
  EXPECT_EQ(target.at(2, 2), (Pixel{0, 0, 0, 7}));
  DrawLine(dc, 3, -5, 1, 100, MakeRgb(9, 9, 9));
  for (int y = 0; y < 3; ++y) EXPECT_EQ(target.at(3, y), (Pixel{9, 9, 9, 7}));
  const Image src = Solid(3, 3, 32, {50, 60, 70, 0});
  // Only the first two pixels of the source's top row land on the 4 x 3 target.
  DrawImage(dc, src, 2, 2);  // plain copy ignores the source alpha too
  EXPECT_EQ(target.at(2, 2), (Pixel{50, 60, 70, 7}));
  EXPECT_EQ(target.at(3, 2), (Pixel{50, 60, 70, 7}));
}

TEST(DrawingPrimitives, ImageAlphaScalesSourceAlphaAndTreats24BitAsOpaque) {
  Image target = Solid(2, 1, 32, {0, 0, 0, 255});
  DrawingContext dc(target);
  dc.setMode(DrawMode::Blend);
  Image src32 = Solid(1, 1, 32, {255, 255, 255, 200});
  DrawImageAlpha(dc, src32, 0, 0, 128);  // s = 128 * 200 / 255 = 100
  EXPECT_EQ(target.at(0, 0).r, 255 * 100 / 255);
  const Image src24 = Solid(1, 1, 24, {255, 255, 255, 255});
  // A 24-bit source counts as alpha 255, so s = 51 and white over black gives 255 * 51 / 255 = 51.
  DrawImageAlpha(dc, src24, 1, 0, 51);
  EXPECT_EQ(target.at(1, 0), (Pixel{51, 51, 51, 255}));
  DrawImageAlpha(dc, src24, 100, 100, 255);  // entirely off the target
  DrawImageAlpha(dc, src24, -1, 0, 255);
  EXPECT_EQ(target.at(1, 0), (Pixel{51, 51, 51, 255}));
}

TEST(DrawTinted, OrTintThenOpacity) {
  struct Case {
    Pixel source;
    RgbColor tint;
    int transparency;
    Pixel expected;  // over an opaque (10, 20, 30)
  };
  // The tint is ORed into each source channel, then the result is blended with opacity 255 -
  // transparency. Fifth row: 0x33 | 0x44 = 0x77. Last row: opacity 100 gives red (25500 + 1550) /
  // 255 = 106.
  const Case cases[] = {
      {{0, 0, 0, 255}, MakeRgb(255, 0, 0), 0, {255, 0, 0, 255}},          // black takes the tint
      {{255, 255, 255, 255}, MakeRgb(12, 200, 7), 0, {255, 255, 255, 255}},  // white stays white
      {{0, 0, 0, 0}, MakeRgb(255, 0, 0), 0, {10, 20, 30, 255}},           // alpha 0 changes nothing
      {{0, 0, 0, 255}, MakeRgb(255, 0, 0), 255, {10, 20, 30, 255}},       // transparency 255: nothing
      {{0x0F, 0xF0, 0x33, 255}, MakeRgb(0xF0, 0x0F, 0x44), 0, {0xFF, 0xFF, 0x77, 255}},
      {{0, 0, 0, 255}, MakeRgb(255, 255, 255), 155, {(255 * 100 + 10 * 155) / 255, (255 * 100 + 20 * 155) / 255,
                                                     (255 * 100 + 30 * 155) / 255, 255}},
  };
  for (const Case& c : cases) {
    Image target = Solid(1, 1, 32, {10, 20, 30, 255});
    const Image src = Solid(1, 1, 32, c.source);
    DrawingContext dc(target);
    dc.setMode(DrawMode::Blend);
    DrawTinted(dc, src, 0, 0, c.tint, c.transparency);
    EXPECT_EQ(target.at(0, 0), c.expected) << "tint " << c.tint << " transparency " << c.transparency;
    EXPECT_EQ(src.at(0, 0), c.source) << "the source must not change";
  }
}

TEST(ColorKeyedCopy, KeysExactlyTheKeyColour) {
  Image src24(4, 1, 24);
  src24.at(0, 0) = {0, 255, 0, 255};
  // One step of blue away from the key: the match has no tolerance.
  src24.at(1, 0) = {0, 255, 1, 255};
  src24.at(2, 0) = {255, 0, 0, 255};
  src24.at(3, 0) = {0, 0, 255, 255};
  const Image green = MakeColorKeyedCopy(src24, MakeRgb(0, 255, 0));
  EXPECT_EQ(green.depth, 32);
  EXPECT_EQ(green.at(0, 0), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(green.at(1, 0), (Pixel{0, 255, 1, 255}));
  const Image red = MakeColorKeyedCopy(src24, MakeRgb(255, 0, 0));  // red and blue swapped must not match
  EXPECT_EQ(red.at(2, 0), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(red.at(3, 0), (Pixel{0, 0, 255, 255}));

  Image src32(2, 1, 32);
  src32.at(0, 0) = {0, 255, 0, 17};   // matches despite its alpha
  src32.at(1, 0) = {1, 255, 0, 17};   // keeps its own alpha
  const Image keyed = MakeColorKeyedCopy(src32, MakeRgb(0, 255, 0));
  EXPECT_EQ(keyed.at(0, 0), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(keyed.at(1, 0), (Pixel{1, 255, 0, 17}));
  EXPECT_TRUE(MakeColorKeyedCopy(Image(), 0).empty());
}

TEST(Mirroring, ExactMirrorsAndTwiceIsIdentity) {
  Image img(3, 2, 32);
  // All six pixels differ, alpha included, so a misplaced pixel or an alpha left behind shows.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) img.at(x, y) = Pixel{std::uint8_t(x), std::uint8_t(y), 0, std::uint8_t(10 * x + y)};
  const Image original = img;
  ASSERT_TRUE(MirrorLeftRight(img));
  EXPECT_EQ(img.at(0, 1), original.at(2, 1));
  // The middle column of an odd width stays where it is.
  EXPECT_EQ(img.at(1, 0), original.at(1, 0));
  ASSERT_TRUE(MirrorLeftRight(img));
  EXPECT_EQ(img, original);
  ASSERT_TRUE(MirrorTopBottom(img));
  EXPECT_EQ(img.at(2, 0), original.at(2, 1));
  ASSERT_TRUE(MirrorTopBottom(img));
  EXPECT_EQ(img, original);
  Image none;
  EXPECT_FALSE(MirrorLeftRight(none));
  EXPECT_FALSE(MirrorTopBottom(none));
}

}  // namespace
}  // namespace tsw
