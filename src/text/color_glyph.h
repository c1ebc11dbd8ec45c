#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

#include "text/font.h"

namespace tsw {

// A colour glyph scaled to its size: its opacity and its colours, one of
// each for every pixel, and where it lies from the pen and the baseline.
struct ColorGlyph {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
  std::vector<GlyphColor> colors;  // a = 255 where alpha > 0
};

// A colour bitmap (FreeType's premultiplied BGRA) with its offsets, scaled by
// `scale`: smaller by averaging the area each pixel covers, larger by
// interpolating between pixels.
ColorGlyph ScaleColorGlyph(const FT_Bitmap& bitmap, int left, int top, double scale);

}  // namespace tsw
