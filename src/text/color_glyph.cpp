/*
 * Resizes a four-channel glyph bitmap in two passes, first across and then down. Each axis gets a
 * table of weighted source pixels, so the passes only sum and need not know whether the glyph
 * shrinks or grows. Sums stay premultiplied floats until the end, where colour is divided by
 * opacity and rounded once.
 */
#include "text/color_glyph.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tsw {
namespace {

struct Tap {
  int index = 0;
  float weight = 0;
};

// For each pixel of the scaled axis, the source pixels it takes and how much
// of each: the area it covers when smaller, the two nearest when larger.
std::vector<std::vector<Tap>> AxisTaps(int from, int to) {
  std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(to));
  const double ratio = static_cast<double>(from) / to;  // source pixels per scaled pixel
  for (int d = 0; d < to; ++d) {
    auto& list = taps[static_cast<std::size_t>(d)];
    if (ratio > 1.0) {
      // From 5 pixels to 2 the ratio is 2.5, so pixel 0 covers 0 to 2.5 and takes weights 1, 1 and
      // 0.5, which become 0.4, 0.4 and 0.2.
      const double lo = d * ratio, hi = std::min((d + 1) * ratio, static_cast<double>(from));
      float sum = 0;
      for (int s = static_cast<int>(lo); s < from && s < hi; ++s) {
        const auto w = static_cast<float>(std::min<double>(hi, s + 1) - std::max<double>(lo, s));
        if (w <= 0) continue;
        list.push_back({s, w});
        sum += w;
      }
      for (Tap& t : list) t.weight /= sum;
    } else {
      // Pixel centres are lined up: from 2 pixels to 4, pixel 1 lies at 0.25 and takes 0.75 of
      // source 0 and 0.25 of source 1. At the edges both taps clamp to the same pixel, and at
      // equal size the second weight is 0.
      const double c = (d + 0.5) * ratio - 0.5;
      const int s0 = static_cast<int>(std::floor(c));
      const auto f = static_cast<float>(c - s0);
      list.push_back({std::clamp(s0, 0, from - 1), 1.0f - f});
      list.push_back({std::clamp(s0 + 1, 0, from - 1), f});
    }
  }
  return taps;
}

using Premultiplied = std::array<float, 4>;  // blue, green, red, alpha

}  // namespace

ColorGlyph ScaleColorGlyph(const FT_Bitmap& bitmap, int left, int top, double scale) {
  ColorGlyph out;
  const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
  // Written as a negation so that a NaN scale is turned away too.
  if (w <= 0 || h <= 0 || !(scale > 0) || bitmap.buffer == nullptr) return out;
  // Colour glyphs stay within a sane size whatever the font's pixel height.
  const double bounded = std::min(scale, 4096.0 / std::max(w, h));
  out.width = std::max(1, static_cast<int>(std::lround(w * bounded)));
  out.height = std::max(1, static_cast<int>(std::lround(h * bounded)));
  out.left = static_cast<int>(std::lround(left * bounded));
  out.top = static_cast<int>(std::lround(top * bounded));
  const auto across = AxisTaps(w, out.width), down = AxisTaps(h, out.height);

  // Across first, into rows of the source's height.
  std::vector<Premultiplied> rows(static_cast<std::size_t>(out.width) * h);
  for (int y = 0; y < h; ++y) {
    // Rows are reached through the signed pitch, which may include padding or run upwards.
    const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (int x = 0; x < out.width; ++x) {
      Premultiplied sum{};
      for (const Tap& t : across[static_cast<std::size_t>(x)])
        for (int c = 0; c < 4; ++c) sum[c] += t.weight * src[4 * t.index + c];
      rows[static_cast<std::size_t>(y) * out.width + x] = sum;
    }
  }
  out.alpha.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  out.colors.assign(out.alpha.size(), GlyphColor{});
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      Premultiplied sum{};
      for (const Tap& t : down[static_cast<std::size_t>(y)]) {
        const Premultiplied& p = rows[static_cast<std::size_t>(t.index) * out.width + x];
        for (int c = 0; c < 4; ++c) sum[c] += t.weight * p[c];
      }
      const long a = std::lround(std::clamp(sum[3], 0.0f, 255.0f));
      // Past this line the opacity sum is at least 0.5, so the division below never meets zero.
      if (a == 0) continue;
      const std::size_t i = static_cast<std::size_t>(y) * out.width + x;
      const auto channel = [&sum](int c) {
        // Undoes the premultiplication: a stored 64 at opacity 128 gives 127.5, rounded to 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(sum[c] * 255.0f / sum[3], 0.0f, 255.0f)));
      };
      out.alpha[i] = static_cast<std::uint8_t>(a);
      out.colors[i] = GlyphColor{channel(2), channel(1), channel(0), 255};
    }
  return out;
}

}  // namespace tsw
