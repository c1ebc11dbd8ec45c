/*
 * Draws text as a stack of blended coverage masks, or hands it to DrawText when the style has
 * neither outline nor shadow. The glyphs are rasterised once, dilated into a ring, and the ring
 * serves both shadow and outline, in different colours and offsets. The fill goes on last, from
 * the undilated glyphs.
 */
#include "render/styled_text.h"

#include <algorithm>
#include <cstdlib>

#include "render/drawing.h"

namespace tsw {
namespace {

RgbColor WithAlpha(RgbColor color, unsigned alpha) { return (color & 0xFFFFFFu) | (static_cast<RgbColor>(alpha) << 24); }

}  // namespace

// For width 2 the limit is 6: (2, 1) gives 5 and is in, (2, 2) gives 8 and is out.
bool InOutlineReach(int dx, int dy, int width) { return dx * dx + dy * dy <= width * width + width; }

CoverageMask DilateCoverage(const CoverageMask& mask, int width) {
  if (width <= 0 || mask.left >= mask.right) return mask;
  CoverageMask out;
  out.width = mask.width;
  out.height = mask.height;
  out.values.assign(mask.values.size(), 0);
  out.left = std::max(mask.left - width, 0);
  out.right = std::min(mask.right + width, mask.width);
  out.top = std::max(mask.top - width, 0);
  out.bottom = std::min(mask.bottom + width, mask.height);
  for (int dy = -width; dy <= width; ++dy)
    for (int dx = -width; dx <= width; ++dx) {
      if (!InOutlineReach(dx, dy, width)) continue;
      // Every source pixel spreads to the one (dx, dy) away from it.
      const int y0 = std::max(mask.top, -dy), y1 = std::min(mask.bottom, mask.height - dy);
      const int x0 = std::max(mask.left, -dx), x1 = std::min(mask.right, mask.width - dx);
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t* src = mask.row(y);
        // The pointer is already shifted by (dx, dy), so dst[x] is column x + dx. The limits above
        // keep that inside the row: with dx = -3, x starts at 3 or later.
        std::uint8_t* dst = out.values.data() + static_cast<std::size_t>(y + dy) * out.width + dx;
        for (int x = x0; x < x1; ++x) dst[x] = std::max(dst[x], src[x]);
      }
    }
  return out;
}

void DrawStyledText(DrawingContext& dc, int x, int y, std::u32string_view text, RgbColor color,
                    const TextStyle& style) {
  const int outline = std::clamp(style.OutlineWidth, 0, kMaxOutlineWidth);
  const bool shadow = style.Shadow == 1;
  const bool crisp = style.Crisp == 1;
  if (outline == 0 && !shadow) {
    DrawText(dc, x, y, text, color, crisp);
    return;
  }
  Image& target = dc.target();
  const Font* font = dc.font();
  const unsigned alpha = AlphaOf(color);
  if (target.empty() || font == nullptr || text.empty() || alpha == 0) return;
  const int shadowX = std::clamp(style.ShadowX, -kMaxShadowOffset, kMaxShadowOffset);
  const int shadowY = std::clamp(style.ShadowY, -kMaxShadowOffset, kMaxShadowOffset);
  // The glyphs are rasterised over the target widened by as far as the ring
  // and the shadow reach, so those of glyphs just off it still show.
  const int margin = outline + (shadow ? std::max(std::abs(shadowX), std::abs(shadowY)) : 0);
  // Mask pixel (margin, margin) is target pixel (0, 0), so each blend below subtracts the margin
  // again. The sums are made in long long so that an extreme x or y cannot overflow.
  const CoverageMask glyphs = font->rasterize(text, static_cast<long long>(x) + margin,
                                              static_cast<long long>(y) + margin, target.width + 2 * margin,
                                              target.height + 2 * margin, crisp);
  // With outline 0 this is the glyph mask unchanged, and the shadow is that of the bare letters.
  const CoverageMask ring = DilateCoverage(glyphs, outline);
  if (shadow) {
    const unsigned opacity = 255 - static_cast<unsigned>(std::clamp(style.ShadowTransparency, 0, 255));
    // Adding 127 rounds to nearest: alpha 200 with transparency 55 gives (200 * 200 + 127) / 255 =
    // 157.
    BlendCoverage(target, ring, shadowX - margin, shadowY - margin, WithAlpha(style.ShadowColor, (alpha * opacity + 127) / 255));
  }
  if (outline > 0) BlendCoverage(target, ring, -margin, -margin, WithAlpha(style.OutlineColor, alpha));
  BlendCoverage(target, glyphs, -margin, -margin, color, true);
}

}  // namespace tsw
