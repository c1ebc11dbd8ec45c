#pragma once

// Colour counting and palette reduction for the palette-based encoders; not
// part of the public interface.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/image.h"

namespace tsw::codec {

// An open-addressing map from a colour (RgbColor, alpha bits clear) to a
// number: how often it occurs while counting, its palette index afterwards.
class ColorTable {
 public:
  explicit ColorTable(std::size_t expected = 1024);

  // The value of `color`, inserting it with 0 when absent.
  std::uint32_t& operator[](RgbColor color);
  // The value, or nullptr when the colour is absent.
  const std::uint32_t* Find(RgbColor color) const;
  std::size_t size() const { return size_; }

  // Every colour with its value, in no particular order.
  template <typename F>
  void ForEach(F&& f) const {
    for (std::size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i] != kEmpty) f(keys_[i], values_[i]);
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  std::size_t Slot(RgbColor color) const;
  void Grow();

  std::vector<std::uint32_t> keys_;
  std::vector<std::uint32_t> values_;
  std::size_t size_ = 0;
};

inline RgbColor ColorOf(const Pixel& p) { return MakeRgb(p.r, p.g, p.b); }

struct ColorCount {
  RgbColor color = 0;
  std::uint32_t count = 0;
};

// A palette of at most `maxColors` entries for colours occurring `count`
// times each, chosen to keep the squared error over all pixels low: a
// variance-minimising median cut followed by k-means refinement. The cut
// stops early once the squared error summed over all pixels is at most
// `enoughError`. `fixed` colours are entries of their own and never move;
// they count against `maxColors`. Colours in `counts` equal to a fixed colour
// are ignored.
std::vector<RgbColor> ReducePalette(const std::vector<ColorCount>& counts, const std::vector<RgbColor>& fixed,
                                    int maxColors, double enoughError = 0);

// Finds the nearest palette entry (squared distance over red, green and blue).
class NearestColor {
 public:
  explicit NearestColor(const std::vector<RgbColor>& palette);
  // `hint`, an index believed near (-1 for none), only speeds the search up.
  int operator()(RgbColor color, int hint = -1) const;

 private:
  struct Entry {
    int key;  // the projection on axis_: the search is ordered by it
    int r, g, b;
    int index;
  };
  int Project(int r, int g, int b) const { return axis_[0] * r + axis_[1] * g + axis_[2] * b; }

  int axis_[3] = {1, 1, 1};
  std::int64_t axisSquared_ = 3;
  std::vector<Entry> entries_;
  std::vector<RgbColor> palette_;
};

inline int SquaredDistance(RgbColor a, RgbColor b) {
  const int dr = RedOf(a) - RedOf(b), dg = GreenOf(a) - GreenOf(b), db = BlueOf(a) - BlueOf(b);
  return dr * dr + dg * dg + db * db;
}

}  // namespace tsw::codec
