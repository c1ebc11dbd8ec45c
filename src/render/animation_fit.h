#pragma once

#include <cstddef>

#include "model/effects.h"
#include "model/project.h"

namespace tsw {

// What fitting an animated GIF under a budget changed, before and after.
struct FitResult {
  bool fits = false;     // the GIF is within the budget now
  bool changed = false;  // the project's colours or frames changed
  int colorsBefore = 0, colorsAfter = 0;
  int framesBefore = 0, framesAfter = 0;
  int delayBefore = 0, delayAfter = 0;
  std::size_t bytesBefore = 0, bytesAfter = 0;
  // When nothing fits: the GIF at the fewest colours and frames tried.
  std::size_t smallestTried = 0;
};

// The fewest colours fitting tries before it takes frames away.
inline constexpr int kFitMinColors = 32;

// Makes an animated userbar's GIF at most `budget` bytes: lowers the GIF's
// colour count step by step down to kFitMinColors, then the frame count,
// each frame showing longer so that a cycle lasts as long as before. The
// text and border colours stay exact throughout. Stops at the first setting
// that fits; when none does, the project is left as it was. A still
// userbar, or one that fits already, is not changed.
FitResult FitAnimationToBudget(Project& project, EffectCatalogs& catalogs, std::size_t budget);

}  // namespace tsw
