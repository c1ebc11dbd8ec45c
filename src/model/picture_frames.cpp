/*
 * Lays frames end to end on a time line and looks up the one showing at a given moment.
 */
#include "model/picture_frames.h"

#include <algorithm>

namespace tsw {

std::size_t PictureFrames::FrameAt(std::int64_t ms) const {
  if (frames.empty() || cycleMs <= 0 || ms <= 0) return 0;
  const std::int64_t t = ms % cycleMs;
  // Finds the first frame starting after t; the one before it shows. With starts 0, 100, 250 and t
  // = 100 that is frame 1. A start of 0 ensures there is one before.
  const auto after = std::upper_bound(startMs.begin(), startMs.end(), t);
  return static_cast<std::size_t>(after - startMs.begin()) - 1;
}

std::shared_ptr<const PictureFrames> MakePictureFrames(std::vector<Image> frames, const std::vector<int>& delaysMs) {
  if (frames.size() < 2 || delaysMs.size() != frames.size()) return nullptr;
  auto made = std::make_shared<PictureFrames>();
  made->frames.reserve(frames.size());
  made->startMs.reserve(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    made->startMs.push_back(made->cycleMs);
    made->cycleMs += std::max(delaysMs[i], 1);
    made->frames.push_back(std::make_shared<const Image>(std::move(frames[i])));
  }
  return made;
}

}  // namespace tsw
