#pragma once

#include "image/image.h"

namespace tsw {

// Black for a light colour, white for a dark one: what stands out against
// it. Light is a luma (Rec. 601 weights, 0 .. 255) of 128 or more. The
// colour's alpha plays no part.
constexpr RgbColor ContrastColor(RgbColor color) {
  const int luma1000 = 299 * RedOf(color) + 587 * GreenOf(color) + 114 * BlueOf(color);
  return luma1000 >= 128 * 1000 ? MakeRgb(0, 0, 0) : MakeRgb(255, 255, 255);
}

}  // namespace tsw
