#pragma once

#include "image/image.h"

namespace tsw {

// A new 24-bit image whose colour runs from `first` (line 0) towards `second`
// in `direction` 0 (left to right, vertical lines) or 1 (top to bottom,
// horizontal lines). Each line i has a - i * step per channel, step =
// (a - b) / n held in single precision, rounded to nearest with ties to even;
// the second colour itself would fall on line n, which is not drawn.
Image MakeGradientImage(int width, int height, RgbColor first, RgbColor second, int direction);

// Sets every pixel of `target` to the colour of MakeGradientImage(its width,
// its height, first, second, direction) there, with alpha 255: what filling
// the target with opaque white and blending that image over it leaves. A
// direction other than 1 runs left to right.
void PaintGradient(Image& target, RgbColor first, RgbColor second, int direction);

}  // namespace tsw
