// The renderer takes shortcuts: the gradient painted straight into the bar,
// glyphs blended straight from the strip. Each must leave the pixels of the
// long way round, on every kind of target and at every edge.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "embedded_assets.h"
#include "image/codecs/image_decode.h"
#include "render/builtin_font.h"
#include "render/drawing.h"
#include "render/gradient.h"

namespace tsw {
namespace {

enum class Canvas { Opaque, Transparent, Mixed };

Image MakeCanvas(int w, int h, Canvas kind) {
  Image img(w, h, 32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Mixed gives the four alphas 0, 85, 170 and 255 in turn: at x = 1, y = 0 it is 5 % 4 * 85 =
      // 85. The colours wrap at 256 through the casts, so x = 100 gives a first channel of 300 -
      // 256 = 44.
      const auto alpha = kind == Canvas::Opaque ? 255 : kind == Canvas::Transparent ? 0 : (x * 5 + y * 3) % 4 * 85;
      img.at(x, y) = Pixel{std::uint8_t(x * 3), std::uint8_t(y * 11), std::uint8_t(x + y), std::uint8_t(alpha)};
    }
  return img;
}

TEST(PaintGradient, LeavesWhatAWhiteFillAndTheGradientImageLeave) {
  const RgbColor first = MakeRgb(250, 3, 90), second = MakeRgb(7, 200, 91);
  // The sizes below include a single pixel, which leaves no distance to spread two colours over,
  // and a bar taller than it is wide.
  for (const int direction : {0, 1})
    for (const auto& [w, h] : {std::pair{350, 19}, {5, 3}, {1, 1}, {7, 40}})
      for (const Canvas kind : {Canvas::Opaque, Canvas::Transparent, Canvas::Mixed}) {
        SCOPED_TRACE("direction " + std::to_string(direction) + ", " + std::to_string(w) + " x " + std::to_string(h));
        // Both ways start from equal canvases, so a pixel that the shortcut leaves alone or blends
        // with what lay beneath shows up as a difference.
        Image expected = MakeCanvas(w, h, kind);
        DrawingContext dc(expected);
        dc.setMode(DrawMode::Blend);
        FillBox(dc, 0, 0, w, h, 0xFFFFFFFFu);
        DrawImage(dc, MakeGradientImage(w, h, first, second, direction), 0, 0);
        Image painted = MakeCanvas(w, h, kind);
        PaintGradient(painted, first, second, direction);
        EXPECT_EQ(painted, expected);
      }
}

// The text drawn the long way: each glyph's whole 8 x 13 cell copied out of
// the strip and drawn tinted at the pen. Returns the pen after the text.
long long CellByCell(Image& target, int x, int y, std::string_view text, int transparency, RgbColor tint) {
  const Image strip = DecodePng(assets::glyph_strip_png).value();
  DrawingContext dc(target);
  dc.setMode(DrawMode::Blend);
  // Wider than int, so that a text starting near the end of the int range can advance without
  // overflow.
  long long pen = x;
  for (const char ch : text) {
    // Where char is signed, a byte such as \xE9 would be negative without the cast; with it the
    // lookup gets 233.
    const GlyphEntry& glyph = LookupGlyph(static_cast<std::uint8_t>(ch));
    Image cell(kGlyphCellWidth, kGlyphCellHeight, 32);
    for (int row = 0; row < kGlyphCellHeight; ++row)
      for (int col = 0; col < kGlyphCellWidth; ++col) cell.at(col, row) = strip.at(glyph.StripX + col, row);
    // A glyph whose pen has left the int range is not drawn, as the cast could not keep its value,
    // but it still moves the pen.
    if (pen > INT_MIN && pen < INT_MAX) DrawTinted(dc, cell, static_cast<int>(pen), y, tint, transparency);
    pen += glyph.Width;
  }
  return pen;
}

TEST(BuiltinText, StraightFromTheStripAtEveryEdge) {
  // The semicolon also ends the \xFF escape, which would swallow a hex digit such as a if that
  // came next.
  const std::string text = "W{}+\\I\xFF;|a\xE9";
  // With cells 13 high on a bar 19 high, y = -12 leaves only a cell's last row visible and y = 18
  // only its first; y = 19 and x = 360 miss the bar altogether.
  const std::pair<int, int> places[] = {{-5, -4}, {-30, 0},  {330, 10}, {346, 3}, {0, -12},
                                        {0, 18},  {349, 18}, {-3, -3},  {360, 2}, {2, 19}};
  for (const Canvas kind : {Canvas::Opaque, Canvas::Transparent, Canvas::Mixed})
    for (const auto& [x, y] : places)
      for (const int transparency : {0, 100, 255}) {
        SCOPED_TRACE("at " + std::to_string(x) + ", " + std::to_string(y) + ", transparency " +
                     std::to_string(transparency) + ", canvas " + std::to_string(static_cast<int>(kind)));
        Image expected = MakeCanvas(350, 19, kind);
        const long long expectedPen = CellByCell(expected, x, y, text, transparency, MakeRgb(200, 30, 0));
        Image drawn = MakeCanvas(350, 19, kind);
        DrawingContext dc(drawn);
        dc.setMode(DrawMode::Blend);
        EXPECT_EQ(DrawBuiltinText(dc, x, y, text, transparency, 200, 30, 0), expectedPen);
        EXPECT_EQ(drawn, expected);
      }
}

TEST(BuiltinText, PenPastTheEdgesOfTheIntRange) {
  Image canvas = MakeCanvas(350, 19, Canvas::Opaque);
  DrawingContext dc(canvas);
  dc.setMode(DrawMode::Blend);
  // Each W is 7 wide, so the four move the pen by 28. From INT_MAX - 10 that would leave the
  // range, and the returned pen stops at INT_MAX; from INT_MIN there is room for the full 28.
  EXPECT_EQ(DrawBuiltinText(dc, INT_MAX - 10, 0, "WWWW", 0, 0, 0, 0), INT_MAX);
  EXPECT_EQ(DrawBuiltinText(dc, INT_MIN, 0, "WWWW", 0, 0, 0, 0), INT_MIN + 28);
  EXPECT_EQ(canvas, MakeCanvas(350, 19, Canvas::Opaque));
}

}  // namespace
}  // namespace tsw
