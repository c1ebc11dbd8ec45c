/*
 * Reads pixels through a view by turning view coordinates into picture coordinates first and then
 * testing the key on the pixel found.
 */
#include "image/image_view.h"

#include <algorithm>

namespace tsw {

Pixel ImageView::at(int x, int y) const {
  const Pixel& p = image->at(mirrorX ? image->width - 1 - x : x, mirrorY ? image->height - 1 - y : y);
  if (!key) return p;
  if (p.r == RedOf(*key) && p.g == GreenOf(*key) && p.b == BlueOf(*key)) return Pixel{0, 0, 0, 0};
  return Pixel{p.r, p.g, p.b, image->hasAlpha() ? p.a : std::uint8_t{255}};
}

Image ImageView::copy(int x, int y, int w, int h) const {
  Image out(w, h, depth());
  for (int row = 0; row < h; ++row) {
    Pixel* dst = out.row(row);
    // Without a key or a left-right mirror a row's pixels are unchanged and contiguous; a
    // top-bottom mirror only picks another row.
    if (!key && !mirrorX) {
      const Pixel* src = image->row(mirrorY ? image->height - 1 - (y + row) : y + row) + x;
      std::copy(src, src + w, dst);
      continue;
    }
    for (int i = 0; i < w; ++i) dst[i] = at(x + i, y + row);
  }
  return out;
}

}  // namespace tsw
