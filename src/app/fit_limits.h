#pragma once

#include <vector>

#include "model/project.h"

class QPainter;

namespace tsw {

// A line that the drawn text of a layer with a MaxWidth keeps to: the
// boundary between the bar columns `column - 1` and `column`, with the text
// on the side of `column` (textAfter) or of `column - 1`.
struct FitLimit {
  int column = 0;
  bool textAfter = false;
  friend bool operator==(const FitLimit&, const FitLimit&) = default;
};

// Where a text with a MaxWidth may reach, left to right. A left-aligned text
// ends by PosX + MaxWidth; a centred one keeps within MaxWidth columns from
// PosX - ceil(MaxWidth / 2); a right-aligned one within the MaxWidth columns
// before PosX. None without a MaxWidth.
std::vector<FitLimit> FitLimits(const TextLayer& layer);

// The device pixel column that shows `limit` on a picture of the bar whose
// column 0 starts at device pixel `left` and whose columns are `factor`
// device pixels wide: the column just outside the room the text has.
int FitLimitDeviceColumn(const FitLimit& limit, int left, int factor);

// A faint dotted line one device pixel wide, from row `top` down `height`
// pixels, over what the painter has drawn: dark and light dots in turn, each
// half transparent, so that it shows on any colour without hiding it.
void DrawFitLimit(QPainter& painter, int x, int top, int height);

}  // namespace tsw
