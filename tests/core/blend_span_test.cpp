/*
 * Checks the span functions against references that work one pixel at a time. DivideBy255 is
 * compared with plain division; the other tests fill source and target from a seeded generator,
 * build the expected span with BlendPixel, BlendPixelOpaque or a per-channel copy, then run
 * BlendSpan or CopyColourSpan and compare whole vectors. The expected pixels have to be worked out
 * before the call, because the span functions overwrite the target they start from.
 */
#include "render/blend_span.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/blend.h"

namespace tsw {
namespace {

TEST(DivideBy255, EqualsTruncatedDivisionForEverySixteenBitValue) {
  // The range includes the largest product of two channel bytes, 255 * 255 = 65025.
  for (unsigned x = 0; x < 65536; ++x) ASSERT_EQ(DivideBy255(x), x / 255) << x;
}

// Deterministic channel values over the whole range.
class Values {
 public:
  explicit Values(unsigned seed) : state_(seed) {}
  std::uint8_t next() {
    state_ = state_ * 1103515245u + 12345u;
    // Bits 16 to 23 are used because the lowest bits of such a generator repeat after short
    // cycles. The unsigned state simply wraps on overflow.
    return static_cast<std::uint8_t>(state_ >> 16);
  }

 private:
  unsigned state_;
};

enum class Alphas { Opaque, OneOffInEachFour, Any };

// Source alphas come in runs of four that are all 0, all 255 or anything;
// target alphas as the case asks.
std::vector<Pixel> Pixels(int n, Values& v, bool source, Alphas alphas) {
  std::vector<Pixel> out(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Pixel& p = out[static_cast<std::size_t>(i)];
    // Brace initialisers are evaluated left to right, so the four draws have a fixed order and a
    // seed gives the same pixels everywhere.
    p = Pixel{v.next(), v.next(), v.next(), v.next()};
    // Pixels 0-3 get alpha 0, 4-7 get 255, 8-11 keep the drawn value, and pixel 12 starts again at
    // 0.
    if (source && i / 4 % 3 == 0) p.a = 0;
    if (source && i / 4 % 3 == 1) p.a = 255;
    if (!source && alphas == Alphas::Opaque) p.a = 255;
    // The third pixel of each four gets 0, 100 or 200, never 255, so a group of four cannot pass
    // as opaque.
    if (!source && alphas == Alphas::OneOffInEachFour)
      p.a = i % 4 == 2 ? static_cast<std::uint8_t>(p.a % 3 * 100) : 255;
  }
  return out;
}

TEST(BlendSpan, GivesThePixelsOfTheBlendRule) {
  struct Case {
    const char* what;
    bool targetAlpha, sourceAlpha;
    Alphas targetAlphas;
  };
  const Case cases[] = {
      {"opaque target, source with alpha", true, true, Alphas::Opaque},
      {"opaque target, source without alpha", true, false, Alphas::Opaque},
      {"some target pixels not opaque", true, true, Alphas::OneOffInEachFour},
      {"translucent target, source without alpha", true, false, Alphas::Any},
      {"target without alpha keeps its alpha bytes", false, true, Alphas::Any},
      {"neither has alpha", false, false, Alphas::Any},
  };
  const RgbColor tints[] = {0, MakeRgb(255, 0, 5), MakeRgb(12, 200, 3, 0x41)};
  Values v(7);
  for (const Case& c : cases)
    for (const unsigned opacity : {0u, 1u, 77u, 254u, 255u})
      for (const RgbColor tint : tints)
        for (const int n : {0, 1, 3, 4, 5, 8, 11, 13, 16, 35}) {
          SCOPED_TRACE(std::string(c.what) + ", opacity " + std::to_string(opacity) + ", tint " + std::to_string(tint) +
                       ", " + std::to_string(n) + " pixels");
          const std::vector<Pixel> source = Pixels(n, v, true, Alphas::Any);
          std::vector<Pixel> target = Pixels(n, v, false, c.targetAlphas), expected = target;
          for (int i = 0; i < n; ++i) {
            const Pixel& p = source[static_cast<std::size_t>(i)];
            // The tint's alpha bits are ORed in before scaling: source alpha 0 with tint alpha
            // 0x41 at opacity 77 gives 77 * 65 / 255 = 19. Without source alpha the alpha byte is
            // ignored.
            const unsigned s = c.sourceAlpha ? opacity * (p.a | AlphaOf(tint)) / 255 : opacity;
            const auto r = static_cast<std::uint8_t>(p.r | RedOf(tint)),
                       g = static_cast<std::uint8_t>(p.g | GreenOf(tint)),
                       b = static_cast<std::uint8_t>(p.b | BlueOf(tint));
            if (c.targetAlpha)
              BlendPixel(expected[static_cast<std::size_t>(i)], r, g, b, s);
            else
              BlendPixelOpaque(expected[static_cast<std::size_t>(i)], r, g, b, s);
          }
          BlendSpan(target.data(), c.targetAlpha, source.data(), n, opacity, tint, c.sourceAlpha);
          ASSERT_EQ(target, expected);
        }
}

TEST(CopyColourSpan, CopiesColoursAndKeepsTheTargetAlpha) {
  Values v(11);
  for (const int n : {0, 1, 4, 7, 9, 35}) {
    const std::vector<Pixel> source = Pixels(n, v, false, Alphas::Any);
    std::vector<Pixel> target = Pixels(n, v, false, Alphas::Any);
    std::vector<Pixel> expected = target;
    for (std::size_t i = 0; i < expected.size(); ++i)
      expected[i] = Pixel{source[i].r, source[i].g, source[i].b, target[i].a};
    CopyColourSpan(target.data(), source.data(), n);
    EXPECT_EQ(target, expected) << n << " pixels";
  }
}

}  // namespace
}  // namespace tsw
