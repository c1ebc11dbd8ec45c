#pragma once

#include "image/image.h"
#include "image/image_view.h"

namespace tsw {

// Replaces the image's pixels by a resampled copy of w x h pixels.
// 32-bit images: separable Mitchell-Netravali cubic (B = C = 1/3) on each of
// the four channels. 24-bit images: area averaging. A size of 0 (or one the
// program would refuse to create) leaves the image empty, so it draws nothing.
void ResizeSmooth(Image& image, int w, int h);

// The w x h block at (x, y) of what ResizeSmooth would make of the view at
// newWidth x newHeight, pixel for pixel, computed from just the source pixels
// that block depends on: a picture enlarged far beyond what the program would
// create whole can still show the part of it that matters. The block must lie
// inside newWidth x newHeight.
Image ResizeSmoothBlock(const ImageView& source, int newWidth, int newHeight, int x, int y, int w, int h);

}  // namespace tsw
