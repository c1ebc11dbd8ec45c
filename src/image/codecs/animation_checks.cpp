/*
 * Checks an animation's frames and delay before encoding; the delay limit is what a 16-bit field
 * can hold.
 */
#include "image/codecs/animation_checks.h"

#include "image/codecs/image_encode.h"

namespace tsw::codec {

bool FramesEncodable(const std::vector<Image>& frames, int delayMs) {
  if (frames.empty() || delayMs < 1 || delayMs > 0xFFFF) return false;
  for (const Image& f : frames)
    if (!CanEncode(f) || f.width != frames.front().width || f.height != frames.front().height) return false;
  return true;
}

}  // namespace tsw::codec
