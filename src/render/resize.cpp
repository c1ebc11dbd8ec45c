#include "render/resize.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tsw {
namespace {

double Mitchell(double x) {
  constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
  x = std::fabs(x);
  if (x < 1.0) return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6.0;
  if (x < 2.0)
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6.0;
  return 0.0;
}

// The cubic taps of a run of output samples, all in one array: sample k
// reads source indices first[k], first[k] + 1, ... with the weights from
// weights[start[k]] up to weights[start[k + 1]].
struct Taps {
  std::vector<int> first;
  std::vector<std::size_t> start;
  std::vector<double> weights;
};

// Cubic taps of outputs from..from+count-1: centre (i + 0.5) / f - 0.5,
// radius 2 (or 2 / f when shrinking, with the argument scaled by f); taps off
// the image are left out and the rest normalised to sum 1.
Taps CubicTaps(int oldLen, int newLen, int from, int count) {
  const double f = static_cast<double>(newLen) / oldLen;
  const bool shrinking = f < 1.0;
  const double radius = shrinking ? 2.0 / f : 2.0;
  const double argScale = shrinking ? f : 1.0;
  Taps all;
  all.first.reserve(static_cast<std::size_t>(count));
  all.start.reserve(static_cast<std::size_t>(count) + 1);
  all.start.push_back(0);
  for (int k = 0; k < count; ++k) {
    const int i = from + k;
    const double centre = (i + 0.5) / f - 0.5;
    const int lo = static_cast<int>(std::max(0.0, std::floor(centre - radius)));
    const int hi = static_cast<int>(std::min<double>(oldLen - 1, std::ceil(centre + radius)));
    all.first.push_back(lo);
    const std::size_t begin = all.weights.size();
    double sum = 0;
    for (int j = lo; j <= hi; ++j) {
      const double w = Mitchell((j - centre) * argScale);
      all.weights.push_back(w);
      sum += w;
    }
    if (sum != 0)
      for (std::size_t t = begin; t < all.weights.size(); ++t) all.weights[t] /= sum;
    all.start.push_back(all.weights.size());
  }
  return all;
}

std::uint8_t RoundClamp(double v) {
  const double rounded = std::floor(v + 0.5);
  return static_cast<std::uint8_t>(rounded <= 0.0 ? 0.0 : rounded >= 255.0 ? 255.0 : rounded);
}

// One resampling direction: outputs from..from+count-1 of a length going from
// oldLen to newLen, and the source indices they read.
struct Axis {
  int oldLen = 0, newLen = 0, from = 0, count = 0;
  bool cubic = true;
  Taps taps;  // cubic only
  int sourceFirst = 0, sourceLast = 0;

  // Area averaging: output i covers source [i * old / new, (i + 1) * old / new).
  long long AreaStart(int i) const { return static_cast<long long>(i) * oldLen; }
  int AreaFirst(int i) const { return static_cast<int>(AreaStart(i) / newLen); }
  int AreaLast(int i) const {
    return static_cast<int>(std::min<long long>(oldLen - 1, (AreaStart(i) + oldLen - 1) / newLen));
  }
};

Axis MakeAxis(int oldLen, int newLen, int from, int count, bool cubic) {
  Axis a{oldLen, newLen, from, count, cubic, {}, 0, 0};
  if (cubic) {
    a.taps = CubicTaps(oldLen, newLen, from, count);
    a.sourceFirst = a.taps.first.front();
    a.sourceLast = std::numeric_limits<int>::min();
    for (int k = 0; k < count; ++k) {
      const auto u = static_cast<std::size_t>(k);
      a.sourceFirst = std::min(a.sourceFirst, a.taps.first[u]);
      a.sourceLast =
          std::max(a.sourceLast, a.taps.first[u] + static_cast<int>(a.taps.start[u + 1] - a.taps.start[u]) - 1);
    }
  } else {
    a.sourceFirst = a.AreaFirst(from);
    a.sourceLast = a.AreaLast(from + count - 1);
  }
  return a;
}

// One pass along x (horizontal) or y over `src`, whose index 0 along that
// direction is source index `offset`. Walks the pixels by strides so both
// directions share one loop; the sums run in tap order either way.
Image ResamplePass(const Image& src, const Axis& axis, int offset, bool horizontal) {
  Image out(horizontal ? axis.count : src.width, horizontal ? src.height : axis.count, src.depth);
  const int lines = horizontal ? src.height : src.width;
  const std::ptrdiff_t tapStride = horizontal ? 1 : src.width, srcLineStride = horizontal ? src.width : 1;
  const std::ptrdiff_t outStride = horizontal ? 1 : out.width, outLineStride = horizontal ? out.width : 1;
  for (int line = 0; line < lines; ++line) {
    const Pixel* srcLine = src.pixels.data() + line * srcLineStride;
    Pixel* outLine = out.pixels.data() + line * outLineStride;
    for (int k = 0; k < axis.count; ++k) {
      if (axis.cubic) {
        const auto u = static_cast<std::size_t>(k);
        const Pixel* p = srcLine + (axis.taps.first[u] - offset) * tapStride;
        const double* weight = axis.taps.weights.data() + axis.taps.start[u];
        const double* const weightsEnd = axis.taps.weights.data() + axis.taps.start[u + 1];
        double r = 0, g = 0, b = 0, a = 0;
        for (; weight != weightsEnd; ++weight) {
          const double w = *weight;
          r += w * p->r;
          g += w * p->g;
          b += w * p->b;
          a += w * p->a;
          p += tapStride;
        }
        outLine[k * outStride] = Pixel{RoundClamp(r), RoundClamp(g), RoundClamp(b), RoundClamp(a)};
        continue;
      }
      // Measured in 1/new of a source pixel every overlap is a whole number,
      // so the average is exact and rounds half up without drift.
      const int i = axis.from + k;
      const long long start = axis.AreaStart(i), end = start + axis.oldLen, total = axis.oldLen;
      long long r = 0, g = 0, b = 0;
      for (int j = axis.AreaFirst(i), last = axis.AreaLast(i); j <= last; ++j) {
        const long long w =
            std::min<long long>(end, (j + 1LL) * axis.newLen) - std::max<long long>(start, 1LL * j * axis.newLen);
        const Pixel& p = srcLine[(j - offset) * tapStride];
        r += w * p.r;
        g += w * p.g;
        b += w * p.b;
      }
      const auto avg = [total](long long sum) { return static_cast<std::uint8_t>((2 * sum + total) / (2 * total)); };
      outLine[k * outStride] = Pixel{avg(r), avg(g), avg(b), 255};
    }
  }
  return out;
}

}  // namespace

Image ResizeSmoothBlock(const ImageView& source, int newWidth, int newHeight, int x, int y, int w, int h) {
  if (source.empty() || w <= 0 || h <= 0) return {};
  const int oldWidth = source.width(), oldHeight = source.height();
  if (newWidth == oldWidth && newHeight == oldHeight) return source.copy(x, y, w, h);
  const bool cubic = source.depth() == 32;
  const Axis across = MakeAxis(oldWidth, newWidth, x, w, cubic);
  const Axis down = MakeAxis(oldHeight, newHeight, y, h, cubic);
  // The pass that would make the smaller intermediate of the whole picture
  // goes first: the order changes the rounding in between.
  const bool horizontalFirst =
      static_cast<long long>(newWidth) * oldHeight <= static_cast<long long>(oldWidth) * newHeight;
  const Image block = source.copy(across.sourceFirst, down.sourceFirst, across.sourceLast - across.sourceFirst + 1,
                                  down.sourceLast - down.sourceFirst + 1);
  if (horizontalFirst) {
    const Image mid = ResamplePass(block, across, across.sourceFirst, true);
    return ResamplePass(mid, down, down.sourceFirst, false);
  }
  const Image mid = ResamplePass(block, down, down.sourceFirst, false);
  return ResamplePass(mid, across, across.sourceFirst, true);
}

void ResizeSmooth(Image& image, int w, int h) {
  if (image.empty()) return;
  if (w == image.width && h == image.height) return;
  if (w <= 0 || h <= 0 || !ImageSizeAllowed(w, h)) {
    image = Image();
    return;
  }
  ImageView whole;
  whole.image = &image;
  image = ResizeSmoothBlock(whole, w, h, 0, 0, w, h);
}

}  // namespace tsw
