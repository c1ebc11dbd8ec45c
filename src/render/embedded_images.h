#pragma once

#include "image/image.h"

namespace tsw {

// The pictures built into the program, decoded once for the run. An image
// that cannot be decoded comes back empty and draws nothing.
const Image& BorderFrameImage();   // 350 x 19, a black one-pixel frame, alpha elsewhere 0
const Image& CheckerboardImage();  // 401 x 35, 24-bit, 3 x 3 silver and white squares

}  // namespace tsw
