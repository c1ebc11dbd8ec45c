#pragma once

#include "image/image.h"

namespace tsw {

// The largest and smallest sizes tsw-render scales to.
inline constexpr int kMinFitSize = 1;
inline constexpr int kMaxFitSize = 4096;

// `image` scaled so that its longer side is `size` pixels, keeping its shape
// (the shorter side rounded, at least one pixel). Userbars are pixel art: an
// enlargement repeats pixels and never smooths them; a reduction averages
// them smoothly. The same size gives the same picture.
Image ScaleToFit(const Image& image, int size);

}  // namespace tsw
