/*
 * Compares two frames row by row, skipping equal rows whole, and widens one bounding box by the
 * first and last differing pixel of each other row.
 */
#include "image/codecs/frame_difference.h"

#include <cstddef>
#include <cstring>

namespace tsw::codec {

FrameRect ChangedRect(const std::uint8_t* previous, const std::uint8_t* current, int width, int height,
                      int bytesPerPixel) {
  const std::size_t pixel = static_cast<std::size_t>(bytesPerPixel);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * pixel;
  const auto same = [&](const std::uint8_t* a, const std::uint8_t* b, int x) {
    return std::memcmp(a + static_cast<std::size_t>(x) * pixel, b + static_cast<std::size_t>(x) * pixel, pixel) == 0;
  };
  int left = width, right = -1, top = -1, bottom = -1;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* a = previous + static_cast<std::size_t>(y) * rowBytes;
    const std::uint8_t* b = current + static_cast<std::size_t>(y) * rowBytes;
    if (std::memcmp(a, b, rowBytes) == 0) continue;
    // The row compare above found a difference, so both scans stop inside the row without a bounds
    // check.
    int first = 0;
    while (same(a, b, first)) ++first;
    int last = width - 1;
    while (same(a, b, last)) --last;
    if (top < 0) top = y;
    bottom = y;
    if (first < left) left = first;
    if (last > right) right = last;
  }
  if (top < 0) return {};
  // Both edges are inclusive: changed columns 2 to 5 give a width of 5 - 2 + 1 = 4.
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace tsw::codec
