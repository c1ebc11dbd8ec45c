#include "render/gradient.h"

#include <cmath>

#include "render/drawing.h"

namespace tsw {
namespace {

float Step(int a, int b, int n) { return static_cast<float>(static_cast<double>(a - b) / n); }

int LineValue(int a, float step, int i) {
  const auto v = static_cast<float>(static_cast<double>(a) - static_cast<double>(i) * static_cast<double>(step));
  return static_cast<int>(std::nearbyint(v));  // default rounding: ties to even
}

}  // namespace

Image MakeGradientImage(int width, int height, RgbColor first, RgbColor second, int direction) {
  if (width <= 0 || height <= 0 || !ImageSizeAllowed(width, height)) return {};
  Image image(width, height, 24);
  const int n = direction == 0 ? width : height;
  const int ar = RedOf(first), ag = GreenOf(first), ab = BlueOf(first);
  const float sr = Step(ar, RedOf(second), n), sg = Step(ag, GreenOf(second), n), sb = Step(ab, BlueOf(second), n);
  DrawingContext dc(image);
  for (int i = 0; i < n; ++i) {
    const RgbColor c = MakeRgb(LineValue(ar, sr, i), LineValue(ag, sg, i), LineValue(ab, sb, i));
    if (direction == 0)
      DrawLine(dc, i, 0, 1, height, c);
    else
      DrawLine(dc, 0, i, width, 1, c);
  }
  return image;
}

}  // namespace tsw
