/*
 * Checks gradients and smooth resizing pixel by pixel, mostly against values that can be worked
 * out by hand. ResizeSmooth changes the picture it is given, so a test that needs the original
 * copies it first. The expected pixels depend on depth: 32-bit rows follow a Mitchell filter,
 * 24-bit rows plain area averaging. The last test has no fixed values and takes ResizeSmooth's
 * whole result as the reference for ResizeSmoothBlock.
 */
#include <gtest/gtest.h>

#include <array>

#include "render/drawing.h"
#include "render/gradient.h"
#include "render/resize.h"

namespace tsw {
namespace {

TEST(Gradient, NineteenHorizontalLinesFromBlackToFullRed) {
  const Image g = MakeGradientImage(350, 19, MakeRgb(0, 0, 0), MakeRgb(255, 0, 0), 1);
  ASSERT_EQ(g.depth, 24);
  const int expected[] = {0, 13, 27, 40, 54, 67, 81, 94, 107, 121, 134, 148, 161, 174, 188, 201, 215, 228, 242};
  for (int y = 0; y < 19; ++y) {
    EXPECT_EQ(g.at(0, y).r, expected[y]) << "line " << y;
    EXPECT_EQ(g.at(349, y).r, expected[y]) << "line " << y;
  }
}

TEST(Gradient, TiesRoundToEvenAcrossColumns) {
  // From 0 to 1 over 350 columns: column 175 lands exactly on 0.5 and stays 0.
  const Image g = MakeGradientImage(350, 19, MakeRgb(0, 0, 0), MakeRgb(0, 1, 0), 0);
  for (int x = 0; x < 350; ++x) ASSERT_EQ(g.at(x, 7).g, x < 176 ? 0 : 1) << "column " << x;
}

TEST(Gradient, NewProjectColoursAndUniformWhenEqual) {
  const Image g = MakeGradientImage(350, 19, MakeRgb(0, 140, 0), MakeRgb(200, 250, 20), 0);
  EXPECT_EQ(g.at(0, 0), (Pixel{0, 140, 0, 255}));
  // Column 349 is 349/350 of the way: red 199.43 gives 199, green 249.69 gives 250, blue 19.94
  // gives 20.
  EXPECT_EQ(g.at(349, 18), (Pixel{199, 250, 20, 255}));
  const Image flat = MakeGradientImage(350, 19, MakeRgb(17, 99, 201), MakeRgb(17, 99, 201), 1);
  for (const Pixel& p : flat.pixels) ASSERT_EQ(p, (Pixel{17, 99, 201, 255}));
}

Image Row(int depth, std::initializer_list<Pixel> px) {
  Image img(static_cast<int>(px.size()), 1, depth);
  int x = 0;
  for (const Pixel& p : px) img.at(x++, 0) = p;
  return img;
}

TEST(ResizeSmooth, MitchellEnlargementOfAnEdge) {
  // Worked by hand: centres -0.25, 0.25, 0.75, 1.25 with the B = C = 1/3
  // weights normalised over the two taps that exist.
  Image img = Row(32, {{0, 0, 0, 255}, {255, 255, 255, 255}});
  ResizeSmooth(img, 4, 1);
  ASSERT_EQ(img.width, 4);
  ASSERT_EQ(img.height, 1);
  // At centre 0.25 the weights 0.782 and 0.256 normalise to 0.753 and 0.247, and 0.247 * 255 gives
  // 63. At the outer centres the far tap weighs slightly less than zero, so the sums, about -8 and
  // 263, must be clamped to 0 and 255.
  const int expected[] = {0, 63, 192, 255};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(img.at(x, 0).r, expected[x]) << "x " << x;
    EXPECT_EQ(img.at(x, 0).a, 255);
  }
}

TEST(ResizeSmooth, UniformImagesStayUniformPerChannel) {
  for (auto [w, h] : {std::pair{30, 45}, std::pair{3, 2}, std::pair{20, 1}, std::pair{7, 7}}) {
    Image img(10, 15, 32);
    // Four different values, so mixed-up channels or colours scaled by alpha would show.
    for (Pixel& p : img.pixels) p = {11, 222, 33, 77};
    ResizeSmooth(img, w, h);
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    for (const Pixel& p : img.pixels) ASSERT_EQ(p, (Pixel{11, 222, 33, 77})) << w << "x" << h;
  }
}

TEST(ResizeSmooth, AreaAveragingFor24Bit) {
  Image down = Row(24, {{0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}});
  ResizeSmooth(down, 2, 1);
  EXPECT_EQ(down.depth, 24);
  EXPECT_EQ(down.at(0, 0).r, 0);
  EXPECT_EQ(down.at(1, 0).r, 255);
  Image up = Row(24, {{0, 0, 0, 255}, {255, 255, 255, 255}});
  ResizeSmooth(up, 3, 1);
  EXPECT_EQ(up.at(0, 0).r, 0);
  EXPECT_EQ(up.at(1, 0).r, 128);  // half of each source pixel: 127.5 rounds up
  EXPECT_EQ(up.at(2, 0).r, 255);
}

TEST(ResizeSmooth, ZeroSizeLeavesAnImageThatDrawsNothing) {
  Image img(10, 10, 32);
  ResizeSmooth(img, 0, 5);
  EXPECT_TRUE(img.empty());
  Image target(4, 4, 32);
  // A non-zero fill, so that even writing transparent black would be noticed.
  for (Pixel& p : target.pixels) p = {1, 2, 3, 255};
  const Image before = target;
  DrawingContext dc(target);
  dc.setMode(DrawMode::Blend);
  DrawImageAlpha(dc, img, 0, 0, 255);
  EXPECT_EQ(target, before);
}

TEST(ResizeSmooth, SameSizeIsUntouched) {
  Image img = Row(32, {{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}});
  const Image before = img;
  // Filtering at the same size would not be neutral: Mitchell weights 8/9 at the centre and 1/18
  // at distance 1 would turn the middle 255 into 227.
  ResizeSmooth(img, 3, 1);
  EXPECT_EQ(img, before);
}

// Any block of a resized picture, made from just the source pixels it needs,
// is the same block of the whole resize: for both depths, enlarging and
// shrinking, either pass first, and through mirrors and a key.
TEST(ResizeSmooth, ABlockIsThatBlockOfTheWhole) {
  struct Case {
    int depth, w, h, newW, newH;
  };
  const Case cases[] = {{32, 37, 11, 55, 17}, {24, 37, 11, 55, 17}, {32, 40, 30, 13, 7}, {24, 40, 30, 13, 7},
                        {32, 9, 40, 31, 12},  {24, 9, 40, 31, 12},  {32, 50, 3, 50, 9},  {24, 61, 23, 5, 60}};
  unsigned seed = 12345;
  // The fixed seed and unsigned wrap-around give the same pictures on every run.
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
  for (const Case& c : cases) {
    Image picture(c.w, c.h, c.depth);
    for (Pixel& p : picture.pixels) {
      p = Pixel{std::uint8_t(next()), std::uint8_t(next() & 0xF0), std::uint8_t(next()), std::uint8_t(next())};
      if (c.depth == 24) p.a = 255;
    }
    for (int variant = 0; variant < 3; ++variant) {
      ImageView view{&picture, variant > 0, variant == 2, std::nullopt};
      // The key is a colour taken from the picture, so at least one pixel matches it. Every case
      // is at least 9 x 3, so (3, 1) exists.
      if (variant == 2) view.key = MakeRgb(picture.at(3, 1).r, picture.at(3, 1).g, picture.at(3, 1).b);
      Image whole = view.copy(0, 0, c.w, c.h);
      ResizeSmooth(whole, c.newW, c.newH);
      // The whole picture, an inner block, the bottom right corner and a full-height column. New
      // sizes must be at least 4 x 6 for the inner block to fit; the smallest here are 5 and 7.
      for (const auto& [x, y, w, h] : {std::array{0, 0, c.newW, c.newH}, std::array{1, 2, 3, 4},
                                       std::array{c.newW - 2, c.newH - 3, 2, 3}, std::array{c.newW / 2, 0, 1, c.newH}}) {
        const Image block = ResizeSmoothBlock(view, c.newW, c.newH, x, y, w, h);
        ASSERT_EQ(block.width, w);
        ASSERT_EQ(block.depth, whole.depth);
        for (int row = 0; row < h; ++row)
          for (int col = 0; col < w; ++col)
            ASSERT_EQ(block.at(col, row), whole.at(x + col, y + row))
                << c.depth << "-bit " << c.w << "x" << c.h << " to " << c.newW << "x" << c.newH << " variant "
                << variant << " at " << x + col << "," << y + row;
      }
    }
  }
}

}  // namespace
}  // namespace tsw
