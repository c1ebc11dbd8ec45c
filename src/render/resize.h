#pragma once

#include "render/image.h"

namespace tsw {

// Replaces the image's pixels by a resampled copy of w x h pixels.
// 32-bit images: separable Mitchell-Netravali cubic (B = C = 1/3) on each of
// the four channels. 24-bit images: area averaging. A size of 0 (or one the
// program would refuse to create) leaves the image empty, so it draws nothing.
void ResizeSmooth(Image& image, int w, int h);

}  // namespace tsw
