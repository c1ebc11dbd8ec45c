/*
 * Works out one colour per line from the first colour and a per-channel step, then spreads it
 * along that line. MakeGradientImage draws the lines into a new 24-bit image, while PaintGradient
 * writes opaque pixels straight into an existing target. Both take their colours from
 * GradientLines, so their red, green and blue agree for the same size and direction.
 */
#include "render/gradient.h"

#include <algorithm>
#include <cmath>

#include "render/drawing.h"

namespace tsw {
namespace {

float Step(int a, int b, int n) { return static_cast<float>(static_cast<double>(a - b) / n); }

int LineValue(int a, float step, int i) {
  const auto v = static_cast<float>(static_cast<double>(a) - static_cast<double>(i) * static_cast<double>(step));
  return static_cast<int>(std::nearbyint(v));  // default rounding: ties to even
}

// The colour of each of the n lines of a gradient.
class GradientLines {
 public:
  GradientLines(RgbColor first, RgbColor second, int n)
      : ar_(RedOf(first)),
        ag_(GreenOf(first)),
        ab_(BlueOf(first)),
        sr_(Step(ar_, RedOf(second), n)),
        sg_(Step(ag_, GreenOf(second), n)),
        sb_(Step(ab_, BlueOf(second), n)) {}
  RgbColor operator()(int i) const {
    return MakeRgb(LineValue(ar_, sr_, i), LineValue(ag_, sg_, i), LineValue(ab_, sb_, i));
  }

 private:
  // Declared before the steps because the constructor computes each step from these values.
  int ar_, ag_, ab_;
  float sr_, sg_, sb_;
};

Pixel OpaquePixel(RgbColor c) { return Pixel{RedOf(c), GreenOf(c), BlueOf(c), 255}; }

}  // namespace

Image MakeGradientImage(int width, int height, RgbColor first, RgbColor second, int direction) {
  // Positive sizes also keep the line count, which Step divides by, above zero.
  if (width <= 0 || height <= 0 || !ImageSizeAllowed(width, height)) return {};
  Image image(width, height, 24);
  const int n = direction == 0 ? width : height;
  const GradientLines line(first, second, n);
  DrawingContext dc(image);
  for (int i = 0; i < n; ++i) {
    if (direction == 0)
      DrawLine(dc, i, 0, 1, height, line(i));
    else
      DrawLine(dc, 0, i, width, 1, line(i));
  }
  return image;
}

void PaintGradient(Image& target, RgbColor first, RgbColor second, int direction) {
  if (target.empty()) return;
  if (direction == 0) {
    const GradientLines line(first, second, target.width);
    for (int x = 0; x < target.width; ++x) target.row(0)[x] = OpaquePixel(line(x));
    for (int y = 1; y < target.height; ++y) std::copy_n(target.row(0), target.width, target.row(y));
    return;
  }
  const GradientLines line(first, second, target.height);
  for (int y = 0; y < target.height; ++y) std::fill_n(target.row(y), target.width, OpaquePixel(line(y)));
}

}  // namespace tsw
