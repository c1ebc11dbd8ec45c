#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"

namespace tsw {

// The frames of an animated picture and when each shows within its cycle.
struct PictureFrames {
  std::vector<std::shared_ptr<const Image>> frames;
  std::vector<std::int64_t> startMs;  // startMs[0] is 0, then ascending
  std::int64_t cycleMs = 0;

  // The frame that shows `ms` milliseconds after the picture started, the
  // picture looping forever. Frame 0 for a negative time.
  std::size_t FrameAt(std::int64_t ms) const;
};

// Frames with their display times in milliseconds; a time below 1 counts as 1.
// Null unless there are at least two frames and as many times.
std::shared_ptr<const PictureFrames> MakePictureFrames(std::vector<Image> frames, const std::vector<int>& delaysMs);

}  // namespace tsw
