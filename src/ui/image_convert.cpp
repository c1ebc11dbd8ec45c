/*
 * Copies a picture into a Qt image of equal size, dropping its alpha.
 */
#include "ui/image_convert.h"

namespace tsw {

QImage ToOpaqueQImage(const Image& image) {
  QImage out(image.width, image.height, QImage::Format_RGBA8888);
  for (int y = 0; y < image.height; ++y) {
    const Pixel* src = image.row(y);
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < image.width; ++x) {
      // RGBA8888 fixes this byte order on every platform.
      dst[4 * x + 0] = src[x].r;
      dst[4 * x + 1] = src[x].g;
      dst[4 * x + 2] = src[x].b;
      dst[4 * x + 3] = 255;
    }
  }
  return out;
}

}  // namespace tsw
