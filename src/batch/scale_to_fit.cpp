/*
 * Computes both target sides from one ratio, then resamples by a method chosen by whether the
 * longer side shrinks.
 */
#include "batch/scale_to_fit.h"

#include <algorithm>
#include <cstdint>

#include "render/resize.h"

namespace tsw {

Image ScaleToFit(const Image& image, int size) {
  if (image.empty() || size <= 0) return {};
  const std::int64_t longer = std::max(image.width, image.height);
  const auto scaled = [&](int side) {
    // Adding half the divisor rounds to nearest: 350 x 19 at size 100 gives (1900 + 175) / 350 = 5
    // rows.
    return static_cast<int>(std::max<std::int64_t>(1, (std::int64_t{side} * size + longer / 2) / longer));
  };
  const int w = scaled(image.width), h = scaled(image.height);
  if (w == image.width && h == image.height) return image;
  if (size < longer) {
    Image reduced = image;
    ResizeSmooth(reduced, w, h);
    return reduced;
  }
  // Every target pixel takes the source pixel its centre falls on.
  Image enlarged(w, h, image.depth);
  for (int y = 0; y < h; ++y) {
    // Doubling keeps the half-pixel centre in integers: from 2 rows to 4, sy runs 0, 0, 1, 1,
    // always below image.height.
    const int sy = static_cast<int>((2 * std::int64_t{y} + 1) * image.height / (2 * std::int64_t{h}));
    Pixel* out = enlarged.row(y);
    const Pixel* in = image.row(sy);
    for (int x = 0; x < w; ++x)
      out[x] = in[static_cast<int>((2 * std::int64_t{x} + 1) * image.width / (2 * std::int64_t{w}))];
  }
  return enlarged;
}

}  // namespace tsw
