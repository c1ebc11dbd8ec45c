#include "render/resize.h"

#include <algorithm>
#include <cmath>

namespace tsw {
namespace {

// The taps of one output sample: source indices first..first+weights.size()-1.
struct Taps {
  int first = 0;
  std::vector<double> weights;
};

double Mitchell(double x) {
  constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
  x = std::fabs(x);
  if (x < 1.0) return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6.0;
  if (x < 2.0)
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6.0;
  return 0.0;
}

// Cubic taps: centre (i + 0.5) / f - 0.5, radius 2 (or 2 / f when shrinking,
// with the argument scaled by f); taps off the image are left out and the
// rest normalised to sum 1.
std::vector<Taps> CubicTaps(int oldLen, int newLen) {
  const double f = static_cast<double>(newLen) / oldLen;
  const bool shrinking = f < 1.0;
  const double radius = shrinking ? 2.0 / f : 2.0;
  const double argScale = shrinking ? f : 1.0;
  std::vector<Taps> all(static_cast<std::size_t>(newLen));
  for (int i = 0; i < newLen; ++i) {
    const double centre = (i + 0.5) / f - 0.5;
    const int lo = std::max(0, static_cast<int>(std::floor(centre - radius)));
    const int hi = std::min(oldLen - 1, static_cast<int>(std::ceil(centre + radius)));
    Taps& t = all[static_cast<std::size_t>(i)];
    t.first = lo;
    double sum = 0;
    for (int j = lo; j <= hi; ++j) {
      const double w = Mitchell((j - centre) * argScale);
      t.weights.push_back(w);
      sum += w;
    }
    if (sum != 0)
      for (double& w : t.weights) w /= sum;
  }
  return all;
}

std::uint8_t RoundClamp(double v) {
  const double rounded = std::floor(v + 0.5);
  return static_cast<std::uint8_t>(rounded <= 0.0 ? 0.0 : rounded >= 255.0 ? 255.0 : rounded);
}

Pixel& At(Image& img, int along, int line, bool horizontal) {
  return horizontal ? img.at(along, line) : img.at(line, along);
}

// One cubic pass along x (horizontal) or y. Walks the pixels by strides so
// both directions share one tight loop; the sums run in tap order either way.
Image CubicPass(const Image& src, int newLen, bool horizontal) {
  const int oldLen = horizontal ? src.width : src.height;
  const auto taps = CubicTaps(oldLen, newLen);
  Image out(horizontal ? newLen : src.width, horizontal ? src.height : newLen, src.depth);
  const int lines = horizontal ? src.height : src.width;
  const std::ptrdiff_t tapStride = horizontal ? 1 : src.width, srcLineStride = horizontal ? src.width : 1;
  const std::ptrdiff_t outStride = horizontal ? 1 : out.width, outLineStride = horizontal ? out.width : 1;
  for (int line = 0; line < lines; ++line) {
    const Pixel* srcLine = src.pixels.data() + line * srcLineStride;
    Pixel* outLine = out.pixels.data() + line * outLineStride;
    for (int i = 0; i < newLen; ++i) {
      const Taps& t = taps[static_cast<std::size_t>(i)];
      const Pixel* p = srcLine + t.first * tapStride;
      double r = 0, g = 0, b = 0, a = 0;
      for (const double w : t.weights) {
        r += w * p->r;
        g += w * p->g;
        b += w * p->b;
        a += w * p->a;
        p += tapStride;
      }
      outLine[i * outStride] = Pixel{RoundClamp(r), RoundClamp(g), RoundClamp(b), RoundClamp(a)};
    }
  }
  return out;
}

// One area-averaging pass. Output i covers source [i * old / new,
// (i + 1) * old / new); each source pixel weighs by how much of it lies
// inside. Measured in 1/new of a source pixel every overlap is a whole
// number, so the average is exact and rounds half up without drift.
Image AreaPass(const Image& src, int newLen, bool horizontal) {
  const int oldLen = horizontal ? src.width : src.height;
  Image out(horizontal ? newLen : src.width, horizontal ? src.height : newLen, src.depth);
  const int lines = horizontal ? src.height : src.width;
  const long long total = oldLen;  // the width of one output pixel, in the same units
  for (int i = 0; i < newLen; ++i) {
    const long long start = static_cast<long long>(i) * oldLen, end = start + oldLen;
    const int first = static_cast<int>(start / newLen);
    const int last = static_cast<int>(std::min<long long>(oldLen - 1, (end - 1) / newLen));
    for (int line = 0; line < lines; ++line) {
      long long r = 0, g = 0, b = 0;
      for (int j = first; j <= last; ++j) {
        const long long w = std::min<long long>(end, (j + 1LL) * newLen) - std::max<long long>(start, 1LL * j * newLen);
        const Pixel& p = horizontal ? src.at(j, line) : src.at(line, j);
        r += w * p.r;
        g += w * p.g;
        b += w * p.b;
      }
      const auto avg = [total](long long sum) { return static_cast<std::uint8_t>((2 * sum + total) / (2 * total)); };
      At(out, i, line, horizontal) = Pixel{avg(r), avg(g), avg(b), 255};
    }
  }
  return out;
}

Image ResamplePass(const Image& src, int newLen, bool horizontal) {
  return src.hasAlpha() ? CubicPass(src, newLen, horizontal) : AreaPass(src, newLen, horizontal);
}

}  // namespace

void ResizeSmooth(Image& image, int w, int h) {
  if (image.empty()) return;
  if (w == image.width && h == image.height) return;
  if (w <= 0 || h <= 0 || !ImageSizeAllowed(w, h)) {
    image = Image();
    return;
  }
  // The pass that makes the smaller intermediate image goes first.
  const long long horizontalFirst = static_cast<long long>(w) * image.height;
  const long long verticalFirst = static_cast<long long>(image.width) * h;
  if (horizontalFirst <= verticalFirst) {
    Image mid = ResamplePass(image, w, true);
    image = ResamplePass(mid, h, false);
  } else {
    Image mid = ResamplePass(image, h, false);
    image = ResamplePass(mid, w, true);
  }
}

}  // namespace tsw
