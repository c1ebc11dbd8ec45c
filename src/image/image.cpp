/*
 * Creates images, checks sizes against the limits, mirrors pixels in place and makes colour-keyed
 * copies.
 */
#include "image/image.h"

#include <algorithm>

namespace tsw {

Image::Image(int w, int h, int bits)
    : width(w), height(h), depth(bits == 24 ? 24 : 32),
      pixels(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)),
             Pixel{0, 0, 0, 255}) {
  // With either side at or below zero the pixel vector is already empty, so both sides become 0 to
  // match it.
  if (w <= 0 || h <= 0) {
    width = 0;
    height = 0;
  }
}

bool ImageSizeAllowed(std::int64_t w, std::int64_t h) {
  // The sides are tested before the product, so w * h cannot overflow. 16384 x 4096 is exactly the
  // pixel limit and passes; 16384 x 4097 does not.
  return w >= 1 && h >= 1 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

bool MirrorLeftRight(Image& image) {
  if (image.empty()) return false;
  for (int y = 0; y < image.height; ++y) std::reverse(image.row(y), image.row(y) + image.width);
  return true;
}

bool MirrorTopBottom(Image& image) {
  if (image.empty()) return false;
  // The middle row of an odd height stays put: with 5 rows, 0 and 4 then 1 and 3 swap.
  for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(image.row(top), image.row(top) + image.width, image.row(bottom));
  return true;
}

Image MakeColorKeyedCopy(const Image& image, RgbColor key) {
  if (image.empty()) return {};
  Image out(image.width, image.height, 32);
  const Pixel k{RedOf(key), GreenOf(key), BlueOf(key), 0};
  const bool sourceAlpha = image.hasAlpha();
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const Pixel& p = image.pixels[i];
    if (p.r == k.r && p.g == k.g && p.b == k.b)
      out.pixels[i] = Pixel{0, 0, 0, 0};
    else
      out.pixels[i] = Pixel{p.r, p.g, p.b, sourceAlpha ? p.a : std::uint8_t{255}};
  }
  return out;
}

}  // namespace tsw
