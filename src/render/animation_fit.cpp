/*
 * Searches for the first setting whose encoded GIF fits a byte budget, trying fewer colours and
 * then fewer frames. The settings are changed in the project itself, because the size is measured
 * by really encoding it; they are put back if nothing fits.
 */
#include "render/animation_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/animation_export.h"

namespace tsw {
namespace {

// Renders and encodes the whole animation on each call, so every step tried costs a full export.
// Zero means the encoder failed and must not pass for a small file.
std::size_t GifBytes(Project& project, EffectCatalogs& catalogs) {
  return EncodeUserbarAnimation(project, catalogs, AnimationFormat::Gif).size();
}

// The colour counts to try below `current`, largest first.
std::vector<int> FewerColors(int current) {
  // A current count of 100 leaves 96, 64, 48 and 32; at kFitMinColors or below nothing is left to
  // try.
  std::vector<int> steps;
  for (const int colors : {192, 128, 96, 64, 48, kFitMinColors})
    if (colors < current) steps.push_back(colors);
  return steps;
}

// The frame counts to try below `current`: a quarter fewer each time.
std::vector<int> FewerFrames(int current) {
  std::vector<int> steps;
  // Starting from 20, the counts go 15, 11, 8 and so on, ending with kMinAnimationFrames.
  for (int frames = current; frames > kMinAnimationFrames;) {
    frames = std::max(kMinAnimationFrames, std::min(frames - 1, frames * 3 / 4));
    steps.push_back(frames);
  }
  return steps;
}

}  // namespace

FitResult FitAnimationToBudget(Project& project, EffectCatalogs& catalogs, std::size_t budget) {
  AnimationSettings& a = project.Animation;
  FitResult result;
  result.colorsBefore = result.colorsAfter = a.Colors;
  result.framesBefore = result.framesAfter = a.Frames;
  result.delayBefore = result.delayAfter = a.FrameDelay;
  if (!a.animated()) return result;
  result.bytesBefore = result.bytesAfter = GifBytes(project, catalogs);
  result.fits = result.bytesBefore != 0 && result.bytesBefore <= budget;
  if (result.fits) return result;

  const AnimationSettings original = a;
  const auto tryNow = [&] {
    const std::size_t bytes = GifBytes(project, catalogs);
    result.smallestTried = bytes;
    if (bytes == 0 || bytes > budget) return false;
    // The values follow the order of FitResult's members. The old bytesBefore is read before the
    // assignment replaces it.
    result = {true,         true,         original.Colors,    a.Colors, original.Frames, a.Frames,
              original.FrameDelay, a.FrameDelay, result.bytesBefore, bytes,  bytes};
    return true;
  };
  for (const int colors : FewerColors(a.Colors)) {
    a.Colors = colors;
    if (tryNow()) return result;
  }
  // Taken from the original settings so that rounding does not add up over the steps. 20 frames of
  // 100 last 2000; with 15 frames each gets 133, unless the delay limits intervene. The colour
  // count stays at the lowest one reached.
  const long long cycle = 1LL * original.Frames * original.FrameDelay;
  for (const int frames : FewerFrames(a.Frames)) {
    a.Frames = frames;
    const auto delay = std::llround(static_cast<double>(cycle) / frames);
    a.FrameDelay = static_cast<int>(std::clamp<long long>(delay, kMinFrameDelay, kMaxFrameDelay));
    if (tryNow()) return result;
  }
  a = original;
  return result;
}

}  // namespace tsw
