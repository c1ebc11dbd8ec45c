/*
 * Turns a layer's alignment, PosX and MaxWidth into boundary lines counted in bar columns, maps
 * such a line to a device pixel column, and paints it as a dotted line.
 */
#include "app/fit_limits.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace tsw {
namespace {

int Column(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN / 2, INT_MAX / 2)); }

const QColor kDark(0, 0, 0, 128);
const QColor kLight(255, 255, 255, 128);
constexpr int kDot = 2;  // device pixels of each colour in turn

}  // namespace

std::vector<FitLimit> FitLimits(const TextLayer& layer) {
  if (layer.MaxWidth <= 0) return {};
  const long long at = layer.PosX, width = layer.MaxWidth;
  switch (layer.Align) {
    case kAlignCentre: {
      // The odd column goes to the left: PosX 10 with MaxWidth 5 gives first = 7, so the lines are
      // at 7 and 12.
      const long long first = at - (width + 1) / 2;
      return {{Column(first), true}, {Column(first + width), false}};
    }
    case kAlignRight: return {{Column(at - width), true}, {Column(at), false}};
    default: return {{Column(at + width), false}};
  }
}

int FitLimitDeviceColumn(const FitLimit& limit, int left, int factor) {
  const long long start = left + static_cast<long long>(limit.column) * factor;
  // With left 0 and factor 4, column 7 starts at pixel 28: the line is drawn at 27 when the text
  // follows it, at 28 when it precedes.
  return Column(limit.textAfter ? start - 1 : start);
}

void DrawFitLimit(QPainter& painter, int x, int top, int height) {
  for (int y = 0; y < height; y += kDot)
    painter.fillRect(x, top + y, 1, std::min(kDot, height - y), (y / kDot) % 2 == 0 ? kDark : kLight);
}

}  // namespace tsw
