#pragma once

#include <string_view>

#include "text/font.h"
#include "model/project.h"

namespace tsw {

class DrawingContext;

// The pixels within `width` of a pixel, as offsets: the disc dx² + dy² <=
// width² + width, which is the 3 x 3 square for 1 and rounds the corners of
// the wider rings.
bool InOutlineReach(int dx, int dy, int width);

// The coverage dilated by `width` pixels: each value the largest of the mask
// within reach of it (InOutlineReach). Same window as the mask.
CoverageMask DilateCoverage(const CoverageMask& mask, int width);

// Blend mode only: a system-font text with its style, (x, y) the top-left of
// its cell, as DrawText places it. From the bottom up: the shadow (the glyphs
// and their outline, offset, in the shadow's colour at the fill's alpha times
// the shadow's opacity), the outline (the glyphs' coverage dilated by the
// outline's width, at the fill's alpha), the fill. The colour's alpha (bits
// 24-31) is the layer's opacity. A style without outline and shadow draws
// exactly what DrawText draws.
void DrawStyledText(DrawingContext& dc, int x, int y, std::u32string_view text, RgbColor color,
                    const TextStyle& style);

}  // namespace tsw
