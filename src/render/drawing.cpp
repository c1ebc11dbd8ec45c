#include "render/drawing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "text/font.h"
#include "render/blend.h"
#include "render/blend_span.h"

namespace tsw {
namespace {

// The part of a w x h rectangle at (x, y) that lies on the target, plus where
// it starts inside the source.
struct Clip {
  int dstX = 0, dstY = 0, srcX = 0, srcY = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

Clip ClipRect(const Image& target, int x, int y, int w, int h) {
  Clip c;
  const long long x0 = std::max<long long>(x, 0), y0 = std::max<long long>(y, 0);
  const long long x1 = std::min<long long>(static_cast<long long>(x) + w, target.width);
  const long long y1 = std::min<long long>(static_cast<long long>(y) + h, target.height);
  if (x1 <= x0 || y1 <= y0) return c;
  c.dstX = static_cast<int>(x0);
  c.dstY = static_cast<int>(y0);
  c.srcX = static_cast<int>(x0 - x);
  c.srcY = static_cast<int>(y0 - y);
  c.w = static_cast<int>(x1 - x0);
  c.h = static_cast<int>(y1 - y0);
  return c;
}

// Blends `image` (optionally ORed with a tint) onto the target at opacity.
void BlendImage(Image& target, const Image& image, int x, int y, int opacity, RgbColor tint) {
  if (image.empty() || target.empty()) return;
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == 0) return;
  const Clip c = ClipRect(target, x, y, image.width, image.height);
  if (c.empty()) return;
  BlendRect(target.row(c.dstY) + c.dstX, target.width, target.hasAlpha(), image.row(c.srcY) + c.srcX, image.width, c.w,
            c.h, static_cast<unsigned>(opacity), tint, image.hasAlpha());
}

bool BlankEight(const std::uint8_t* values) {
  std::uint64_t eight = 0;
  std::memcpy(&eight, values, sizeof eight);
  return eight == 0;
}

void SetRect(Image& target, int x, int y, int w, int h, RgbColor color) {
  const Clip c = ClipRect(target, x, y, w, h);
  for (int row = 0; row < c.h; ++row) {
    Pixel* dst = target.row(c.dstY + row) + c.dstX;
    for (int i = 0; i < c.w; ++i) {
      dst[i].r = RedOf(color);
      dst[i].g = GreenOf(color);
      dst[i].b = BlueOf(color);
    }
  }
}

}  // namespace

void FillBox(DrawingContext& dc, int x, int y, int width, int height, RgbColor color) {
  Image& target = dc.target();
  if (target.empty()) return;
  if (dc.mode() == DrawMode::Plain) {
    SetRect(target, x, y, width, height, color);
    return;
  }
  const Clip c = ClipRect(target, x, y, width, height);
  const unsigned s = AlphaOf(color);
  for (int row = 0; row < c.h; ++row) {
    Pixel* dst = target.row(c.dstY + row) + c.dstX;
    for (int i = 0; i < c.w; ++i) {
      if (target.hasAlpha())
        BlendPixel(dst[i], RedOf(color), GreenOf(color), BlueOf(color), s);
      else
        BlendPixelOpaque(dst[i], RedOf(color), GreenOf(color), BlueOf(color), s);
    }
  }
}

void DrawLine(DrawingContext& dc, int x, int y, int width, int height, RgbColor color) {
  if (dc.target().empty()) return;
  SetRect(dc.target(), x, y, width, height, color);
}

void DrawImage(DrawingContext& dc, const Image& image, int x, int y) {
  Image& target = dc.target();
  if (image.empty() || target.empty()) return;
  if (dc.mode() == DrawMode::Blend) {
    BlendImage(target, image, x, y, 255, 0);
    return;
  }
  const Clip c = ClipRect(target, x, y, image.width, image.height);
  for (int row = 0; row < c.h; ++row)
    CopyColourSpan(target.row(c.dstY + row) + c.dstX, image.row(c.srcY + row) + c.srcX, c.w);
}

void DrawImageAlpha(DrawingContext& dc, const Image& image, int x, int y, int opacity) {
  BlendImage(dc.target(), image, x, y, opacity, 0);
}

void DrawTinted(DrawingContext& dc, const Image& image, int x, int y, RgbColor tint, int transparency) {
  // Tinting on the fly gives exactly the pixels of tinting a copy first.
  BlendImage(dc.target(), image, x, y, 255 - std::clamp(transparency, 0, 255), tint);
}

void SetFont(DrawingContext& dc, const Font* font) { dc.setFont(font); }

void DrawText(DrawingContext& dc, int x, int y, std::u32string_view text, RgbColor color, bool crisp) {
  Image& target = dc.target();
  const Font* font = dc.font();
  if (target.empty() || font == nullptr || text.empty() || AlphaOf(color) == 0) return;
  // Only the part of the text that lands on the target is rasterised.
  BlendCoverage(target, font->rasterize(text, x, y, target.width, target.height, crisp), 0, 0, color, true);
}

void BlendCoverage(Image& target, const CoverageMask& mask, int x, int y, RgbColor color, bool glyphColors) {
  const unsigned alpha = AlphaOf(color);
  if (alpha == 0 || target.empty()) return;
  // The part of the mask's ink box that lands on the target.
  const int left = std::max(mask.left, -x), right = std::min(mask.right, target.width - x);
  const int top = std::max(mask.top, -y), bottom = std::min(mask.bottom, target.height - y);
  if (left >= right || top >= bottom) return;
  // Coverage is (r + g + b) / 765 of a white-on-black rendering, as a float;
  // with grey anti-aliasing r = g = b = v. Tabulate the resulting alpha.
  std::array<std::uint8_t, 256> s{};
  for (unsigned v = 0; v < 256; ++v) {
    const float coverage = static_cast<float>(3 * v) / 765.0f;
    s[v] = static_cast<std::uint8_t>(static_cast<float>(alpha) * coverage);
  }
  // The ink is blended in runs, as pixels of the colour carrying that alpha,
  // at full opacity (which leaves the alpha as it is); the blank stretches
  // between runs are skipped eight coverage values at a time.
  const std::uint8_t r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
  const bool colored = glyphColors && !mask.colors.empty();
  std::vector<Pixel> run(static_cast<std::size_t>(right - left));
  for (int row = top; row < bottom; ++row) {
    const std::uint8_t* coverage = mask.row(row);
    const GlyphColor* own = colored ? mask.colors.data() + static_cast<std::size_t>(row) * mask.width : nullptr;
    Pixel* dst = target.row(row + y);
    for (int i = left; i < right;) {
      while (i + 8 <= right && BlankEight(coverage + i)) i += 8;
      while (i < right && coverage[i] == 0) ++i;
      int end = i;
      while (end < right && !(end + 8 <= right && BlankEight(coverage + end))) {
        if (own != nullptr && own[end].a == 255)
          run[static_cast<std::size_t>(end - i)] = Pixel{own[end].r, own[end].g, own[end].b, s[coverage[end]]};
        else
          run[static_cast<std::size_t>(end - i)] = Pixel{r, g, b, s[coverage[end]]};
        ++end;
      }
      BlendSpan(dst + (x + i), target.hasAlpha(), run.data(), end - i, 255, 0, true);
      i = end;
    }
  }
}

}  // namespace tsw
