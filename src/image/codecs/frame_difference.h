#pragma once

// Where one animation frame differs from the one before; not part of the
// public interface.

#include <cstdint>

namespace tsw::codec {

struct FrameRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

// The smallest rectangle holding every pixel where `previous` and `current`
// differ; empty when they are equal. Both hold width x height pixels of
// `bytesPerPixel` bytes, row after row.
FrameRect ChangedRect(const std::uint8_t* previous, const std::uint8_t* current, int width, int height,
                      int bytesPerPixel);

}  // namespace tsw::codec
