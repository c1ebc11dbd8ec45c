#pragma once

// What the animation encoders accept; not part of the public interface.

#include <vector>

#include "image/image.h"

namespace tsw::codec {

// At least one frame, all of one size that CanEncode accepts, and a delay of
// 1..65535 ms.
bool FramesEncodable(const std::vector<Image>& frames, int delayMs);

}  // namespace tsw::codec
